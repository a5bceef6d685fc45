// The animation control: opens a clip and plays it over and over, silently, as the upload
// window's busy picture. Frames come from ClipDecoder; a widget timer steps through them on
// the GUI thread.
#pragma once

#include "platform/animation/ClipDecoder.h"

#include <QTimer>
#include <QWidget>

namespace animation {

class Animation : public QWidget {
    Q_OBJECT
public:
    explicit Animation(QWidget *parent = nullptr);

    // Loads the clip and starts playing it; false (and nothing shown) when the file is missing
    // or unreadable.
    bool Open(const QString &file);
    void Stop();
    bool isPlaying() const { return timer_.isActive(); }
    int frameCount() const { return static_cast<int>(clip_.frames.size()); }
    int currentFrame() const { return current_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void nextFrame();

    Clip clip_;
    int current_ = 0;
    QTimer timer_;
};

} // namespace animation
