#include "webcam/LiveImage.h"

#include "common/imagejpeg/ImageJpeg.h"
#include "common/languageroutines/Languageroutines.h"
#include "platform/picturebox/PictureBox.h"
#include "webcam/webserver/WebServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>

namespace webcam {

namespace {

using languageroutines::TranslateText;

struct ThumbnailSize {
    const char *parameter;
    QSize size; // empty: the frame as it comes
};

const ThumbnailSize LiveSizes[] = {
    {"webcam", QSize()},
    {"thumb", QSize(160, 120)},
    {"micro_thumb", QSize(80, 60)},
};

const ThumbnailSize *liveSizeOf(const QString &parameter) {
    for (const ThumbnailSize &size : LiveSizes)
        if (parameter == QLatin1String(size.parameter)) return &size;
    return nullptr;
}

} // namespace

LiveImage::LiveImage(webserver::WebServer &server, CaptureEngine &engine, PictureBox &streamPic,
                     std::function<void(const QString &)> showStatus, QObject *parent)
    : QObject(parent)
    , server_(&server)
    , engine_(&engine)
    , streamPic_(&streamPic)
    , showStatus_(std::move(showStatus)) {}

void LiveImage::request(std::int16_t remoteSocket, const QString &parameter) {
    queue_.push_back({remoteSocket, parameter.toLower()});
    if (answering_) return;
    answering_ = true;
    const QPointer<LiveImage> alive(this);
    while (!queue_.empty()) {
        const Pending next = queue_.front();
        queue_.pop_front();
        answer(next);
        if (!alive) return;
    }
    answering_ = false;
}

void LiveImage::answer(const Pending &pending) {
    if (!server_) return;
    const ThumbnailSize *target = liveSizeOf(pending.parameter);
    if (!target) {
        // The name asked for is no file of the web root: the server's own not-found answer.
        server_->ExternalSend(
            pending.socket, server_->LoadFile(QStringLiteral("zvh_execute$") + pending.parameter));
        return;
    }
    const QString streaming = TranslateText(QStringLiteral("Streaming"));
    showStatus_(streaming);
    const QString temporary = server_->Path() + TemporaryFileName();
    // A file left from before must not pass for this request's frame.
    QFile::remove(temporary);
    if (engine_) engine_->SaveDib(temporary);
    QCoreApplication::processEvents();
    if (!server_ || !streamPic_) {
        QFile::remove(temporary);
        return;
    }
    showStatus_(streaming + QStringLiteral("."));
    QImage frame(temporary, "BMP");
    QFile::remove(temporary);
    if (frame.isNull()) {
        answerWithoutPicture(pending.socket, TranslateText(QStringLiteral("No live picture")));
        return;
    }
    if (target->size.isValid())
        frame = frame.scaled(target->size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    streamPic_->setPicture(frame);
    const QString jpeg = server_->Path() + JpegFileName();
    if (!imagejpeg::SaveImageAsJpeg(*streamPic_, jpeg, LiveImageQuality,
                                    JpegFailureReport::Silent)) {
        answerWithoutPicture(pending.socket, QStringLiteral("Error writing ") + jpeg +
                                                 QStringLiteral("JPEG File."));
        return;
    }
    showStatus_(streaming + QStringLiteral(".."));
    server_->ExternalSend(pending.socket, server_->LoadFile(JpegFileName()));
    showStatus_(streaming + QStringLiteral("..."));
}

void LiveImage::answerWithoutPicture(std::int16_t socket, const QString &reason) {
    showStatus_(reason);
    const QByteArray page =
        "<html><head><title>No picture</title></head><body><p>The webcam has no picture to "
        "show right now.</p></body></html>";
    server_->ExternalSend(socket, server_->BuildHeader(500) + "\r\n" + page);
}

} // namespace webcam
