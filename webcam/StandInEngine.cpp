/*
 * Drives one capture driver through a child capture window that is created on the first connection
 * attempt and reused afterwards. The connected_ flag guards the driver calls: without a
 * connection, preview, saving and disconnecting do nothing, and the clipboard gets the test card.
 */
#include "webcam/StandInEngine.h"

#include "common/msvideo/MSVIDEO.h"
#include "common/programsettings/ProgramSettings.h"
#include "platform/clipboard/Clipboard.h"

#include <QPainter>

namespace {

constexpr std::int16_t PreviewFramesPerSecond = 15;

} // namespace

StandInEngine::StandInEngine(QWidget *parent)
    : QWidget(parent) {}

StandInEngine::~StandInEngine() {
    DisconnectDriver();
}

QImage StandInEngine::testCard() {
    QImage card(320, 240, QImage::Format_RGB32);
    card.fill(QColor(40, 40, 40));
    QPainter painter(&card);
    painter.setPen(Qt::white);
    painter.drawText(card.rect(), Qt::AlignCenter, QStringLiteral("No video"));
    return card;
}

// Drops the old connection first, so a failed attempt leaves nothing connected. "vfw" with "2"
// connects driver 2 and reports the key "vfw2", in the caller's spelling. An ID without a leading
// number falls back to -1 and fails the range check.
void StandInEngine::ConnectDriver(const QString &xDriverSystem, const QString &xDriverID) {
    DisconnectDriver();
    if (xDriverSystem.toUpper() != QStringLiteral("VFW")) {
        Q_EMIT ConnectionFailed();
        return;
    }
    if (captureWindow_ == 0) captureWindow_ = msvideo::CapCreateWindow(win::handleOf(this));
    const int driver = programsettings::LeadingInteger(xDriverID, -1);
    connected_ =
        captureWindow_ != 0 && driver >= 0 && msvideo::CapDriverConnect(captureWindow_, driver);
    if (!connected_) {
        Q_EMIT ConnectionFailed();
        return;
    }
    msvideo::CapSetWindowPos(captureWindow_, 0, 0, 0, 0);
    Q_EMIT DeviceConnected(xDriverSystem + xDriverID);
}

// Safe to repeat; the capture window stays for the next connection.
void StandInEngine::DisconnectDriver() {
    if (connected_) msvideo::CapDriverDisconnect(captureWindow_);
    connected_ = false;
}

void StandInEngine::Preview() {
    if (connected_) msvideo::CapPreview(captureWindow_, PreviewFramesPerSecond);
}

void StandInEngine::Overlay() {
    Preview();
}

void StandInEngine::ImageOnClipboard() {
    if (connected_)
        msvideo::CapEditCopy(captureWindow_);
    else
        clipboard::setFrame(testCard());
}

void StandInEngine::SaveDib(const QString &Filename) {
    if (connected_) msvideo::CapFileSaveDib(captureWindow_, Filename);
}
