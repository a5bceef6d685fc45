// A termination request during a capture without yield, which holds the program until it
// ends: the capture ends as a stop ends it, the movie is finished and readable, and a capture
// without yield asked for afterwards is refused rather than begun. In a test program of its own:
// once asked to end, the process stays on its way out.
#include "CaptureFixture.h"
#include "MediaProbe.h"
#include "platform/shell/Termination.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace capture;
using capture_fixture::ConnectedWindow;

namespace {

constexpr unsigned FramesPerSecond = 15;
constexpr unsigned LimitSeconds = 60;

// The capture holds the test's thread, so the request comes from another once the movie has
// a few frames (or, should none come, after a bound).
std::thread askToEndOnceRecording(const QString &movie) {
    return std::thread([part = (movie + QStringLiteral(".part")).toStdString()] {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            std::error_code error;
            const auto bytes = std::filesystem::file_size(part, error);
            if ((!error && bytes > 1'000'000) || std::chrono::steady_clock::now() > bound) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(::getpid(), SIGTERM);
    });
}

} // namespace

TEST(CaptureTermination, AnExclusiveCaptureEndsAsAStopAndItsMovieIsKept) {
    int requests = 0;
    shell::onTerminationRequest([&] { ++requests; });
    const auto restore = qScopeGuard([] { shell::onTerminationRequest([] {}); });
    testing_support::TempFolder folder;
    {
        ConnectedWindow window;
        const QString movie = folder.file("held.avi");
        ASSERT_EQ(window.sendText(WM_CAP_FILE_SET_CAPTURE_FILEA, movie), 1);
        window.setUp(FramesPerSecond, LimitSeconds, false);
        std::thread asker = askToEndOnceRecording(movie);
        const win::LRESULT started = window.send(WM_CAP_SEQUENCE);
        asker.join();
        ASSERT_EQ(started, 1);
        const CAPSTATUS status = window.status();
        EXPECT_EQ(status.fCapturingNow, 0);
        EXPECT_GT(status.dwCurrentVideoFrame, 0u);
        EXPECT_LT(status.dwCurrentVideoFrame, FramesPerSecond * LimitSeconds);
        EXPECT_TRUE(capLastError(window.handle()).isEmpty()); // as a stop, not a failure
        EXPECT_EQ(media_probe::videoStream(movie)["nb_frames"].toString().toUInt(),
                  status.dwCurrentVideoFrame);
        EXPECT_EQ(media_probe::decodeErrors(movie), QString());
        EXPECT_FALSE(QFileInfo::exists(movie + QStringLiteral(".part")));
        EXPECT_TRUE(testing_support::waitUntil([&] { return requests == 1; }));
    }
    {
        ConnectedWindow window;
        const QString movie = folder.file("later.avi");
        ASSERT_EQ(window.sendText(WM_CAP_FILE_SET_CAPTURE_FILEA, movie), 1);
        window.setUp(FramesPerSecond, LimitSeconds, false);
        EXPECT_EQ(window.send(WM_CAP_SEQUENCE), 0);
        EXPECT_EQ(window.status().fCapturingNow, 0);
        EXPECT_EQ(capLastError(window.handle()), QStringLiteral("The program is ending"));
        EXPECT_FALSE(QFileInfo::exists(movie));
    }
    EXPECT_EQ(requests, 1);
}
