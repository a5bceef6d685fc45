// The telephone exchange between the simulated modems: their pseudo-terminals, one inotify
// descriptor for all port opens and closes, and the loop that moves bytes and rings.
#pragma once

#include "tools/modempair/HayesModem.h"
#include "tools/modempair/PseudoTerminal.h"

#include <memory>
#include <vector>

namespace modempair {

class ModemExchange : public ModemLine {
public:
    ModemExchange();
    ~ModemExchange() override;

    HayesModem &add(const std::string &number, const ModemOptions &options);
    const std::string &portPath(size_t index) const { return lines_[index]->terminal.slavePath(); }

    // Runs until stop is set (by a signal).
    void run(const volatile bool &stop);

    HayesModem *findByDigits(const std::string &digits) override;
    void toPort(HayesModem &modem, const std::string &bytes) override;

private:
    struct Line {
        PseudoTerminal terminal;
        std::unique_ptr<HayesModem> modem;
        bool sevenDataBits = false;
        // What one turn of the loop saw of this port: its bytes, whether the program closed
        // it for the last time, and whether it opened it again after that.
        std::string bytes;
        bool hungUp = false;
        bool reopened = false;
        bool muted = false; // results to a session that is over go nowhere
    };
    bool portEvents();
    void takeTurn();
    void deliver(Line &line);
    int pollTimeoutMs();

    int inotify_ = -1;
    std::vector<std::unique_ptr<Line>> lines_;
};

} // namespace modempair
