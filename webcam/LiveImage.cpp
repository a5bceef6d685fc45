/*
 * Answers each request by having the engine save a frame to a file, loading that file, scaling it
 * if asked, writing a JPEG and sending it. Both file names are fixed, so request lets one answer
 * run at a time and queues the rest. While answer processes events, further requests can arrive
 * and this object or its server can be destroyed, so both are checked again afterwards. A failure
 * to load or write the picture ends in answerWithoutPicture.
 */
#include "webcam/LiveImage.h"

#include "common/dibsection/cDIBSection.h"
#include "common/imagejpeg/ImageJpeg.h"
#include "common/languageroutines/Languageroutines.h"
#include "webcam/webserver/WebServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <memory>

namespace webcam {

namespace {

using languageroutines::TranslateText;

struct ThumbnailSize {
    const char *parameter;
    QSize size; // empty: the frame as it comes
};

// Names are in lower case because request lowers the parameter before the exact comparison in
// liveSizeOf.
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

// The rows of a 24-bit, uncompressed, bottom-up BMP file (what capture windows write), read
// straight into a DIB section of the same layout; null for any other file.
std::unique_ptr<cDIBSection> readPlainDib(QFile &file) {
    // The 14-byte file header plus the 40-byte info header.
    constexpr int HeaderBytes = 54;
    const QByteArray header = file.read(HeaderBytes);
    if (header.size() != HeaderBytes || !header.startsWith("BM")) return nullptr;
    const auto at = [&header](int offset) {
        return qFromLittleEndian<qint32>(header.data() + offset);
    };
    const auto at16 = [&header](int offset) {
        return qFromLittleEndian<quint16>(header.data() + offset);
    };
    const qint32 bitsOffset = at(10);
    const qint32 width = at(18);
    const qint32 height = at(22);
    // A positive height means the rows are stored bottom-up; a negative one means top-down and is
    // refused here, as are compressed files and depths other than 24 bits.
    if (at(14) < 40 || at16(28) != 24 || at(30) != 0 || width <= 0 || height <= 0) return nullptr;
    auto section = std::make_unique<cDIBSection>();
    if (!section->Create(width, height)) return nullptr;
    // Widened before multiplying, so a large width and height from the header cannot overflow an
    // int. The single read below relies on the section padding its rows as the file does.
    const qint64 bytes = qint64(section->BytesPerScanLine()) * height;
    if (!file.seek(bitsOffset) ||
        file.read(reinterpret_cast<char *>(section->DIBSectionBitsPtr()), bytes) != bytes)
        return nullptr;
    return section;
}

// The saved frame as a DIB section; other files than plain ones go through the image reader.
std::unique_ptr<cDIBSection> loadFrame(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    // A null here, even after a short read of the rows, only means that the general reader gets
    // its turn. It opens the file again by name, so this handle is closed first.
    if (std::unique_ptr<cDIBSection> plain = readPlainDib(file)) return plain;
    file.close();
    const QImage picture(fileName);
    if (picture.isNull()) return nullptr;
    auto section = std::make_unique<cDIBSection>();
    section->CreateFromPicture(picture);
    // CreateFromPicture's outcome is judged by the width: a section left without one counts as no
    // frame.
    return section->Width() > 0 ? std::move(section) : nullptr;
}

} // namespace

LiveImage::LiveImage(webserver::WebServer &server, CaptureEngine &engine,
                     std::function<void(const QString &)> showStatus, QObject *parent)
    : QObject(parent)
    , server_(&server)
    , engine_(&engine)
    , showStatus_(std::move(showStatus)) {}

// A call made while answer is processing events only adds to the queue and returns; the outer
// call's loop picks it up, in order of arrival.
void LiveImage::request(std::int16_t remoteSocket, const QString &parameter) {
    queue_.push_back({remoteSocket, parameter.toLower()});
    if (answering_) return;
    answering_ = true;
    const QPointer<LiveImage> alive(this);
    while (!queue_.empty()) {
        // Copied, since pop_front would leave a reference dangling while answer still uses it.
        const Pending next = queue_.front();
        queue_.pop_front();
        answer(next);
        // If this object was destroyed during the answer, neither queue_ nor answering_ may be
        // touched again.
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
    // If the engine is gone no file is written, loadFrame returns null and the client gets the
    // page without a picture.
    if (engine_) engine_->SaveDib(temporary);
    // The events let in here may close the window that owns this answer and its server.
    const QPointer<LiveImage> alive(this);
    QCoreApplication::processEvents();
    // The order matters: server_ is a member and may be read only once this object is known to
    // exist. The cleanup below uses just a local string.
    if (!alive || !server_) {
        QFile::remove(temporary);
        return;
    }
    showStatus_(streaming + QStringLiteral("."));
    std::unique_ptr<cDIBSection> frame = loadFrame(temporary);
    QFile::remove(temporary);
    // The default QSize of "webcam" is not valid, so that frame keeps its size. Resample takes the
    // height first: "thumb" passes 120, then 160.
    if (frame && target->size.isValid())
        frame = frame->Resample(target->size.height(), target->size.width());
    if (!frame) {
        answerWithoutPicture(pending.socket, TranslateText(QStringLiteral("No live picture")));
        return;
    }
    const QString jpeg = server_->Path() + JpegFileName();
    if (!imagejpeg::WriteJpegInPlace(*frame, jpeg, LiveImageQuality, JpegFailureReport::Silent)) {
        answerWithoutPicture(pending.socket, QStringLiteral("Error writing ") + jpeg +
                                                 QStringLiteral("JPEG File."));
        return;
    }
    showStatus_(streaming + QStringLiteral(".."));
    // LoadFile gets the bare name, although the JPEG was written under the server's full path.
    server_->ExternalSend(pending.socket, server_->LoadFile(JpegFileName()));
    showStatus_(streaming + QStringLiteral("..."));
}

void LiveImage::answerWithoutPicture(std::int16_t socket, const QString &reason) {
    showStatus_(reason);
    const QByteArray page =
        "<html><head><title>No picture</title></head><body><p>The webcam has no picture to "
        "show right now.</p></body></html>";
    // HTTP needs an empty line between header and body, hence the added line break.
    server_->ExternalSend(socket, server_->BuildHeader(500) + "\r\n" + page);
}

} // namespace webcam
