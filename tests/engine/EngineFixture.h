// What the engine's tests share: every event of a control as a line of text in the order
// raised, the settings menu's visibility as a row of 0 and 1, and the device lists set for
// the length of a test (capture drivers, simulated boards, no X display unless a test
// starts one).
#pragma once

#include "engine/MorvanelVideoEngine.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/ui/MenuArray.h"
#include "platform/ui/Timer.h"
#include "tests/platform/capture/DriverSetting.h"
#include "tests/platform/framegrabber/BoardSetting.h"
#include "tests/platform/screen/XvfbDisplay.h"

#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

class EngineEventLog {
public:
    // MotionImageChanged lines only when asked for: the detector ticks on its own timer.
    enum class Motion { Left, Logged };
    explicit EngineEventLog(MorvanelVideoEngine &engine, Motion motion = Motion::Left);
    QStringList lines;
    void clear() { lines.clear(); }

private:
    QObject context_; // the log's connections end with it
};

// "1111111111111": whether each of the thirteen settings menu items is visible.
QString menuState(const MorvanelVideoEngine &engine);

// A control sized like a host's, shown offscreen, with its motion timer off unless a test
// turns it on, on one test-card driver, the given boards and no X display.
class EngineTest : public ::testing::Test {
protected:
    explicit EngineTest(const char *boards = "1");
    void SetUp() override;
    void TearDown() override;

    DriverSetting drivers_{"testcard"};
    BoardSetting boards_;
    DisplaySetting display_{QString{}};
    std::unique_ptr<MorvanelVideoEngine> engine_;
};
