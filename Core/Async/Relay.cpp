#include "Core/Async/Relay.h"

#include <QMetaObject>

namespace Vantrel::Core::Async::Detail {

bool RelayLink::Post(std::function<void()> call) {
    std::lock_guard guard(lock);
    if (!channel)
        return false;
    // The channel cannot go while the lock is held: its destructor takes it
    // first, and the calls still queued go with the channel.
    return QMetaObject::invokeMethod(channel, std::move(call), Qt::QueuedConnection);
}

void RelayLink::Close() {
    std::lock_guard guard(lock);
    if (!channel)
        return;
    // Deleted behind the calls queued to it so far, never ahead of them: a
    // deferred delete can be carried out before queued calls (QTest's waits,
    // and parts of Qt, send deferred deletes on their own), which would drop
    // a run's outcome.
    RelayChannel* closing = channel;
    QMetaObject::invokeMethod(channel, [closing] { closing->deleteLater(); }, Qt::QueuedConnection);
}

RelayChannel::RelayChannel(QObject* receiver, std::shared_ptr<RelayLink> link)
        : QObject(receiver), link_(std::move(link)) {
    std::lock_guard guard(link_->lock);
    link_->channel = this;
}

RelayChannel::~RelayChannel() {
    std::lock_guard guard(link_->lock);
    link_->channel = nullptr;
}

std::shared_ptr<RelayLink> OpenRelay(QObject* receiver) {
    auto link = std::make_shared<RelayLink>();
    new RelayChannel(receiver, link);
    return link;
}

}  // namespace Vantrel::Core::Async::Detail
