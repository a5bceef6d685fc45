// The media player control the studio's movie viewer hosts: one movie file shown in a widget
// with Play, Pause and Stop buttons under the picture. Position and length read in seconds or
// in frames as the display mode says; opening a file reports its open state and, once the
// whole file is known, ready state 4, always from the event loop, never inside the call
// that set the file name; Alt+Enter shows the picture full screen. Pictures come from MovieDecoder
// on the GUI thread, one per frame interval while playing. Sound tracks are not played: the studio
// links no sound output.
#pragma once

#include "platform/media/MovieDecoder.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

class QTimer;
class QToolButton;

namespace media {

enum OpenState : int { mpClosed = 0, mpOpening = 5, mpOpen = 6 };
enum ReadyState : int {
    mpReadyStateUninitialized = 0,
    mpReadyStateLoading = 1,
    mpReadyStateComplete = 4
};
enum PlayState : int { mpStopped = 0, mpPaused = 1, mpPlaying = 2 };
enum DisplayModeValue : std::int32_t { mpTime = 0, mpFrames = 1 };

class MediaPlayer : public QWidget {
    Q_OBJECT
public:
    explicit MediaPlayer(QWidget *parent = nullptr);
    ~MediaPlayer() override;

    QString FileName() const { return fileName_; }
    void setFileName(const QString &fileName);
    bool AutoStart() const { return autoStart_; }
    void setAutoStart(bool autoStart) { autoStart_ = autoStart; }
    std::int32_t DisplayMode() const { return displayMode_; }
    void setDisplayMode(std::int32_t mode);
    // Seconds in time mode, the frame number in frames mode.
    double CurrentPosition() const;
    void setCurrentPosition(double position);
    // Seconds in time mode, the number of frames in frames mode; 0 with no movie.
    double Duration() const;

    void Play();
    void Pause();
    void Stop();

    int OpenState() const { return openState_; }
    int ReadyState() const { return readyState_; }
    int PlayState() const { return playState_; }
    // Why the last file could not be opened; empty when it could.
    QString ErrorDescription() const { return errorDescription_; }
    // The picture on show (a null image with no movie).
    QImage currentPicture() const { return picture_; }
    qint64 currentFrame() const { return frameIndex_; }

    // Alt+Enter shows the picture over the whole screen; Escape or Alt+Enter there comes back.
    void toggleFullScreen();
    QWidget *fullScreenView() const { return fullScreen_; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void OpenStateChange(int oldState, int newState);
    void DisplayModeChange();
    void ReadyStateChange(int state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showFrame(qint64 index);
    void playNextFrame();
    void announceOpened(int generation);
    void setOpenState(int state);
    QRect pictureArea() const;
    void layOutButtons();

    MovieDecoder decoder_;
    QString fileName_;
    QString errorDescription_;
    bool autoStart_ = false;
    std::int32_t displayMode_ = mpTime;
    int openState_ = mpClosed;
    int readyState_ = mpReadyStateUninitialized;
    int playState_ = mpStopped;
    int openGeneration_ = 0; // an older announcement is dropped when a newer file was set
    qint64 frameIndex_ = 0;
    QImage picture_;
    QTimer *frameTimer_;
    QToolButton *playButton_;
    QToolButton *pauseButton_;
    QToolButton *stopButton_;
    QPointer<QWidget> fullScreen_;
};

} // namespace media
