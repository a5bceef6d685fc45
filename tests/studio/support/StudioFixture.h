// A real studio for each test: a program folder and settings store of its own, the shared
// state as a new start of the program makes it, the capture drivers the test names (test
// cards), and the main window loaded, which connects the first driver in VideoScreen. The
// window is unloaded after the test.
#pragma once

#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace studio {
class Master;
}

class StudioFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Fresh shared state, as a new start of the program with this command line makes it.
    void freshStart(const QString &commandLine = QString());
    // The drivers for the next load, as MORVANEL_CAPTURE_DRIVERS names them.
    static void useDrivers(const QByteArray &drivers);
    studio::Master &loadStudio(const QByteArray &drivers = "testcard");
    // Waits for VideoScreen to connect a driver; false when none is connected in ten seconds.
    static bool driverConnected();

    testing_support::TempFolder folder;
};

// Runs whileShown inside the modal full-screen view once a command the caller then gives has
// opened it (the commands let pending events run before the view exists, so the view is waited
// for by polling). The poll goes with the returned timer, and stops once it ran.
std::unique_ptr<QTimer> whenFullScreenShows(std::function<void()> whileShown);

// ffprobe's count of the video frames in a movie and its picture size; frames -1 when the
// file cannot be read.
struct ProbedMovie {
    int frames = -1;
    int width = 0;
    int height = 0;
};
ProbedMovie probeMovie(const QString &path);
