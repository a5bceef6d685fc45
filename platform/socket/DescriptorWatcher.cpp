#include "platform/socket/DescriptorWatcher.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <sys/epoll.h>
#include <unistd.h>

namespace winsock {

namespace {

constexpr int ReadyPerTurn = 256;

} // namespace

DescriptorWatcher &DescriptorWatcher::instance() {
    static QPointer<DescriptorWatcher> watcher;
    if (!watcher) watcher = new DescriptorWatcher(QCoreApplication::instance());
    return *watcher;
}

DescriptorWatcher::DescriptorWatcher(QObject *parent)
    : QObject(parent)
    , epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
    notifier_ = std::make_unique<QSocketNotifier>(epoll_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &DescriptorWatcher::dispatchReady);
}

DescriptorWatcher::~DescriptorWatcher() {
    notifier_.reset();
    if (epoll_ >= 0) ::close(epoll_);
}

void DescriptorWatcher::watch(int descriptor, Client *client, bool forWriting) {
    setInterest(descriptor, client, EPOLLIN | EPOLLRDHUP | (forWriting ? EPOLLOUT : 0u));
}

void DescriptorWatcher::watchForWritingOnly(int descriptor, Client *client) {
    setInterest(descriptor, client, EPOLLOUT);
}

void DescriptorWatcher::setInterest(int descriptor, Client *client, uint32_t events) {
    epoll_event event{};
    event.events = events;
    event.data.fd = descriptor;
    const bool known = clients_.count(descriptor) != 0;
    clients_[descriptor] = client;
    ::epoll_ctl(epoll_, known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, descriptor, &event);
}

void DescriptorWatcher::unwatch(int descriptor) {
    if (clients_.erase(descriptor) == 0) return;
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, descriptor, nullptr);
}

void DescriptorWatcher::defer(const void *owner, std::function<void()> work) {
    deferred_.push_back({owner, std::move(work), nextSerial_++});
    // Also when it is to run before the event loop turns again: a handler may wait in an
    // event loop of its own for what it asked for.
    if (deferredPosted_) return;
    deferredPosted_ = true;
    QMetaObject::invokeMethod(this, &DescriptorWatcher::runPostedDeferred, Qt::QueuedConnection);
}

void DescriptorWatcher::dropDeferred(const void *owner) {
    std::erase_if(deferred_, [owner](const Deferred &entry) { return entry.owner == owner; });
}

void DescriptorWatcher::runPostedDeferred() {
    deferredPosted_ = false;
    runDeferredBefore(nextSerial_);
}

void DescriptorWatcher::runDeferredBefore(uint64_t serial) {
    // Work that asks for more (the next piece of an answer, say) does not run it here: each
    // connection gets its turn before one of them gets another.
    while (!deferred_.empty() && deferred_.front().serial < serial) {
        const std::function<void()> work = std::move(deferred_.front().work);
        deferred_.pop_front();
        work();
    }
}

void DescriptorWatcher::dispatchReady() {
    epoll_event ready[ReadyPerTurn];
    const int count = ::epoll_wait(epoll_, ready, ReadyPerTurn, 0);
    for (int i = 0; i < count; ++i) {
        const int descriptor = ready[i].data.fd;
        // A handler earlier in this turn may have closed the descriptor, or even had it reused:
        // a client only ever hears of readiness while it is registered, and a stale report
        // finds nothing to read or write.
        auto found = clients_.find(descriptor);
        if (found == clients_.end()) continue;
        if (ready[i].events & (EPOLLOUT | EPOLLERR)) {
            found->second->descriptorWritable();
            found = clients_.find(descriptor);
            if (found == clients_.end()) {
                if (!deferred_.empty()) runDeferredBefore(nextSerial_);
                continue;
            }
        }
        constexpr uint32_t PeerEnd = EPOLLRDHUP | EPOLLHUP | EPOLLERR;
        if (ready[i].events & (EPOLLIN | PeerEnd))
            found->second->descriptorReadable((ready[i].events & PeerEnd) != 0);
        if (!deferred_.empty()) runDeferredBefore(nextSerial_);
    }
}

} // namespace winsock
