// A real studio for each test: a program folder and settings store of its own, the capture
// drivers the test names (test cards), and the main window loaded, which connects the first
// driver in VideoScreen. The window is unloaded after the test.
#pragma once

#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

namespace studio {
class Master;
}

class StudioFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The drivers for the next load, as MORVANEL_CAPTURE_DRIVERS names them.
    static void useDrivers(const QByteArray &drivers);
    studio::Master &loadStudio(const QByteArray &drivers = "testcard");

    testing_support::TempFolder folder;
};

// ffprobe's count of the video frames in a movie and its picture size; frames -1 when the
// file cannot be read.
struct ProbedMovie {
    int frames = -1;
    int width = 0;
    int height = 0;
};
ProbedMovie probeMovie(const QString &path);
