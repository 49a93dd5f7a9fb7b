#pragma once
// The application's icons: geometries in a 24 by 24 box in the path
// mini-language of vector graphics. A leading "F1" selects the non-zero fill
// rule; otherwise the even-odd rule applies, so inner sub-paths cut holes.
// Views show them through the "vantrel" image provider in any colour.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

#include <optional>

namespace Vantrel::Desktop::Styles {

namespace Icons {

// The path data of an icon by key ("IconCopy", ...), or none.
std::optional<QString> PathData(const QString& key);

// A standalone SVG document of the icon in `color`, or none.
std::optional<QByteArray> Svg(const QString& key, const QColor& color);

// The icon drawn into a transparent image of `size`.
QImage Render(const QString& key, const QColor& color, QSize size);

}  // namespace Icons

// "image://vantrel/<key>/<AARRGGBB>" (Theme::icon makes these addresses).
class IconProvider : public QQuickImageProvider {
public:
    IconProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

}  // namespace Vantrel::Desktop::Styles
