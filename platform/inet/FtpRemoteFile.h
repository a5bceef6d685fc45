// A file being written on an FTP server, the stand-in for a WinINet file handle opened for
// writing. Callers write in whatever blocks suit them; the bytes are gathered and sent in
// large packets, so small blocks cost no throughput. close() completes the upload and says
// whether the server confirmed it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace inet {

class FtpControlChannel;
class SocketChannel;

class FtpRemoteFile {
public:
    static constexpr std::size_t PacketBytes = 64 * 1024;

    FtpRemoteFile(std::shared_ptr<FtpControlChannel> control, std::unique_ptr<SocketChannel> data);
    ~FtpRemoteFile();
    FtpRemoteFile(const FtpRemoteFile &) = delete;
    FtpRemoteFile &operator=(const FtpRemoteFile &) = delete;

    // False when the connection is gone or the server stopped taking data (lastError()).
    bool write(const char *bytes, std::size_t length);
    // Sends what is left, ends the data connection and waits for the server's verdict; false
    // when the file did not arrive whole. A second close does nothing and returns the first
    // result.
    bool close();

private:
    bool flush();
    bool fail(std::uint32_t error);

    std::shared_ptr<FtpControlChannel> control_;
    std::unique_ptr<SocketChannel> data_;
    std::string pending_;
    bool closed_ = false;
    bool failed_ = false;
};

} // namespace inet
