#include "webcam/webserver/ResponseStream.h"

#include <algorithm>

namespace webserver {

ResponseStream::ResponseStream(std::unique_ptr<ServedFile> file, qint64 bytesToSend,
                               std::optional<TemplateExpander> tags)
    : file_(std::move(file))
    , bytesLeft_(bytesToSend)
    , tags_(std::move(tags)) {}

QByteArray ResponseStream::nextPiece(qsizetype maxBytes) {
    QByteArray piece;
    // A page whose tags are all held back reads on, so an empty piece always means the end.
    while (piece.isEmpty() && file_) {
        QByteArray read;
        const qsizetype wanted = static_cast<qsizetype>(std::min<qint64>(bytesLeft_, maxBytes));
        if (wanted > 0 && !file_->readInto(read, wanted)) {
            failed_ = true;
            file_.reset();
            return {};
        }
        bytesLeft_ -= read.size();
        // A file that has shrunk since it was opened ends early: the client sees it cut short.
        const bool atEnd = read.isEmpty() || bytesLeft_ == 0;
        if (atEnd) file_.reset();
        if (!tags_) {
            piece = std::move(read);
            continue;
        }
        piece = tags_->expand(read);
        if (atEnd) piece += tags_->finish();
    }
    return piece;
}

} // namespace webserver
