// modempair: simulated Hayes modems on pseudo-terminals for the modem-link tests.
//
//   modempair [options] NUMBER...
//
// Prints one line "NUMBER PATH" per modem (PATH is the port to open), then "READY", and runs
// until SIGTERM or SIGINT (or its parent ends). Options apply to every modem:
//   --dial-result TEXT   every dial gets TEXT (BUSY, "NO DIALTONE", "NO CARRIER", "NO ANSWER")
//                        or, for "silence", no answer at all
//   --cr-only            results framed CR text CR
//   --data-bits 7        every byte masked to 7 bits both ways
//   --ring-interval-ms N (6000)    --answer-timeout-ms N (50000, register S7)
#include "tools/modempair/ModemExchange.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <vector>

namespace {

volatile bool stopRequested = false;

void requestStop(int) {
    stopRequested = true;
}

int usage() {
    std::fprintf(stderr, "usage: modempair [--dial-result TEXT] [--cr-only] [--data-bits 7|8] "
                         "[--ring-interval-ms N] [--answer-timeout-ms N] NUMBER...\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    modempair::ModemOptions options;
    std::vector<std::string> numbers;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--dial-result" && hasValue)
            options.dialResult = argv[++i];
        else if (arg == "--cr-only")
            options.carriageReturnOnly = true;
        else if (arg == "--data-bits" && hasValue)
            options.sevenDataBits = std::string(argv[++i]) == "7";
        else if (arg == "--ring-interval-ms" && hasValue)
            options.ringInterval = std::chrono::milliseconds(std::stol(argv[++i]));
        else if (arg == "--answer-timeout-ms" && hasValue)
            options.answerTimeout = std::chrono::milliseconds(std::stol(argv[++i]));
        else if (!arg.empty() && arg[0] != '-')
            numbers.push_back(arg);
        else
            return usage();
    }
    if (numbers.empty()) return usage();

    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);
    std::signal(SIGPIPE, SIG_IGN);
    try {
        modempair::ModemExchange exchange;
        for (size_t i = 0; i < numbers.size(); ++i) {
            exchange.add(numbers[i], options);
            std::printf("%s %s\n", numbers[i].c_str(), exchange.portPath(i).c_str());
        }
        std::printf("READY\n");
        std::fflush(stdout);
        exchange.run(stopRequested);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "modempair: %s\n", error.what());
        return 1;
    }
    return 0;
}
