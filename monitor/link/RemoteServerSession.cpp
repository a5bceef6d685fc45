/*
 * Runs the answering end of a call as a state machine driven by received bytes and by the clock.
 * The owner calls start first, since bytes that come before it are dropped. Each byte goes to the
 * handler of the current state, which gathers a line up to the carriage return and then acts on
 * it. A GET that finds its file leads from Command to Transfer, and endTransfer leads back.
 * Silence, BYE at the command prompt or too many wrong passwords lead to Ended, where further
 * bytes are ignored.
 */
#include "monitor/link/RemoteServerSession.h"

namespace remotelink {

namespace {

// A caller cannot make the server hold more than this of one line.
constexpr qsizetype LongestLine = 4096;

// The text must already be in capitals. A command matches by its beginning, so "VERSION" counts as
// VER.
bool startsWith(const QByteArray &upper, const char *word) {
    return upper.startsWith(word);
}

} // namespace

RemoteServerSession::RemoteServerSession(ServerServices services)
    : services_(std::move(services)) {}

void RemoteServerSession::start(bool askForPassword, SteadyClock::time_point now) {
    services_.send(serverLine(Banner));
    failures_ = 0;
    if (askForPassword) {
        state_ = State::Password;
        prompt(PasswordPrompt, now);
    } else {
        state_ = State::Command;
        prompt(CommandPrompt, now);
    }
}

void RemoteServerSession::received(const QByteArray &bytes, SteadyClock::time_point now) {
    for (const char byte : bytes) {
        // The state is looked up afresh for each byte, so one delivery may hold the password line
        // and the command after it.
        switch (state_) {
        case State::Password:
            passwordByte(byte, now);
            break;
        case State::Command:
            commandByte(byte, now);
            break;
        case State::Transfer:
            transferByte(byte, now);
            break;
        case State::Idle:
        case State::Ended:
            return;
        }
    }
}

// Idle is left out because its deadline is still the clock's zero point. Bytes without a carriage
// return do not move the deadline, so an unfinished line cannot hold the call open.
void RemoteServerSession::poll(SteadyClock::time_point now) {
    // A caller that went away between blocks ends the call like one silent at the prompt.
    if ((state_ == State::Password || state_ == State::Command || state_ == State::Transfer) &&
        now >= deadline_)
        end(EndReason::Silence);
}

void RemoteServerSession::append(char byte) {
    if (line_.size() < LongestLine) line_ += byte;
}

void RemoteServerSession::prompt(const char *text, SteadyClock::time_point now) {
    line_.clear();
    deadline_ = now + IdleLimit;
    services_.send(serverLine(text));
}

void RemoteServerSession::passwordByte(char byte, SteadyClock::time_point now) {
    if (byte == '\n') return line_.clear();
    if (byte != '\r') return append(byte);
    deadline_ = now + IdleLimit;
    if (passwordMatches(line_)) {
        state_ = State::Command;
        return prompt(CommandPrompt, now);
    }
    // An empty line brings the prompt again without counting as a failure; the third wrong
    // non-empty line ends the call.
    if (!line_.isEmpty() && ++failures_ >= PasswordAttempts) return end(EndReason::LoginFailed);
    prompt(PasswordPrompt, now);
}

bool RemoteServerSession::passwordMatches(const QByteArray &line) const {
    const std::optional<QString> stored = services_.storedPassword();
    // Without this an empty line would match an empty stored password.
    if (!stored || stored->isEmpty()) return false;
    return fromLineText(line).compare(*stored, Qt::CaseInsensitive) == 0;
}

void RemoteServerSession::commandByte(char byte, SteadyClock::time_point now) {
    if (byte != '\r') return append(byte);
    deadline_ = now + IdleLimit;
    const QByteArray line = line_;
    line_.clear();
    command(line);
    // BYE has ended the call by now, and a GET that succeeded prompts only when its transfer is
    // over.
    if (state_ == State::Command) prompt(CommandPrompt, now);
}

void RemoteServerSession::command(const QByteArray &line) {
    const QByteArray upper = line.toUpper();
    if (startsWith(upper, "TIME")) return services_.send(serverLine(services_.timeText()));
    if (startsWith(upper, "DATE")) return services_.send(serverLine(services_.dateText()));
    if (startsWith(upper, "VER")) return services_.send(serverLine(services_.versionText()));
    if (startsWith(upper, "BYE")) {
        services_.send(QByteArrayLiteral("\r\nBYE\r"));
        return end(EndReason::Bye);
    }
    if (startsWith(upper, "DIR")) return sendListing();
    if (startsWith(upper, "GETLIVE")) return services_.takeSnapshot();
    // The blank keeps this apart from GETLIVE. The name is cut from the line as it was typed, so
    // its case survives.
    if (startsWith(upper, "GET ")) return startTransfer(line.mid(4));
    services_.send(serverLine(InvalidCommand + line));
}

void RemoteServerSession::sendListing() {
    const QList<QByteArray> names = RemoteArchive(services_.archiveFolder()).listing();
    // With one name, a.jpg, the reply is CR LF a.jpg CR -END OF DIR- CR: every entry ends in a
    // carriage return, which is what the calling side splits the list on.
    QByteArray listing = names.isEmpty() ? QByteArrayLiteral("\n\r") : QByteArrayLiteral("\r");
    for (const QByteArray &name : names)
        listing += '\n' + name + '\r';
    services_.send(listing + EndOfDir + '\r');
}

void RemoteServerSession::startTransfer(const QByteArray &name) {
    file_ = RemoteArchive(services_.archiveFolder()).open(name);
    // The state is still Command here, so commandByte follows the refusal with a new prompt.
    if (!file_) return services_.send(serverLine(InvalidFilename));
    if (services_.transferStarted) services_.transferStarted(*file_);
    // A file of 2500 bytes is announced as 2500, then 3, then the request to ask for the first
    // block.
    services_.send(serverLine(QByteArray::number(file_->size())) +
                   serverLine(QByteArray::number(file_->blocks())) + serverLine(SendBlock));
    nextBlock_ = 1;
    state_ = State::Transfer;
}

void RemoteServerSession::transferByte(char byte, SteadyClock::time_point now) {
    if (byte != '\r') return append(byte);
    deadline_ = now + IdleLimit;
    const QByteArray upper = line_.toUpper();
    line_.clear();
    // BYE during a transfer ends only the transfer: the call goes on at the command prompt.
    if (startsWith(upper, "BYE")) {
        services_.send(QByteArrayLiteral("\r\nBYE\r") + serverLine("EOF"));
    } else if (upper == "ABORT") {
        services_.send(serverLine("ABORTED"));
    } else if (startsWith(upper, "YES")) {
        services_.send(file_->block(nextBlock_));
        // With 3 blocks, the first two YES lines lead to another SENDBLOCK; the third raises the
        // number to 4, and EOF follows.
        if (++nextBlock_ <= file_->blocks()) return services_.send(serverLine(SendBlock));
        services_.send(serverLine("EOF"));
    }
    // A line that is none of the three words also lands here, and gives up the transfer with
    // nothing but the prompt.
    endTransfer(now);
}

void RemoteServerSession::endTransfer(SteadyClock::time_point now) {
    file_.reset();
    state_ = State::Command;
    prompt(CommandPrompt, now);
}

// Sends nothing and does not hang up; the owner learns of the end from ended().
void RemoteServerSession::end(EndReason reason) {
    file_.reset();
    line_.clear();
    state_ = State::Ended;
    endReason_ = reason;
}

} // namespace remotelink
