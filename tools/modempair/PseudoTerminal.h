// The port side of one simulated modem: a pseudo-terminal whose slave the program opens as
// its serial port. The slave is made raw once, through the master, so a port's close (which
// puts back the settings it found) leaves it raw. We hold the slave open ourselves so the
// master never sees a hang-up; whether the program has the port open is told by inotify's
// open and close events on the slave's path.
#pragma once

#include <string>

namespace modempair {

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    const std::string &slavePath() const { return slavePath_; }
    int masterDescriptor() const { return master_; }
    int watchDescriptor() const { return watch_; }
    bool portOpen() const { return openCount_ > 0; }

    void watchWith(int inotifyDescriptor);
    // Returns true when this event was the last close of the port.
    bool portEvent(unsigned mask);

    // Bytes the program wrote; empty when there are none.
    std::string readFromPort();
    // Bytes for the program; dropped while its port is closed.
    void writeToPort(const std::string &bytes);

private:
    int master_ = -1;
    int heldSlave_ = -1;
    int watch_ = -1;
    int openCount_ = 0;
    std::string slavePath_;
};

} // namespace modempair
