// A moving picture on a private X display, as a video or an animation puts on a desktop: a
// window of its own whose colour changes every few milliseconds, drawn over a connection of
// its own from a thread of its own, so it goes on moving whatever the test's event loop is
// doing. Windows shown after it lie over it.
#pragma once

#include <QRect>
#include <QString>
#include <atomic>
#include <cstdint>
#include <thread>

struct xcb_connection_t;

class MovingPicture {
public:
    MovingPicture(const QString &display, const QRect &area);
    ~MovingPicture();
    MovingPicture(const MovingPicture &) = delete;
    MovingPicture &operator=(const MovingPicture &) = delete;

    bool isShown() const { return shown_; }

private:
    void paintUntilStopped();

    xcb_connection_t *connection_ = nullptr;
    std::uint32_t window_ = 0;
    std::uint32_t gc_ = 0;
    QRect area_;
    bool shown_ = false;
    std::atomic<bool> stopping_ = false;
    std::thread painter_;
};
