// A form's timer: an interval in milliseconds, an enabled state and one handler. Enabling it
// (again) starts the count from zero; an interval of 0 keeps it from firing.
#pragma once

#include <QTimer>
#include <functional>

namespace ui {

class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject *parent = nullptr, int intervalMs = 0, bool enabled = false);

    int Interval() const { return intervalMs_; }
    void setInterval(int intervalMs);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool enabled);

    std::function<void()> Tick;
    // Runs the handler as a tick would (for the tick's own tests and for menu commands).
    void fire();

private:
    void restart();

    QTimer timer_;
    int intervalMs_;
    bool enabled_;
};

} // namespace ui
