// One simulated Hayes modem: its command state, the AT commands the programs send (dial,
// answer, anything else acknowledged), its result lines, and the transparent line once a call
// is up. It knows nothing of terminals: the exchange feeds it bytes and port events and
// carries what it says to its port or to the far modem.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace modempair {

using Clock = std::chrono::steady_clock;

struct ModemOptions {
    // What a dial of this modem's caller gets instead of a call: "" for a real call, "BUSY",
    // "NO DIALTONE", "NO CARRIER", "NO ANSWER", or "silence" for nothing at all.
    std::string dialResult;
    bool carriageReturnOnly = false; // results framed CR text CR, no line feeds
    bool sevenDataBits = false;      // every byte masked to 7 bits, both ways
    std::chrono::milliseconds ringInterval{6000};
    std::chrono::milliseconds answerTimeout{50000}; // register S7
};

class HayesModem;

// What a modem asks of the exchange that holds all modems.
class ModemLine {
public:
    virtual ~ModemLine() = default;
    virtual HayesModem *findByDigits(const std::string &digits) = 0;
    virtual void toPort(HayesModem &modem, const std::string &bytes) = 0;
};

class HayesModem {
public:
    enum class State { Command, Dialling, Ringing, Connected };

    HayesModem(std::string number, ModemOptions options, ModemLine &line);

    const std::string &number() const { return number_; }
    std::string digits() const;
    State state() const { return state_; }

    // Bytes the program wrote to its port.
    void fromPort(const std::string &bytes, Clock::time_point now);
    // The program closed the port for the last time: a call it dialled or took is over.
    void portClosed();
    // Rings and answer timeouts; returns when it next wants to be asked.
    std::optional<Clock::time_point> tick(Clock::time_point now);

private:
    void commandByte(char byte, Clock::time_point now);
    void command(const std::string &line, Clock::time_point now);
    void dial(const std::string &dialled, Clock::time_point now);
    void stopRinging();
    void answer();
    void result(const std::string &text);
    void ring(Clock::time_point now);
    void endCall(bool tellFarSide);
    void reset();

    std::string number_;
    ModemOptions options_;
    ModemLine &line_;
    State state_ = State::Command;
    std::string commandLine_;
    bool afterCarriageReturn_ = false;
    HayesModem *peer_ = nullptr;
    Clock::time_point nextRing_{};
    Clock::time_point giveUpAt_{};
    bool silentDial_ = false;
};

} // namespace modempair
