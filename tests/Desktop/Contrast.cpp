#include "tests/Desktop/Contrast.h"

#include <QQuickItem>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <map>

namespace Vantrel::Desktop::Tests {
namespace {

// The number of pixels of each colour inside `box`, opaque.
std::map<QRgb, int> ColourCounts(const QImage& shot, const QRect& box) {
    std::map<QRgb, int> counts;
    const QRect inside = box.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[shot.pixel(x, y) | 0xFF000000u];
    return counts;
}

QColor Commonest(const std::map<QRgb, int>& counts) {
    if (counts.empty())
        return QColor();
    return QColor(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                      return a.second < b.second;
                  })->first);
}

// Whether `item` is part of a control that acts when used (a button, a
// list's row, a drop-down), not a mark that only decorates.
bool PartOfAControl(const QQuickItem* item) {
    for (; item; item = item->parentItem())
        if (item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox"))
            return true;
    return false;
}

}  // namespace

double ContrastRatio(QColor a, QColor b) {
    const auto luminance = [](QColor c) {
        const auto channel = [](int value) {
            const double v = value / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor MostPainted(const QImage& shot, const QRect& box) { return Commonest(ColourCounts(shot, box)); }

double PaintedContrast(const QImage& shot, const QRect& box) {
    const std::map<QRgb, int> counts = ColourCounts(shot, box);
    if (counts.empty())
        return 0;
    const QColor behind = Commonest(counts);
    double best = 1;
    for (const auto& [colour, count] : counts)
        best = std::max(best, ContrastRatio(behind, QColor(colour)));
    return best;
}

double MarkContrast(const QImage& shot, const QRect& marked, const QRect& plain) {
    const std::map<QRgb, int> inMarked = ColourCounts(shot, marked);
    const std::map<QRgb, int> inPlain = ColourCounts(shot, plain);
    const QColor face = Commonest(inPlain);
    double best = 1;
    for (const auto& [colour, count] : inMarked) {
        const auto there = inPlain.find(colour);
        const int inOther = there == inPlain.end() ? 0 : there->second;
        if (count >= marked.width() / 2 && inOther * 10 < count)
            best = std::max(best, ContrastRatio(face, QColor(colour)));
    }
    return best;
}

void VisibleTexts(QQuickItem* item, std::vector<TextOnShow>& found) {
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    if (item->inherits("QQuickText") || item->inherits("QQuickTextInput")) {
        const QString text = item->property("text").toString();
        if (!text.trimmed().isEmpty())
            found.emplace_back(item, text);
    } else if (item->inherits("QQuickImage") && PartOfAControl(item) && item->width() > 0 && item->height() > 0) {
        found.emplace_back(item, QStringLiteral("icon ") + item->property("source").toUrl().fileName());
    }
    for (QQuickItem* child : item->childItems())
        VisibleTexts(child, found);
}

}  // namespace Vantrel::Desktop::Tests
