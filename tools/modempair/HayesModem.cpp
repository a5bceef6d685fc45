/*
 * Turns the bytes of a program's port into commands or call data, and moves both modems of a call
 * through their states. Outside a call, bytes gather until a carriage return and the line is then
 * acted on by its first letters; during a call they go to the far port. The two modems point at
 * each other through peer_, and whichever acts changes both, so the links must be set and cleared
 * in pairs. Nothing here runs on a timer: rings and timeouts happen only when tick is called.
 */
#include "tools/modempair/HayesModem.h"

#include <algorithm>
#include <cctype>

namespace modempair {

namespace {

// The unsigned char parameter matters, as toupper is undefined for negative values, which bytes
// above 127 can be.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// Lets numbers match however they are punctuated: "555-01 23" and "5550123" both become "5550123".
std::string digitsOf(const std::string &text) {
    std::string digits;
    for (const char c : text)
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    return digits;
}

} // namespace

HayesModem::HayesModem(std::string number, ModemOptions options, ModemLine &line)
    : number_(std::move(number))
    , options_(std::move(options))
    , line_(line) {}

std::string HayesModem::digits() const {
    return digitsOf(number_);
}

void HayesModem::fromPort(const std::string &bytes, Clock::time_point now) {
    for (char byte : bytes) {
        if (options_.sevenDataBits) byte = char(byte & 0x7F);
        // Tested for each byte, because a command earlier in the same chunk may have connected the
        // call and made the rest data.
        if (state_ == State::Connected && peer_) {
            // The line feed that ended the command which brought the call up is not data.
            if (afterCarriageReturn_ && byte == '\n') {
                afterCarriageReturn_ = false;
                continue;
            }
            afterCarriageReturn_ = false;
            line_.toPort(*peer_, std::string(1, byte));
        } else {
            commandByte(byte, now);
        }
    }
}

void HayesModem::commandByte(char byte, Clock::time_point now) {
    if (byte == '\n' && afterCarriageReturn_) {
        afterCarriageReturn_ = false;
        return;
    }
    afterCarriageReturn_ = false;
    if (byte != '\r') {
        if (byte != '\n') commandLine_ += byte;
        return;
    }
    afterCarriageReturn_ = true;
    std::string line;
    line.swap(commandLine_);
    command(line, now);
}

void HayesModem::command(const std::string &line, Clock::time_point now) {
    const std::string text = upper(line);
    if (text.rfind("AT", 0) != 0) return; // not a command: no result
    const std::string body = text.substr(2);
    if (body.rfind("D", 0) == 0) {
        if (state_ == State::Connected) return result("ERROR");
        return dial(body.substr(1), now);
    }
    if (body.rfind("A", 0) == 0) return answer();
    // Hanging up while dialling or ringing also releases the far modem; with no call at all the
    // command is just acknowledged.
    if (body.rfind("H", 0) == 0 && state_ != State::Command) endCall(true);
    result("OK");
}

void HayesModem::dial(const std::string &dialled, Clock::time_point now) {
    if (state_ == State::Ringing) stopRinging();
    std::string rest = dialled;
    if (!rest.empty() && (rest.front() == 'T' || rest.front() == 'P')) rest.erase(0, 1);
    if (!options_.dialResult.empty()) {
        if (options_.dialResult != "silence") result(options_.dialResult);
        return;
    }
    HayesModem *callee = line_.findByDigits(digitsOf(rest));
    if (callee && callee != this && callee->state_ != State::Command) return result("BUSY");
    // Set before the callee is looked at, so a number nobody has still keeps the caller waiting
    // until tick reports NO CARRIER.
    state_ = State::Dialling;
    giveUpAt_ = now + options_.answerTimeout;
    if (!callee || callee == this) return; // rings nowhere; S7 ends it
    peer_ = callee;
    callee->peer_ = this;
    callee->state_ = State::Ringing;
    callee->ring(now);
}

// Going off the hook to dial ends the ringing: the caller hears no more of this modem and gives
// up in its own time, which no longer touches the call this modem makes.
void HayesModem::stopRinging() {
    if (peer_) peer_->peer_ = nullptr;
    reset();
}

void HayesModem::answer() {
    if (state_ != State::Ringing || !peer_) return result("NO CARRIER");
    HayesModem *caller = peer_;
    // Both sides are connected before either program is told, so data sent in reply to CONNECT
    // finds the call up.
    state_ = State::Connected;
    caller->state_ = State::Connected;
    result("CONNECT 57600");
    caller->result("CONNECT 57600");
}

void HayesModem::ring(Clock::time_point now) {
    result("RING");
    nextRing_ = now + options_.ringInterval;
}

void HayesModem::result(const std::string &text) {
    // RING goes out as CR LF RING CR LF, or as CR RING CR.
    const char *frame = options_.carriageReturnOnly ? "\r" : "\r\n";
    line_.toPort(*this, frame + text + frame);
}

std::optional<Clock::time_point> HayesModem::tick(Clock::time_point now) {
    if (state_ == State::Dialling) {
        if (now >= giveUpAt_) {
            // The false keeps the callee quiet: it just stops ringing, and only the caller gets a
            // result.
            endCall(false);
            result("NO CARRIER");
            return std::nullopt;
        }
        return giveUpAt_;
    }
    if (state_ == State::Ringing) {
        // The next ring counts from now, so a late call rings once and does not catch up on missed
        // rings.
        if (now >= nextRing_) ring(now);
        return nextRing_;
    }
    return std::nullopt;
}

void HayesModem::portClosed() {
    commandLine_.clear();
    afterCarriageReturn_ = false;
    // A modem that only rings has not taken the line: the caller's rings go on, and a program
    // that opens its port again meanwhile can still answer.
    if (state_ != State::Command && state_ != State::Ringing) endCall(true);
}

void HayesModem::endCall(bool tellFarSide) {
    // The peer and both states are read first because reset wipes them. A far modem that was only
    // ringing gets no message.
    HayesModem *far = peer_;
    const bool wasConnected = state_ == State::Connected;
    reset();
    if (!far) return;
    const bool farWasConnected = far->state_ == State::Connected;
    const bool farWasDialling = far->state_ == State::Dialling;
    far->reset();
    if (tellFarSide && (farWasConnected || farWasDialling || wasConnected))
        far->result("NO CARRIER");
}

// Clears this side only, so callers must deal with the peer's link themselves. A half-typed
// command line is kept.
void HayesModem::reset() {
    state_ = State::Command;
    peer_ = nullptr;
}

} // namespace modempair
