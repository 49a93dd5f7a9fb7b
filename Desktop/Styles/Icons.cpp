#include "Desktop/Styles/Icons.h"

#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

#include <array>
#include <utility>

namespace Vantrel::Desktop::Styles {
namespace Icons {
namespace {

struct Entry {
    const char16_t* key;
    const char16_t* path;
};

constexpr std::array<Entry, 9> Table{{
    {u"IconAssistant",
     u"M12,2 L14,9 L21,11 L14,13 L12,20 L10,13 L3,11 L10,9 Z M19,14 L20,17 L23,18 L20,19 L19,22 L18,19 L15,18 "
     u"L18,17 Z"},
    {u"IconCopy", u"M9,3 H19 A2,2 0 0 1 21,5 V15 H19 V5 H9 Z M3,7 H15 A2,2 0 0 1 17,9 V21 H3 Z M5,9 V19 H15 V9 Z"},
    {u"IconClear", u"M9,3 H15 L16,5 H20 V7 H4 V5 H8 Z M5,8 H19 L18,21 H6 Z M8,10 V19 H10 V10 Z M14,10 V19 H16 V10 Z"},
    {u"IconSettings",
     u"F1 M3,6 H21 V8 H3 Z M3,11 H21 V13 H3 Z M3,16 H21 V18 H3 Z M8,4.5 A2.5,2.5 0 1 1 8,9.5 A2.5,2.5 0 1 1 8,4.5 Z "
     u"M15,9.5 A2.5,2.5 0 1 1 15,14.5 A2.5,2.5 0 1 1 15,9.5 Z M10,14.5 A2.5,2.5 0 1 1 10,19.5 A2.5,2.5 0 1 1 10,14.5 "
     u"Z"},
    {u"IconPopOut",
     u"M4,6 A2,2 0 0 1 6,4 H10 V6 H6 V18 H18 V14 H20 V18 A2,2 0 0 1 18,20 H6 A2,2 0 0 1 4,18 Z M13,4 H20 V11 H18 V7.4 "
     u"L11.4,14 L10,12.6 L16.6,6 H13 Z"},
    {u"IconDock", u"M3,5 H21 V19 H3 Z M5,7 V17 H14 V7 Z"},
    // A head and shoulders: the account button.
    {u"IconAccount",
     u"M7.5,7 A4.5,4.5 0 1 0 16.5,7 A4.5,4.5 0 1 0 7.5,7 Z M3,21 C3,16.5 7,14 12,14 C17,14 21,16.5 21,21 Z"},
    // A tick: the mark of a ticked check box.
    {u"IconCheck", u"M3.5,12.5 L5.6,10.4 L9.5,14.3 L18.4,5.4 L20.5,7.5 L9.5,18.5 Z"},
    // An eye: the button that shows a typed password.
    {u"IconReveal",
     u"M12,5 C6.5,5 2.5,9.5 1,12 C2.5,14.5 6.5,19 12,19 C17.5,19 21.5,14.5 23,12 C21.5,9.5 17.5,5 12,5 Z "
     u"M12,7.5 A4.5,4.5 0 1 1 12,16.5 A4.5,4.5 0 1 1 12,7.5 Z M12,9.8 A2.2,2.2 0 1 0 12,14.2 A2.2,2.2 0 1 0 12,9.8 Z"},
}};

}  // namespace

std::optional<QString> PathData(const QString& key) {
    for (const Entry& entry : Table) {
        if (key == QStringView(entry.key))
            return QString::fromUtf16(entry.path);
    }
    return std::nullopt;
}

std::optional<QByteArray> Svg(const QString& key, const QColor& color) {
    std::optional<QString> path = PathData(key);
    if (!path)
        return std::nullopt;
    QString rule = QStringLiteral("evenodd");
    if (path->startsWith(QStringLiteral("F1 "))) {
        rule = QStringLiteral("nonzero");
        path = path->mid(3);
    }
    const QString svg = QStringLiteral(
                            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" width=\"24\" "
                            "height=\"24\"><path d=\"%1\" fill=\"%2\" fill-opacity=\"%3\" fill-rule=\"%4\"/></svg>")
                            .arg(*path, color.name(QColor::HexRgb), QString::number(color.alphaF(), 'f', 3), rule);
    return svg.toUtf8();
}

QImage Render(const QString& key, const QColor& color, QSize size) {
    if (!size.isValid() || size.isEmpty())
        size = QSize(24, 24);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const std::optional<QByteArray> svg = Svg(key, color);
    if (!svg)
        return image;
    QSvgRenderer renderer(*svg);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

}  // namespace Icons

IconProvider::IconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage IconProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const qsizetype slash = id.indexOf(u'/');
    const QString key = slash < 0 ? id : id.left(slash);
    QColor color(Qt::black);
    if (slash >= 0) {
        bool ok = false;
        const uint argb = id.mid(slash + 1).toUInt(&ok, 16);
        if (ok)
            color = QColor::fromRgba(argb);
    }
    const QSize wanted(std::clamp(requestedSize.width() > 0 ? requestedSize.width() : 24, 1, 512),
                       std::clamp(requestedSize.height() > 0 ? requestedSize.height() : 24, 1, 512));
    if (size)
        *size = wanted;
    return Icons::Render(key, color, wanted);
}

}  // namespace Vantrel::Desktop::Styles
