#pragma once
// How well what a window paints reads: contrast ratios of colours and of
// what a screenshot shows in a box. The desktop's and the application's
// window tests share them.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <utility>
#include <vector>

class QQuickItem;

namespace Vantrel::Desktop::Tests {

// The contrast ratio of two colours as the web's accessibility guidelines
// measure it: 1 for the same colour, 21 for black on white.
double ContrastRatio(QColor a, QColor b);

// The colour most of `box` shows in `shot` (what is behind a text there).
QColor MostPainted(const QImage& shot, const QRect& box);

// How a text reads where it is painted: the colour most of its box shows
// (what is behind the text) against the pixel that stands out most from it
// (the text's own colour, where its strokes are solid).
double PaintedContrast(const QImage& shot, const QRect& box);

// How the mark of the chosen one of like boxes (the current tab among the
// tabs) stands out from the others: of the colours that `marked` shows over
// half a line across it at least (as many pixels as half its width) and
// `plain` shows a tenth as often at most (boxes side by side may share an
// edge), the one that stands out most from what most of `plain` shows; 1
// when there is none.
double MarkContrast(const QImage& shot, const QRect& marked, const QRect& plain);

// A text or a mark on show, and what it says ("icon <file>" for a mark).
using TextOnShow = std::pair<QQuickItem*, QString>;

// The visible texts under `item` (labels, the texts of buttons, text boxes)
// and the icons of its controls (the arrows of buttons and drop-downs, the
// marks of a list's rows).
void VisibleTexts(QQuickItem* item, std::vector<TextOnShow>& found);

}  // namespace Vantrel::Desktop::Tests
