/*
 * Wraps a QTimer so that setting the interval or the enabled state starts the count afresh.
 */
#include "platform/ui/Timer.h"

namespace ui {

Timer::Timer(QObject *parent, int intervalMs, bool enabled)
    : QObject(parent)
    , intervalMs_(intervalMs)
    , enabled_(enabled) {
    connect(&timer_, &QTimer::timeout, this, &Timer::fire);
    restart();
}

void Timer::setInterval(int intervalMs) {
    intervalMs_ = intervalMs;
    restart();
}

void Timer::setEnabled(bool enabled) {
    enabled_ = enabled;
    restart();
}

void Timer::fire() {
    if (Tick) Tick();
}

void Timer::restart() {
    timer_.stop();
    // QTimer takes an interval of 0 as "fire on every pass of the event loop", so 0 must not reach
    // it.
    if (enabled_ && intervalMs_ > 0) timer_.start(intervalMs_);
}

} // namespace ui
