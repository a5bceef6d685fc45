// Readiness of many descriptors through one epoll set that the GUI thread's event loop watches
// as a single descriptor: registering and dropping a connection costs the same with ten open
// connections as with thousands, where one event-loop notifier per connection would make every
// turn of the loop visit them all. It also keeps the work that sockets leave for after the
// handler that caused it has returned (a send that has gone, a failure), in the order it was
// asked for: it runs as soon as the readiness that led to it has been served, so a server that
// closes a connection once its answer has gone closes it at once, before the client does (the
// port then waits out its time on the server's side, not on the client's, which would make
// each new connection of the client cost more). What is asked for elsewhere, or while that
// work runs, waits for one posted event: never an event for each piece.
#pragma once

#include <QObject>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>

class QSocketNotifier;

namespace winsock {

class DescriptorWatcher : public QObject {
    Q_OBJECT
public:
    class Client {
    public:
        virtual ~Client() = default;
        // peerMayHaveClosed: the system reported the peer's end or a failure along with the
        // data, so it is read to the end now rather than on a later turn.
        virtual void descriptorReadable(bool peerMayHaveClosed) = 0;
        virtual void descriptorWritable() = 0;
    };

    // The GUI thread's watcher, made on first use and gone with the application.
    static DescriptorWatcher &instance();
    ~DescriptorWatcher() override;

    // Watches descriptor for reading, and for writing when asked; again to change that.
    void watch(int descriptor, Client *client, bool forWriting);
    // Watches descriptor for writing alone: its peer has nothing more to send.
    void watchForWritingOnly(int descriptor, Client *client);
    void unwatch(int descriptor);

    // Runs work later, from the event loop, after everything asked for before it. The owner
    // drops what is still waiting with dropDeferred before it goes.
    void defer(const void *owner, std::function<void()> work);
    void dropDeferred(const void *owner);

private:
    struct Deferred {
        const void *owner;
        std::function<void()> work;
        uint64_t serial;
    };

    explicit DescriptorWatcher(QObject *parent);
    void dispatchReady();
    void setInterest(int descriptor, Client *client, uint32_t events);
    void runPostedDeferred();
    // Runs the work asked for before serial; what is asked for meanwhile waits its turn.
    void runDeferredBefore(uint64_t serial);

    int epoll_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unordered_map<int, Client *> clients_;
    std::deque<Deferred> deferred_;
    uint64_t nextSerial_ = 0;
    bool deferredPosted_ = false; // the event that runs the deferred work is on its way
};

} // namespace winsock
