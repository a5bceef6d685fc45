/*
 * Plays a decoded clip in a loop: Open decodes the whole file first, then each timer tick advances
 * the frame index and asks for a repaint, which draws that frame centred in the widget.
 */
#include "platform/animation/Animation.h"

#include <QPainter>

namespace animation {

Animation::Animation(QWidget *parent)
    : QWidget(parent) {
    connect(&timer_, &QTimer::timeout, this, &Animation::nextFrame);
}

bool Animation::Open(const QString &file) {
    Stop();
    auto clip = decodeClip(file);
    if (!clip) {
        clip_ = {};
        update();
        return false;
    }
    clip_ = std::move(*clip);
    current_ = 0;
    updateGeometry();
    update();
    // A clip of one frame is shown still, with no timer running.
    if (clip_.frames.size() > 1) timer_.start(clip_.frameIntervalMs);
    return true;
}

void Animation::Stop() {
    timer_.stop();
}

QSize Animation::sizeHint() const {
    return clip_.frames.empty() ? QSize(0, 0) : clip_.frames.front().size();
}

void Animation::nextFrame() {
    // With 3 frames, 2 wraps to 0. The timer runs only for two or more frames, so the divisor is
    // never zero.
    current_ = (current_ + 1) % frameCount();
    update();
}

void Animation::paintEvent(QPaintEvent *) {
    if (clip_.frames.empty()) return;
    QPainter painter(this);
    const QImage &frame = clip_.frames[static_cast<std::size_t>(current_)];
    const QPoint topLeft((width() - frame.width()) / 2, (height() - frame.height()) / 2);
    painter.drawImage(topLeft, frame);
}

} // namespace animation
