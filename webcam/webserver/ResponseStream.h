// The rest of an answer too large to send at once: read from its file one piece at a time, as
// the connection takes the pieces, with a page's tags filled in on the way. A connection holds
// at most one piece of it in memory.
#pragma once

#include "webcam/webserver/ServedFile.h"
#include "webcam/webserver/TemplateExpander.h"

#include <QByteArray>
#include <memory>
#include <optional>

namespace webserver {

// How much of its file an answer reads at a time: a large piece while the answers waiting for
// their clients hold little memory together, a small one once they have used up their budget
// (many clients that ask and never read would otherwise each keep a large piece).
enum class AnswerMemory { Plenty, Scarce };
constexpr qsizetype AnswerPieceBytes = 256 * 1024;
constexpr qsizetype ScarceAnswerPieceBytes = 8 * 1024;
constexpr qsizetype answerPieceBytes(AnswerMemory memory) {
    return memory == AnswerMemory::Plenty ? AnswerPieceBytes : ScarceAnswerPieceBytes;
}

class ResponseStream {
public:
    // bytesToSend of file follow; with tags, they are filled in.
    ResponseStream(std::unique_ptr<ServedFile> file, qint64 bytesToSend,
                   std::optional<TemplateExpander> tags);

    // The next piece, of about maxBytes; empty once everything has been handed out, or when
    // reading failed (failed()).
    QByteArray nextPiece(qsizetype maxBytes);
    bool failed() const { return failed_; }

private:
    std::unique_ptr<ServedFile> file_;
    qint64 bytesLeft_;
    std::optional<TemplateExpander> tags_;
    bool failed_ = false;
};

} // namespace webserver
