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
    if (channel)
        channel->deleteLater();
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
