// The full-screen view: the live video of the current device over the whole screen, in a
// capture window of its own, until any key is pressed. The main window disconnects its own
// capture window (VideoScreen) before showing this one modally and connects it again after,
// so the driver has one connection at a time; while the view is open CaptureWindowHandle
// names the view's capture window. Behind the video lies VideoScreen's picture, stretched.
#pragma once

#include "platform/ui/DefaultInstance.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSize>
#include <cstdint>

namespace studio {

// Where the view's capture window goes. A window that already scales keeps the video at its
// natural size, centred on the screen; otherwise scaling is switched on and the video fills
// the form from the top left corner.
struct VideoPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool switchScalingOn = false;
};
enum class WindowScaling { AlreadyScales, DoesNotScale };
VideoPlacement FullscreenVideoPlacement(WindowScaling scaling, QSize screenPixels,
                                        QSize imagePixels, QSize formPixels);

class Fullscreen : public QDialog, public ui::DefaultInstance<Fullscreen> {
    Q_OBJECT
public:
    Fullscreen();

    // "OVERLAY" (exactly) shows the video in overlay display; anything else previews.
    QString Tag;

    QLabel *mira;
    QLineEdit *Keyy;

    void Form_Load();
    void Form_Activate();

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void StartFullscreenVideo();
    void placeCaptureWindow();
    void releaseCaptureWindow();

    std::int32_t captureWindow_ = 0; // the newest capture window of the view, 0 when none
};

} // namespace studio
