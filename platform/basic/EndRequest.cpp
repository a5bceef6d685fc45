/*
 * Records a request to end in a lock-free flag, which a signal handler may set, and announces it
 * separately through a Qt signal from ordinary code.
 */
#include "platform/basic/EndRequest.h"

#include <QObject>
#include <atomic>
#include <utility>

namespace basic {
namespace {

std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "noted from a signal handler");

class EndNotice : public QObject {
    Q_OBJECT
public:
    bool announced = false;
Q_SIGNALS:
    void announce();
};

// Never deleted: loops may still watch it while static objects go at the process's end.
EndNotice &notice() {
    static auto *instance = new EndNotice;
    return *instance;
}

} // namespace

void noteEndRequested() {
    requested.store(true);
}

bool endRequested() {
    return requested.load();
}

void announceEndRequested() {
    noteEndRequested();
    // Marked before emitting, so an action that calls this again returns at once.
    if (std::exchange(notice().announced, true)) return;
    Q_EMIT notice().announce();
}

// An action connected after the announcement is not run; such callers must ask endRequested().
QMetaObject::Connection whenEndRequested(const QObject *context, std::function<void()> action) {
    return QObject::connect(&notice(), &EndNotice::announce, context, std::move(action));
}

} // namespace basic

#include "EndRequest.moc"
