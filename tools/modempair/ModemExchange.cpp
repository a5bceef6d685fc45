#include "tools/modempair/ModemExchange.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <poll.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <unistd.h>
#include <utility>

namespace modempair {

ModemExchange::ModemExchange() {
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) throw std::runtime_error("inotify_init1");
}

ModemExchange::~ModemExchange() {
    lines_.clear();
    ::close(inotify_);
}

HayesModem &ModemExchange::add(const std::string &number, const ModemOptions &options) {
    auto line = std::make_unique<Line>();
    line->terminal.watchWith(inotify_);
    line->modem = std::make_unique<HayesModem>(number, options, *this);
    line->sevenDataBits = options.sevenDataBits;
    lines_.push_back(std::move(line));
    return *lines_.back()->modem;
}

HayesModem *ModemExchange::findByDigits(const std::string &digits) {
    if (digits.empty()) return nullptr;
    for (const auto &line : lines_)
        if (line->modem->digits() == digits) return line->modem.get();
    return nullptr;
}

void ModemExchange::toPort(HayesModem &modem, const std::string &bytes) {
    for (const auto &line : lines_) {
        if (line->modem.get() != &modem || line->muted) continue;
        std::string out = bytes;
        if (line->sevenDataBits)
            for (char &c : out)
                c = char(c & 0x7F);
        line->terminal.writeToPort(out);
    }
}

// Returns whether any open or close was read.
bool ModemExchange::portEvents() {
    alignas(inotify_event) char buffer[4096];
    bool any = false;
    for (;;) {
        const ssize_t n = ::read(inotify_, buffer, sizeof buffer);
        if (n <= 0) return any;
        any = true;
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            for (const auto &line : lines_) {
                if (line->terminal.watchDescriptor() != event->wd) continue;
                if (line->terminal.portEvent(event->mask)) {
                    line->hungUp = true;
                    line->reopened = false;
                } else if ((event->mask & IN_OPEN) && line->hungUp) {
                    line->reopened = true;
                }
            }
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

namespace {

// Where the first command of a reopened port begins among bytes that may also hold what the
// closed session wrote last: a program's first words to a modem it has just opened are a
// command, and a line of call data that happens to start with "AT" is rarer than that.
size_t firstCommandAt(const std::string &bytes) {
    for (size_t at = 0; at + 1 < bytes.size(); ++at) {
        const bool lineStart = at == 0 || bytes[at - 1] == '\r' || bytes[at - 1] == '\n';
        if (lineStart && std::toupper(static_cast<unsigned char>(bytes[at])) == 'A' &&
            std::toupper(static_cast<unsigned char>(bytes[at + 1])) == 'T')
            return at;
    }
    return bytes.size();
}

} // namespace

// The bytes and the opens and closes of a port come by two ways that keep no order between
// them. Bytes are read after the events, and read again whenever more events came meanwhile,
// so every byte written before a close is in hand when the close is; a reopen's own bytes are
// told from them by where its first command begins.
void ModemExchange::takeTurn() {
    portEvents();
    do {
        for (const auto &line : lines_)
            line->bytes += line->terminal.readFromPort();
    } while (portEvents());
    for (const auto &line : lines_)
        deliver(*line);
}

void ModemExchange::deliver(Line &line) {
    std::string bytes;
    bytes.swap(line.bytes);
    const bool hungUp = std::exchange(line.hungUp, false);
    const bool reopened = std::exchange(line.reopened, false);
    const auto now = Clock::now();
    if (!hungUp) {
        if (!bytes.empty()) line.modem->fromPort(bytes, now);
        return;
    }
    const size_t split = reopened ? firstCommandAt(bytes) : bytes.size();
    if (split > 0) {
        line.muted = true;
        line.modem->fromPort(bytes.substr(0, split), now);
        line.muted = false;
    }
    line.modem->portClosed();
    if (split < bytes.size()) line.modem->fromPort(bytes.substr(split), now);
}

int ModemExchange::pollTimeoutMs() {
    const auto now = Clock::now();
    std::optional<Clock::time_point> next;
    for (const auto &line : lines_) {
        const auto wanted = line->modem->tick(now);
        if (wanted && (!next || *wanted < *next)) next = wanted;
    }
    if (!next) return 1000;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*next - now).count();
    return int(std::clamp<long long>(wait + 1, 0, 1000));
}

void ModemExchange::run(const volatile bool &stop) {
    while (!stop) {
        std::vector<pollfd> watched{{inotify_, POLLIN, 0}};
        for (const auto &line : lines_)
            watched.push_back({line->terminal.masterDescriptor(), POLLIN, 0});
        if (::poll(watched.data(), watched.size(), pollTimeoutMs()) < 0 && errno != EINTR) return;
        takeTurn();
    }
}

} // namespace modempair
