#include "platform/inet/FtpRemoteFile.h"

#include "platform/inet/FtpControlChannel.h"
#include "platform/inet/InternetError.h"
#include "platform/inet/SocketChannel.h"

namespace inet {

FtpRemoteFile::FtpRemoteFile(std::shared_ptr<FtpControlChannel> control,
                             std::unique_ptr<SocketChannel> data)
    : control_(std::move(control))
    , data_(std::move(data)) {
    pending_.reserve(PacketBytes);
}

FtpRemoteFile::~FtpRemoteFile() {
    close();
}

bool FtpRemoteFile::fail(std::uint32_t error) {
    setLastError(error);
    failed_ = true;
    data_->close();
    pending_.clear();
    return false;
}

bool FtpRemoteFile::flush() {
    if (pending_.empty()) return true;
    const std::uint32_t error =
        data_->sendAll(pending_.data(), pending_.size(), FtpControlChannel::TimeoutMs);
    if (error != ErrNone) return fail(error);
    pending_.clear();
    return true;
}

bool FtpRemoteFile::write(const char *bytes, std::size_t length) {
    if (closed_ || failed_ || !control_->isOpen()) return fail(ErrInternetOperationCancelled);
    pending_.append(bytes, length);
    if (pending_.size() >= PacketBytes) return flush();
    return true;
}

bool FtpRemoteFile::close() {
    if (closed_) return !failed_;
    closed_ = true;
    if (!failed_ && !control_->isOpen()) fail(ErrInternetOperationCancelled);
    if (!failed_) flush();
    data_->shutdownSending();
    data_->close();
    if (!control_->isOpen()) return false;
    // The server answers the end of the data with its verdict even after a failed write, and
    // that reply must be read or it would be taken for the answer to the next command.
    const auto reply = control_->readReply();
    control_->fileOpen = false;
    if (failed_) return false;
    if (!reply) {
        failed_ = true;
        return false;
    }
    if (reply->code / 100 != 2) {
        setLastError(ErrInternetExtendedError);
        failed_ = true;
        return false;
    }
    return true;
}

} // namespace inet
