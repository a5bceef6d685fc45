#include "platform/inet/FtpRemoteFile.h"

#include "platform/basic/EndRequest.h"
#include "platform/inet/InternetError.h"
#include "platform/inet/SocketChannel.h"

#include <QDeadlineTimer>
#include <algorithm>

namespace inet {

FtpRemoteFile::FtpRemoteFile(std::shared_ptr<FtpControlChannel> control,
                             std::unique_ptr<SocketChannel> data)
    : control_(std::move(control))
    , data_(std::move(data)) {
    pending_.reserve(PacketBytes);
}

FtpRemoteFile::~FtpRemoteFile() {
    // What the caller wanted run while waiting may be gone with the caller's frame.
    whileWaiting_ = {};
    close();
}

bool FtpRemoteFile::fail(std::uint32_t error) {
    setLastError(error);
    failed_ = true;
    data_->close();
    pending_.clear();
    return false;
}

bool FtpRemoteFile::failWithServerVerdict(std::uint32_t error) {
    data_->close();
    const auto reply = control_->readReply(whileWaiting_);
    verdictRead_ = true;
    control_->fileOpen = false;
    if (reply && reply->code >= 400) return fail(ErrInternetExtendedError);
    return fail(error);
}

int FtpRemoteFile::waitSliceMs() const {
    return whileWaiting_ ? FtpControlChannel::WaitSliceMs : control_->timeoutMs();
}

bool FtpRemoteFile::keepWaiting(const QDeadlineTimer &idle) {
    if (idle.hasExpired()) {
        control_->abandon(ErrInternetTimeout);
        return fail(ErrInternetTimeout);
    }
    if (whileWaiting_) whileWaiting_();
    // Events ran, so the wait is one the program's end must not be held behind.
    if (whileWaiting_ && basic::endRequested() && control_->isOpen())
        control_->abandon(ErrInternetOperationCancelled);
    if (!control_->isOpen()) return fail(ErrInternetOperationCancelled);
    return true;
}

bool FtpRemoteFile::flush() {
    std::size_t offset = 0;
    QDeadlineTimer idle(control_->timeoutMs());
    while (offset < pending_.size()) {
        std::size_t sent = 0;
        const std::uint32_t error = data_->sendSome(pending_.data() + offset,
                                                    pending_.size() - offset, waitSliceMs(), sent);
        if (error == ErrNone) {
            offset += sent;
            idle.setRemainingTime(control_->timeoutMs());
            continue;
        }
        if (error != ErrInternetTimeout) return failWithServerVerdict(error);
        if (!keepWaiting(idle)) return false;
    }
    pending_.clear();
    return true;
}

// The bytes in the socket's queue can take far longer than the reply timeout to reach a
// server on a slow line; the wait for its verdict starts once they have.
bool FtpRemoteFile::drain() {
    QDeadlineTimer idle(control_->timeoutMs());
    std::size_t unacknowledged = data_->unacknowledgedBytes();
    // A fast server takes the last bytes within a millisecond or two: the first looks come
    // soon, later ones at the pace events need.
    for (int look = 1; unacknowledged > 0; ++look) {
        if (control_->replyArriving(std::min(look, FtpControlChannel::WaitSliceMs))) return true;
        const std::size_t now = data_->unacknowledgedBytes();
        if (now < unacknowledged) idle.setRemainingTime(control_->timeoutMs());
        unacknowledged = now;
        if (unacknowledged > 0 && !keepWaiting(idle)) return false;
    }
    return true;
}

std::uint32_t FtpRemoteFile::goneError() const {
    return control_->closedError() == ErrInternetConnectionAborted ? ErrInternetConnectionAborted
                                                                   : ErrInternetOperationCancelled;
}

bool FtpRemoteFile::writeAndSend(const char *bytes, std::size_t length) {
    if (closed_ || failed_) return fail(ErrInternetOperationCancelled);
    if (!control_->isOpen()) return fail(goneError());
    pending_.append(bytes, length);
    if (pending_.size() >= PacketBytes) return flush();
    return true;
}

bool FtpRemoteFile::judge(const std::optional<FtpReply> &reply) {
    if (!reply) return false;
    if (reply->code / 100 == 2) return true;
    if (reply->code / 100 == 1) {
        // A second preliminary reply leaves the real verdict to answer the next command.
        control_->abandon(ErrInternetInvalidServerResponse);
        return false;
    }
    setLastError(ErrInternetExtendedError);
    return false;
}

bool FtpRemoteFile::close() {
    if (closed_) return !failed_;
    closed_ = true;
    if (!failed_ && !control_->isOpen()) fail(goneError());
    if (!failed_) flush() && drain();
    data_->shutdownSending();
    data_->close();
    if (verdictRead_ || !control_->isOpen()) {
        failed_ = true;
        return false;
    }
    // The server answers the end of the data with its verdict even after a failed write, and
    // that reply must be read or it would be taken for the answer to the next command.
    const std::uint32_t earlierError = lastError();
    const auto reply = control_->readReply(whileWaiting_);
    control_->fileOpen = false;
    if (!failed_) {
        failed_ = !judge(reply);
        return !failed_;
    }
    // The earlier failure stands; the server's own words say more about it when it has any.
    setLastError(reply && reply->code >= 400 ? ErrInternetExtendedError : earlierError);
    return false;
}

} // namespace inet
