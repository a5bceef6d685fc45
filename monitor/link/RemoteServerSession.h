// The answering side of a call, as bytes in and bytes out: the banner, the password check,
// the command loop and the block transfer of one archive file. The link window feeds it what
// the port received and the steady clock's time, writes what it sends, and hangs up when it
// says the call is over. Nothing here waits or touches a window.
#pragma once

#include "monitor/link/RemoteArchive.h"
#include "monitor/link/RemoteLinkProtocol.h"

#include <functional>
#include <memory>
#include <optional>

namespace remotelink {

struct ServerServices {
    std::function<void(const QByteArray &)> send;
    // The password a caller must give, read at each comparison; nothing when it cannot be
    // read. An empty or unreadable password lets nobody in.
    std::function<std::optional<QString>()> storedPassword;
    std::function<QByteArray()> timeText;
    std::function<QByteArray()> dateText;
    std::function<QByteArray()> versionText; // "Morvanel Nidora Build:148"
    std::function<QString()> archiveFolder;  // read at each DIR and GET
    std::function<void()> takeSnapshot;      // GETLIVE
    // A file goes out: the window shows it, read through the descriptor the transfer uses.
    std::function<void(const ArchiveFile &)> transferStarted;
};

class RemoteServerSession {
public:
    enum class State { Idle, Password, Command, Transfer, Ended };
    enum class EndReason { None, Bye, Silence, LoginFailed };

    explicit RemoteServerSession(ServerServices services);

    void start(bool askForPassword, SteadyClock::time_point now);
    void received(const QByteArray &bytes, SteadyClock::time_point now);
    // Ends the call when the caller has been silent too long.
    void poll(SteadyClock::time_point now);

    State state() const { return state_; }
    EndReason endReason() const { return endReason_; }
    bool ended() const { return state_ == State::Ended; }

private:
    void passwordByte(char byte, SteadyClock::time_point now);
    void commandByte(char byte, SteadyClock::time_point now);
    void transferByte(char byte, SteadyClock::time_point now);
    void command(const QByteArray &line);
    bool passwordMatches(const QByteArray &line) const;
    void sendListing();
    void startTransfer(const QByteArray &name);
    void endTransfer(SteadyClock::time_point now);
    void prompt(const char *text, SteadyClock::time_point now);
    void end(EndReason reason);
    void append(char byte);

    ServerServices services_;
    State state_ = State::Idle;
    EndReason endReason_ = EndReason::None;
    QByteArray line_;
    SteadyClock::time_point deadline_{};
    int failures_ = 0;
    std::unique_ptr<ArchiveFile> file_;
    qint64 nextBlock_ = 0;
};

} // namespace remotelink
