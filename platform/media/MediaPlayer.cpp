#include "platform/media/MediaPlayer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace media {
namespace {

constexpr int ButtonBarPx = 28;
constexpr QSize EmptyPictureSize{240, 180};

QToolButton *playerButton(QWidget *parent, QStyle::StandardPixmap icon, const char *tip) {
    auto *button = new QToolButton(parent);
    button->setIcon(QApplication::style()->standardIcon(icon));
    button->setToolTip(QString::fromLatin1(tip));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

bool isFullScreenKey(const QKeyEvent *event) {
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           event->modifiers().testFlag(Qt::AltModifier);
}

void paintPicture(QPainter &painter, const QRect &area, const QImage &picture) {
    painter.fillRect(area, Qt::black);
    if (picture.isNull()) return;
    const QSize scaled = picture.size().scaled(area.size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), scaled);
    target.moveCenter(area.center());
    painter.drawImage(target, picture);
}

// The player's picture over the whole screen, following it frame by frame.
class FullScreenView : public QWidget {
public:
    explicit FullScreenView(MediaPlayer *player)
        : player_(player) {
        setAttribute(Qt::WA_DeleteOnClose);
        setCursor(Qt::BlankCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        paintPicture(painter, rect(), player_ ? player_->currentPicture() : QImage());
    }
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Escape || isFullScreenKey(event))
            close();
        else
            QWidget::keyPressEvent(event);
    }

private:
    QPointer<MediaPlayer> player_;
};

} // namespace

MediaPlayer::MediaPlayer(QWidget *parent)
    : QWidget(parent)
    , frameTimer_(new QTimer(this))
    , playButton_(playerButton(this, QStyle::SP_MediaPlay, "Play"))
    , pauseButton_(playerButton(this, QStyle::SP_MediaPause, "Pause"))
    , stopButton_(playerButton(this, QStyle::SP_MediaStop, "Stop")) {
    frameTimer_->setTimerType(Qt::PreciseTimer);
    connect(frameTimer_, &QTimer::timeout, this, &MediaPlayer::playNextFrame);
    connect(playButton_, &QToolButton::clicked, this, &MediaPlayer::Play);
    connect(pauseButton_, &QToolButton::clicked, this, &MediaPlayer::Pause);
    connect(stopButton_, &QToolButton::clicked, this, &MediaPlayer::Stop);
    setFocusPolicy(Qt::StrongFocus);
    resize(sizeHint());
}

MediaPlayer::~MediaPlayer() {
    if (fullScreen_) fullScreen_->close();
}

void MediaPlayer::toggleFullScreen() {
    if (fullScreen_) {
        fullScreen_->close();
        return;
    }
    fullScreen_ = new FullScreenView(this);
    fullScreen_->showFullScreen();
    fullScreen_->activateWindow();
}

void MediaPlayer::keyPressEvent(QKeyEvent *event) {
    if (isFullScreenKey(event))
        toggleFullScreen();
    else
        QWidget::keyPressEvent(event);
}

void MediaPlayer::setFileName(const QString &fileName) {
    frameTimer_->stop();
    playState_ = mpStopped;
    fileName_ = fileName;
    picture_ = QImage();
    frameIndex_ = 0;
    readyState_ = mpReadyStateLoading;
    const int generation = ++openGeneration_;
    const bool opened = !fileName.isEmpty() && decoder_.open(fileName);
    if (opened) {
        errorDescription_.clear();
        showFrame(0);
    } else {
        decoder_.close();
        errorDescription_ = fileName.isEmpty() ? QString() : decoder_.errorText();
    }
    resize(sizeHint());
    update();
    QTimer::singleShot(0, this, [this, generation] { announceOpened(generation); });
}

void MediaPlayer::announceOpened(int generation) {
    if (generation != openGeneration_) return;
    if (!decoder_.isOpen()) {
        readyState_ = mpReadyStateUninitialized;
        setOpenState(mpClosed);
        return;
    }
    setOpenState(mpOpening);
    setOpenState(mpOpen);
    readyState_ = mpReadyStateComplete;
    Q_EMIT ReadyStateChange(readyState_);
    if (autoStart_ && generation == openGeneration_) Play();
}

void MediaPlayer::setOpenState(int state) {
    const int old = openState_;
    openState_ = state;
    Q_EMIT OpenStateChange(old, state);
}

void MediaPlayer::setDisplayMode(std::int32_t mode) {
    displayMode_ = mode;
    Q_EMIT DisplayModeChange();
}

double MediaPlayer::CurrentPosition() const {
    if (!decoder_.isOpen()) return 0;
    if (displayMode_ == mpFrames) return static_cast<double>(frameIndex_);
    return static_cast<double>(frameIndex_) / decoder_.framesPerSecond();
}

void MediaPlayer::setCurrentPosition(double position) {
    if (!decoder_.isOpen()) return;
    const double frames =
        displayMode_ == mpFrames ? position : position * decoder_.framesPerSecond();
    const qint64 last = std::max<qint64>(decoder_.frameCount() - 1, 0);
    showFrame(std::clamp<qint64>(std::llround(frames), 0, last));
}

double MediaPlayer::Duration() const {
    if (!decoder_.isOpen()) return 0;
    const auto frames = static_cast<double>(decoder_.frameCount());
    return displayMode_ == mpFrames ? frames : frames / decoder_.framesPerSecond();
}

void MediaPlayer::Play() {
    if (!decoder_.isOpen()) return;
    if (frameIndex_ >= decoder_.frameCount() - 1) showFrame(0);
    playState_ = mpPlaying;
    frameTimer_->start(std::max(1, static_cast<int>(1000.0 / decoder_.framesPerSecond())));
}

void MediaPlayer::Pause() {
    if (playState_ != mpPlaying) return;
    frameTimer_->stop();
    playState_ = mpPaused;
}

void MediaPlayer::Stop() {
    frameTimer_->stop();
    playState_ = mpStopped;
    if (decoder_.isOpen() && frameIndex_ != 0) showFrame(0);
}

void MediaPlayer::playNextFrame() {
    auto next = decoder_.nextFrame();
    if (!next) {
        Stop();
        return;
    }
    picture_ = *next;
    ++frameIndex_;
    update();
    if (fullScreen_) fullScreen_->update();
}

void MediaPlayer::showFrame(qint64 index) {
    if (auto shown = decoder_.frameAt(index)) picture_ = *shown;
    frameIndex_ = index;
    update();
    if (fullScreen_) fullScreen_->update();
}

QSize MediaPlayer::sizeHint() const {
    const QSize picture = decoder_.isOpen() ? decoder_.frameSize() : EmptyPictureSize;
    return {picture.width(), picture.height() + ButtonBarPx};
}

QRect MediaPlayer::pictureArea() const {
    return {0, 0, width(), std::max(0, height() - ButtonBarPx)};
}

void MediaPlayer::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QRect area = pictureArea();
    paintPicture(painter, area, picture_);
    if (picture_.isNull() && !errorDescription_.isEmpty()) {
        painter.setPen(Qt::white);
        painter.drawText(area.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                         errorDescription_);
    }
}

void MediaPlayer::resizeEvent(QResizeEvent *) {
    layOutButtons();
}

void MediaPlayer::layOutButtons() {
    const int top = std::max(0, height() - ButtonBarPx);
    int left = 2;
    for (QToolButton *button : {playButton_, pauseButton_, stopButton_}) {
        button->setGeometry(left, top + 2, ButtonBarPx - 4, ButtonBarPx - 4);
        left += ButtonBarPx - 2;
    }
}

} // namespace media
