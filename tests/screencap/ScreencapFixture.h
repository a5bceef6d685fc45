// The screen capture utility in the test process: a private Xvfb painted with four known
// quadrants as its desktop, the recorder's state and the setup window fresh for every test,
// dialogs answered through the dialog seam.
#pragma once

#include "tests/platform/screen/XvfbDisplay.h"
#include "tests/screencap/ScreenPattern.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>
#include <memory>

class ScreencapFixture : public ::testing::Test {
protected:
    // The desktop every test of the suite starts with.
    static constexpr int Width = 320;
    static constexpr int Height = 200;

    void SetUp() override;
    void TearDown() override;

    // Starts (or restarts) the desktop at that size and depth, painted with the quadrants.
    void useDesktop(int width, int height, int depth = 24);
    // Idle recorder state as Main leaves it, the setup window loaded.
    void loadProgram();
    // Whether the picture shows the four quadrants of a width x height desktop, scaled.
    static bool showsQuadrants(const QImage &picture, int depth = 24);
    // The text of the last box shown, "" when none.
    static QString lastBoxText();

    std::unique_ptr<XvfbDisplay> desktop;
    std::unique_ptr<DisplaySetting> display;
    testing_support::TempFolder folder;
};
