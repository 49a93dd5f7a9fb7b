#include "Desktop/Views/StatusControls.h"

#include "Core/BlankText.h"
#include "Desktop/Views/StatusHub.h"

#include <QQuickWindow>

namespace Vantrel::Desktop::Views {

using Core::IsBlank;
namespace {

// The window an item is moving into (ItemSceneChange) or is in.
QQuickWindow* WindowOf(QQuickItem::ItemChange change, const QQuickItem::ItemChangeData& value, QQuickItem& item) {
    return change == QQuickItem::ItemSceneChange ? value.window : item.window();
}

}  // namespace

// ---- Busy note

BusyNoteBase::BusyNoteBase(QQuickItem* parent) : QQuickItem(parent) {}

BusyNoteBase::~BusyNoteBase() { Register(nullptr); }

bool BusyNoteBase::NoteVisible() const { return !IsBlank(text_); }

void BusyNoteBase::SetText(const QString& text) {
    if (text_ == text && text_.isNull() == text.isNull())
        return;
    text_ = text;
    emit TextChanged();
    if (registered_)
        StatusHub::Of(registered_)->Raise();
}

void BusyNoteBase::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange && change != ItemVisibleHasChanged)
        return;
    QQuickWindow* window = WindowOf(change, value, *this);
    Register(window && isVisible() ? window : nullptr);
}

void BusyNoteBase::Register(QQuickWindow* target) {
    if (target == registered_)
        return;
    if (registered_) {
        StatusHub* hub = StatusHub::Of(registered_);
        hub->ChangeShowing(-1);
        disconnect(hubChanged_);
        hub->Stop(this);
    }
    registered_ = target;
    if (!target)
        return;
    StatusHub* hub = StatusHub::Of(target);
    hub->ChangeShowing(+1);
    hubChanged_ = connect(hub, &StatusHub::Changed, this, &BusyNoteBase::OnHubChanged);
    hub->Start(this);
}

void BusyNoteBase::OnHubChanged() {
    if (collapsed_ || !registered_ || !StatusHub::Of(registered_)->HasBar())
        return;
    collapsed_ = true;
    DropMargins();
    emit CollapsedChanged();
}

// A collapsed note takes no room: the margins its view gave it, in a layout
// or through anchors, go to zero.
void BusyNoteBase::DropMargins() {
    static constexpr const char* Margins[] = {"margins", "leftMargin", "topMargin", "rightMargin", "bottomMargin"};
    const auto zero = [](QObject* margins) {
        for (const char* name : Margins) {
            if (margins->property(name).toDouble() != 0)
                margins->setProperty(name, 0.0);
        }
    };
    for (QObject* child : children()) {
        if (child->inherits("QQuickLayoutAttached"))
            zero(child);
    }
    if (auto* anchors = property("anchors").value<QObject*>())
        zero(anchors);
}

// ---- Status note

StatusNoteBase::StatusNoteBase(QQuickItem* parent) : QQuickItem(parent) { setVisible(false); }

StatusNoteBase::~StatusNoteBase() { Detach(); }

void StatusNoteBase::SetText(const QString& text) {
    if (text_ == text && text_.isNull() == text.isNull())
        return;
    text_ = text;
    emit TextChanged();
    if (hub_)
        hub_->Say(this, text_);
    Place();
}

void StatusNoteBase::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    Detach();
    Attach(value.window);
}

void StatusNoteBase::Attach(QQuickWindow* window) {
    if (!window)
        return;
    hub_ = StatusHub::Of(window);
    hubChanged_ = connect(hub_, &StatusHub::Changed, this, &StatusNoteBase::Place);
    hub_->Say(this, text_);
    Place();
}

void StatusNoteBase::Detach() {
    if (!hub_)
        return;
    disconnect(hubChanged_);
    StatusHub* hub = hub_;
    hub_ = nullptr;
    hub->Say(this, QString());
}

void StatusNoteBase::Place() { setVisible(!IsBlank(text_) && (!hub_ || !hub_->HasBar())); }

// ---- Status bar

StatusBarBase::StatusBarBase(QQuickItem* parent) : QQuickItem(parent) {}

StatusBarBase::~StatusBarBase() { Detach(); }

void StatusBarBase::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    Detach();
    Attach(value.window);
}

void StatusBarBase::Attach(QQuickWindow* window) {
    if (!window)
        return;
    hub_ = StatusHub::Of(window);
    hubChanged_ = connect(hub_, &StatusHub::Changed, this, &StatusBarBase::Refresh);
    hub_->SetHasBar();
    hub_->Raise();
}

void StatusBarBase::Detach() {
    if (!hub_)
        return;
    disconnect(hubChanged_);
    hub_ = nullptr;
}

void StatusBarBase::Refresh() {
    if (!hub_)
        return;
    const bool busy = hub_->IsBusy();
    const QString doing = hub_->Doing();
    QString doingText = QStringLiteral("");
    if (busy)
        doingText = doing.isNull() ? QStringLiteral("Working...") : doing;
    const QString message = hub_->Message().isNull() ? QStringLiteral("") : hub_->Message();
    if (busy == busy_ && doingText == doingText_ && message == message_)
        return;
    busy_ = busy;
    doingText_ = doingText;
    message_ = message;
    emit StateChanged();
}

}  // namespace Vantrel::Desktop::Views
