#include "platform/shell/Termination.h"

#include "platform/basic/EndRequest.h"
#include "platform/ui/ModalLoops.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace shell {
namespace {

int signalPipe[2] = {-1, -1};

std::function<void()> &handlerSlot() {
    static std::function<void()> handler;
    return handler;
}

// Only async-signal-safe work here: one byte into the pipe; the GUI thread does the rest.
void onSignal(int) {
    // A wait that holds the GUI thread (a blocking network request) cannot see the pipe.
    basic::noteEndRequested();
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

void installOnce() {
    if (signalPipe[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto *notifier =
        new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(signalPipe[1], &byte, 1);
        // A box, a dialog or a wait of its own would hold the end until someone answers it.
        basic::announceEndRequested();
        ui::endModalLoops();
        if (handlerSlot()) handlerSlot()();
    });
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}

} // namespace

void onTerminationRequest(std::function<void()> handler) {
    handlerSlot() = std::move(handler);
    installOnce();
}

} // namespace shell
