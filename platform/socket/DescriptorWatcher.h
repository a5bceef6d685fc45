// Readiness of many descriptors through one epoll set that the GUI thread's event loop watches
// as a single descriptor: registering and dropping a connection costs the same with ten open
// connections as with thousands, where one event-loop notifier per connection would make every
// turn of the loop visit them all.
#pragma once

#include <QObject>
#include <cstdint>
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
        virtual void descriptorReadable() = 0;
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

private:
    explicit DescriptorWatcher(QObject *parent);
    void dispatchReady();
    void setInterest(int descriptor, Client *client, uint32_t events);

    int epoll_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unordered_map<int, Client *> clients_;
};

} // namespace winsock
