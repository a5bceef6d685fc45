// The capture window form: the main window's child that holds the live video. Inside it the
// studio creates the platform's capture window and drives it through the MSVIDEO wrappers:
// connecting and disconnecting a driver, the driver dialogs, overlay and preview, movie
// recording, single frames and stills. Results go to StudioGlobals and to the main window's
// controls (status labels, status bar, device toolbar, movie panel); the capture status
// (CallBacks) watches the capture window while a driver is connected.
#pragma once

#include "platform/ui/DefaultInstance.h"
#include "studio/params/CaptureParameters.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>

class QLabel;
class PictureBox;

namespace studio {

class VideoScreen : public QWidget, public ui::DefaultInstance<VideoScreen> {
    Q_OBJECT
public:
    VideoScreen();
    ~VideoScreen() override;

    // Places the form inside the main window, where it shows at once.
    void Form_Load();

    // What is connected: "vfw" (a capture driver chosen or connected), "0" (the last
    // connection failed) or "" (disconnected).
    QString DeviceFamily;

    // How a state file that cannot be written is told when the driver is let go: the main
    // window asks for the log alone while the desktop session ends.
    StateFileReport stateFileReport = StateFileReport::MessageBox;

    QLabel *mira;                // the picture shown wherever the capture window draws nothing
    PictureBox *MotionPicture;   // the motion detector's scratch picture, never shown
    static QImage miraPicture(); // the built-in 320 x 200 "no video" picture

    void Disconnect();
    void RefreshWindow();
    void VideoCompressionDialog();
    void Initialize();
    void VideoSource();
    void VideoDisplay();
    void VideoFormat();
    void Overlay();
    void Preview(std::int16_t framesPerSecond);
    void Record();
    void StopCapture();
    void ImageOnClipboard();
    void ImageOnFile(const QString &fileName);
    void SetFilename(const QString &fileName);
    QString GetFilename();
    // False when the capture window refuses the series' movie (a file it cannot write ...);
    // capture::capLastError says why.
    bool OpenMultipleImage();
    // A driver is connected: the full-screen view or the device menu may have let it go.
    bool connected() const { return DeviceFamily == QLatin1String("vfw"); }
    void SetCaptureParameters();
    void CaptureSingle();
    // The recording's sound format from the movie panel's boxes, as Record sends it.
    void fillAudioFormatFromPanel();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QImage paintMiraPicture();
    void endCaptureBeforeDisconnect();
    void FitWindowToVideo();
    void showViewButtons();
    void showDriverCapabilities();
    void showAudioFormat();
    void showMovieSettings();
    bool refuseUnwritableCaptureFile();
    void reportFailedStart();
    void QueryUnload();
    void Unload();
};

} // namespace studio
