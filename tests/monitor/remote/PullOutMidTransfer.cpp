/*
 * Polls the link window every 5 ms and runs the given action once, when the transfer display is
 * first visible; a separate one-shot timer ends a fetch that hangs.
 */
#include "tests/monitor/remote/PullOutMidTransfer.h"

#include <gtest/gtest.h>
#include <utility>

namespace remotetest {

PullOutMidTransfer::PullOutMidTransfer(monitor::Remote &remote, const std::string &pulled,
                                       std::function<void()> pullOut)
    : pullOut_(std::move(pullOut)) {
    QObject::connect(&pull_, &QTimer::timeout, [this, &remote] {
        if (!remote.FileTransfer->isVisible()) return;
        // Stopped before the action runs, so that events handled inside it cannot trigger it a
        // second time.
        pull_.stop();
        pullOut_();
    });
    pull_.start(5);
    userGivesUp_.setSingleShot(true);
    QObject::connect(&userGivesUp_, &QTimer::timeout, [&remote, pulled] {
        ADD_FAILURE() << "the fetch went on without its " << pulled;
        remote.hide();
    });
    userGivesUp_.start(20000);
}

} // namespace remotetest
