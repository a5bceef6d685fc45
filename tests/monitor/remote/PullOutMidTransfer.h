// Modems pulled out in the middle of a file the link window fetches: what pulls them out runs
// once the window's transfer is under way. A port left open on a device that is gone would keep
// the fetch waiting: should it go on 20 s later, the user closes the window, and the test fails
// saying so.
#pragma once

#include "monitor/remote/Remote.h"

#include <QTimer>
#include <functional>
#include <string>

namespace remotetest {

class PullOutMidTransfer {
public:
    // pulled names what goes, for the failure: "modem", "device".
    PullOutMidTransfer(monitor::Remote &remote, const std::string &pulled,
                       std::function<void()> pullOut);

    // The transfer has not started yet, and nothing has been pulled out.
    bool waiting() const { return pull_.isActive(); }

private:
    std::function<void()> pullOut_;
    QTimer pull_;
    QTimer userGivesUp_;
};

} // namespace remotetest
