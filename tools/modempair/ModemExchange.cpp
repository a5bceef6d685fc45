#include "tools/modempair/ModemExchange.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <unistd.h>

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
        if (line->modem.get() != &modem) continue;
        std::string out = bytes;
        if (line->sevenDataBits)
            for (char &c : out)
                c = char(c & 0x7F);
        line->terminal.writeToPort(out);
    }
}

void ModemExchange::portEvents() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(inotify_, buffer, sizeof buffer);
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            for (const auto &line : lines_)
                if (line->terminal.watchDescriptor() == event->wd &&
                    line->terminal.portEvent(event->mask))
                    line->modem->portClosed();
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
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
        // Opens and closes first, so bytes written just before a close still count as the
        // call's and a hang-up is seen before the next call's bytes.
        portEvents();
        for (size_t i = 0; i < lines_.size(); ++i) {
            if (!(watched[i + 1].revents & POLLIN)) continue;
            const std::string bytes = lines_[i]->terminal.readFromPort();
            if (!bytes.empty()) lines_[i]->modem->fromPort(bytes, Clock::now());
        }
    }
}

} // namespace modempair
