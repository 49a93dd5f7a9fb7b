#include "tests/App/TextFit.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <vector>

namespace Vantrel::App::Tests {
namespace {

// A pixel of rounding either way.
constexpr double Slack = 1.0;

// Qt Quick's alignment flags as the text items give them.
constexpr int AlignRight = 0x2;
constexpr int AlignHCenter = 0x4;
constexpr int AlignBottom = 0x40;
constexpr int AlignVCenter = 0x80;

bool Inherits(const QObject* object, std::initializer_list<const char*> classes) {
    for (const char* name : classes)
        if (object->inherits(name))
            return true;
    return false;
}

bool IsText(const QQuickItem* item) { return Inherits(item, {"QQuickText", "QQuickTextEdit", "QQuickTextInput"}); }

// The controls that paint a box of their own, which no text may run into.
bool IsSolidControl(const QQuickItem* item) {
    return Inherits(item, {"QQuickAbstractButton", "QQuickComboBox", "QQuickSpinBox", "QQuickTextInput",
                           "QQuickTextArea", "QQuickProgressBar", "QQuickSlider"});
}

double Number(const QObject* object, const char* property) { return object->property(property).toDouble(); }

bool Within(const QRectF& outer, const QRectF& inner) {
    return inner.left() >= outer.left() - Slack && inner.top() >= outer.top() - Slack &&
           inner.right() <= outer.right() + Slack && inner.bottom() <= outer.bottom() + Slack;
}

bool IsAncestor(const QQuickItem* ancestor, const QQuickItem* item) {
    for (const QQuickItem* up = item->parentItem(); up; up = up->parentItem())
        if (up == ancestor)
            return true;
    return false;
}

// What of the window shows at a place in the item tree: `soft` is what
// shows now, `hard` what shows whatever is scrolled (a list cuts what is
// scrolled out of it, which is not a fault).
struct Clip {
    QRectF soft;
    QRectF hard;
    const QQuickItem* hardBy = nullptr;
};

struct Seen {
    const QQuickItem* item;
    QRectF rect;              // in the window, the part on show
    const QQuickItem* layer;  // the popup it is in, or none
    bool text;
};

class Walker {
public:
    QStringList faults;

    void Walk(const QQuickItem* item, Clip clip, const QQuickItem* layer, const QQuickItem* control) {
        if (!item->isVisible() || item->opacity() <= 0.01)
            return;
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (item->inherits("QQuickPopupItem"))
            layer = item;
        if (IsText(item))
            Text(item, clip, layer, control);
        else if (IsSolidControl(item))
            seen_.push_back({item, box & clip.soft, layer, false});

        if (item->clip())
            Narrow(item, box, clip);
        // Inside a scrolling area a text is judged by what the area shows.
        if (item->inherits("QQuickFlickable"))
            control = nullptr;
        else if (item->inherits("QQuickControl"))
            control = item;
        for (const QQuickItem* child : item->childItems())
            Walk(child, clip, layer, control);
    }

    // Texts that overlap another text or a control of the same layer.
    void Overlaps() {
        for (size_t i = 0; i < seen_.size(); ++i)
            for (size_t j = i + 1; j < seen_.size(); ++j) {
                const Seen& a = seen_[i];
                const Seen& b = seen_[j];
                if ((!a.text && !b.text) || a.item == b.item || a.layer != b.layer || IsAncestor(a.item, b.item) ||
                    IsAncestor(b.item, a.item))
                    continue;
                const QRectF both = a.rect & b.rect;
                if (both.width() > Slack && both.height() > Slack)
                    faults << Describe(a.item) + QStringLiteral(" overlaps ") + Describe(b.item);
            }
    }

private:
    // A clipping item cuts what lies outside it; a scrolling one only
    // hides it, in the directions it scrolls, until it is scrolled to.
    static void Narrow(const QQuickItem* item, const QRectF& box, Clip& clip) {
        constexpr double Far = 1e9;
        clip.soft &= box;
        clip.hard &= box;
        clip.hardBy = item;
        if (!item->inherits("QQuickFlickable"))
            return;
        if (Number(item, "contentWidth") > item->width() + Slack) {
            clip.hard.setLeft(-Far);
            clip.hard.setRight(Far);
        }
        if (Number(item, "contentHeight") > item->height() + Slack) {
            clip.hard.setTop(-Far);
            clip.hard.setBottom(Far);
        }
    }

    void Text(const QQuickItem* item, const Clip& clip, const QQuickItem* layer, const QQuickItem* control) {
        const bool input = item->inherits("QQuickTextInput");
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (input)
            seen_.push_back({item, box & clip.soft, layer, false});
        // What the user types scrolls in its box.
        if (input && item->isEnabled() && !item->property("readOnly").toBool())
            return;
        if (item->property("text").toString().trimmed().isEmpty())
            return;

        const bool cutOnPurpose = item->property("cutWithEllipsis").toBool();
        const QString what = Describe(item);
        const double width = item->width() - Number(item, "leftPadding") - Number(item, "rightPadding");
        const double height = item->height() - Number(item, "topPadding") - Number(item, "bottomPadding");
        const double needsWidth = Number(item, "contentWidth");
        const double needsHeight = Number(item, "contentHeight");
        if (cutOnPurpose) {
            if (item->property("elide").toInt() == 0)
                faults << what + QStringLiteral(" is marked as cut with an ellipsis but is not elided");
        } else {
            if (item->property("truncated").toBool())
                faults << what + QStringLiteral(" is cut short");
            if (needsWidth > width + Slack)
                faults << what + QStringLiteral(" needs %1 px across and has %2").arg(needsWidth).arg(width);
            if (needsHeight > height + Slack)
                faults << what + QStringLiteral(" needs %1 px down and has %2").arg(needsHeight).arg(height);
        }

        // Where its letters are painted.
        const int across = item->property("effectiveHorizontalAlignment").toInt();
        const int down = item->property("verticalAlignment").toInt();
        const double x = Number(item, "leftPadding") + ((across & AlignRight)     ? width - needsWidth
                                                        : (across & AlignHCenter) ? (width - needsWidth) / 2
                                                                                  : 0);
        const double y = Number(item, "topPadding") + ((down & AlignBottom)    ? height - needsHeight
                                                       : (down & AlignVCenter) ? (height - needsHeight) / 2
                                                                               : 0);
        const QRectF painted = item->mapRectToScene(QRectF(x, y, needsWidth, needsHeight));
        if (!Within(clip.hard, painted))
            faults << what + QStringLiteral(" is cut off by ") +
                          (clip.hardBy ? Describe(clip.hardBy) : QStringLiteral("the window's edge"));
        if (!painted.intersects(clip.soft))
            return;  // scrolled out of sight
        if (control && !Within(control->mapRectToScene(QRectF(0, 0, control->width(), control->height())), painted))
            faults << what + QStringLiteral(" runs out of ") + Describe(control);
        seen_.push_back({item, painted & clip.soft, layer, true});
    }

    std::vector<Seen> seen_;
};

}  // namespace

QString Describe(const QQuickItem* item) {
    QStringList names;
    for (const QQuickItem* up = item; up; up = up->parentItem())
        if (!up->objectName().isEmpty())
            names.prepend(up->objectName());
    const QString text = item->property("text").toString();
    QString what = IsText(item) && !text.isEmpty()
                       ? u'"' + (text.size() > 70 ? text.left(67) + QStringLiteral("...") : text) + u'"'
                       : QString::fromUtf8(item->metaObject()->className());
    what.replace(u'\n', u' ');
    return what + QStringLiteral(" in ") + (names.isEmpty() ? QStringLiteral("the window") : names.join(u'/'));
}

QRectF OnShow(const QQuickItem* item) {
    QRectF shown = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (const QQuickItem* up = item->parentItem(); up; up = up->parentItem())
        if (up->clip())
            shown &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
    if (const QQuickWindow* window = item->window())
        shown &= QRectF(0, 0, window->width(), window->height());
    return shown;
}

QStringList TextFaults(QQuickWindow* window) {
    Walker walker;
    const QRectF all(0, 0, window->width(), window->height());
    walker.Walk(window->contentItem(), Clip{all, all}, nullptr, nullptr);
    walker.Overlaps();
    walker.faults.removeDuplicates();
    if (!walker.faults.isEmpty())  // a fault can depend on the window's size
        walker.faults << QStringLiteral("(the window is %1x%2)").arg(window->width()).arg(window->height());
    return walker.faults;
}

}  // namespace Vantrel::App::Tests
