/*
 * Opens a raw pseudo-terminal pair and moves bytes through its non-blocking master. The inotify
 * events handed to portEvent keep a count of opens, and that count decides whether writeToPort
 * sends or discards. Call watchWith first, as the count starts at zero and only events move it.
 * The constructor opens its own slave before a watch can exist, so that open is not counted.
 */
#include "tools/modempair/PseudoTerminal.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

namespace modempair {

namespace {

// The number in the message is errno, so call this directly after the call that failed.
[[noreturn]] void fail(const char *what) {
    throw std::runtime_error(std::string(what) + ": " + std::to_string(errno));
}

} // namespace

PseudoTerminal::PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0) fail("posix_openpt");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) fail("unlockpt");
    const char *name = ptsname(master_);
    if (!name) fail("ptsname");
    slavePath_ = name;
    termios raw{};
    if (tcgetattr(master_, &raw) != 0) fail("tcgetattr");
    cfmakeraw(&raw);
    cfsetspeed(&raw, B57600);
    if (tcsetattr(master_, TCSANOW, &raw) != 0) fail("tcsetattr");
    heldSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (heldSlave_ < 0) fail("open slave");
}

PseudoTerminal::~PseudoTerminal() {
    if (heldSlave_ >= 0) ::close(heldSlave_);
    if (master_ >= 0) ::close(master_);
}

void PseudoTerminal::watchWith(int inotifyDescriptor) {
    watch_ = inotify_add_watch(inotifyDescriptor, slavePath_.c_str(),
                               IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE);
    if (watch_ < 0) fail("inotify_add_watch");
}

// Two opens raise the count to 2; the first close leaves 1 and returns false, the second leaves 0
// and returns true.
bool PseudoTerminal::portEvent(unsigned mask) {
    if (mask & IN_OPEN) ++openCount_;
    if (mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) {
        // A close without a counted open is ignored, which keeps the count from going below zero.
        if (openCount_ == 0) return false;
        // The held slave keeps unread input alive between sessions, so without this flush the next
        // program to open the port would read it.
        if (--openCount_ == 0) {
            // What the modem said to a port nobody read is gone with the call.
            tcflush(heldSlave_, TCIFLUSH);
            return true;
        }
    }
    return false;
}

std::string PseudoTerminal::readFromPort() {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        // On the non-blocking master an empty queue ends the loop with an error instead of
        // waiting.
        if (n <= 0) break;
        bytes.append(buffer, size_t(n));
    }
    return bytes;
}

void PseudoTerminal::writeToPort(const std::string &bytes) {
    if (!portOpen()) return;
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += size_t(n);
        } else if (n < 0 && errno == EAGAIN) {
            usleep(1000); // the program is slow to read: wait for room rather than drop data
        } else {
            return;
        }
    }
}

} // namespace modempair
