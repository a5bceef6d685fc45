// ConnectDriver and DisconnectDriver for every kind of device: the events in the order a
// host sees them, the settings menu after each, the board's signal check and settings.
#include "engine/IDSFALCON.h"
#include "platform/capture/CaptureWindow.h"
#include "platform/settings/SettingsStore.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TestSupport.h"

using namespace framegrabber;

namespace {

// Menu states: 0-2 dialogs, 3 separator, 4 overlay, 5 preview, 6 separator, 7 rate,
// 8 separator, 9 disconnect, 10 re-connect, 11 separator, 12 host item.
const QString AtCreation = "1111111111111";
// Read by position, rate, re-connect and the host item are 1 and disconnect is 0. In the connected
// states disconnect is 1 and re-connect is 0.
const QString Disconnected = "0000000110111";
const QString VfwConnected = "1111011111011"; // the test card has no overlay
// A board keeps the three dialogs at 1, while overlay, preview and rate are 0 along with
// separators 3 and 6.
const QString BoardConnected = "1110000011011";
const QString ScreenConnected = "0000011111011";

class EngineConnection : public EngineTest {
protected:
    EngineConnection()
        : EngineTest("1,2:noinfo") {}
};

TEST_F(EngineConnection, EventsAndMenuForEachKind) {
    EXPECT_EQ(menuState(*engine_), AtCreation);
    struct Row {
        const char *system;
        const char *id;
        QStringList events;
        QString menu;
        bool connected;
    };
    // ConnectDriver begins by disconnecting, so DeviceDisconnected comes first even with nothing
    // connected. The kind is matched without regard to case, but the event repeats the text as
    // given: vfw and 0 make vfw0. A missing capture driver adds a second DeviceDisconnected after
    // ConnectionFailed, an unknown kind does not, WDM gives two without an error, and an empty
    // kind only disconnects.
    const Row rows[] = {
        {"vfw", "0", {"DeviceDisconnected", "DeviceConnected vfw0"}, VfwConnected, true},
        {"VFW",
         "000003",
         {"DeviceDisconnected", "Error 2001 Error Connecting VFW Driver", "ConnectionFailed",
          "DeviceDisconnected"},
         Disconnected,
         false},
        {"FEB",
         "000001",
         {"DeviceDisconnected", "DeviceConnected FEB000001"},
         BoardConnected,
         true},
        {"WDM", "0", {"DeviceDisconnected", "DeviceDisconnected"}, Disconnected, false},
        {"XYZ",
         "0",
         {"DeviceDisconnected", "Error 2001 Unknown device kind", "ConnectionFailed"},
         Disconnected,
         false},
        {"", "", {"DeviceDisconnected"}, Disconnected, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.system);
        // Disconnecting before the log is attached keeps the previous row's device out of this
        // row's events. After the FEB row, the WDM row would otherwise begin with errors 1000 and
        // 1001.
        engine_->DisconnectDriver();
        EngineEventLog log(*engine_);
        engine_->ConnectDriver(row.system, row.id);
        EXPECT_EQ(log.lines, row.events);
        EXPECT_EQ(menuState(*engine_), row.menu);
        EXPECT_EQ(engine_->isConnected(), row.connected);
        EXPECT_EQ(engine_->wTestScreen->isVisible(), !row.connected);
    }
}

TEST_F(EngineConnection, ScreenWithoutAnXDisplayFailsSayingX11IsNeeded) {
    EngineEventLog log(*engine_);
    engine_->ConnectDriver("SCR", "000001");
    // An ASSERT, since the lines below index the list up to 3. The message is matched by its start
    // and one phrase, leaving the rest open. The test holds only where no X display can be
    // reached.
    ASSERT_EQ(log.lines.size(), 4);
    EXPECT_EQ(log.lines.mid(0, 2), QStringList({"DeviceDisconnected", "DeviceDisconnected"}));
    EXPECT_TRUE(log.lines[2].startsWith("Error 2001 "));
    EXPECT_TRUE(log.lines[2].contains("X11 session"));
    EXPECT_EQ(log.lines[3], "ConnectionFailed");
    EXPECT_FALSE(engine_->isConnected());
}

TEST_F(EngineConnection, DisconnectingABoardReportsItHadNoCaptureWindow) {
    engine_->ConnectDriver("FEB", "1");
    ASSERT_TRUE(engine_->isConnected());
    EXPECT_EQ(openBoardCount(), 1);
    EngineEventLog log(*engine_);
    engine_->DisconnectDriver();
    EXPECT_EQ(log.lines, QStringList({"Error 1000 Error Disconnecting Driver",
                                      "Error 1001 Error Destroying Window", "DeviceDisconnected"}));
    // The two errors don't stop the disconnection: the board is closed all the same.
    EXPECT_EQ(openBoardCount(), 0);
    log.clear();
    engine_->DisconnectDriver(); // nothing connected: no errors
    EXPECT_EQ(log.lines, QStringList({"DeviceDisconnected"}));
}

TEST_F(EngineConnection, GoingAwayDisconnectsAndClosesTheBoard) {
    engine_->ConnectDriver("FEB", "2");
    ASSERT_TRUE(engine_->isConnected());
    QStringList seen;
    QObject::connect(engine_.get(), &MorvanelVideoEngine::DeviceDisconnected,
                     [&] { seen << "DeviceDisconnected"; });
    // The signal must be raised while the engine's connections still stand, so before QObject's
    // own destructor drops them. The list is declared outside the engine and outlives it.
    engine_.reset();
    EXPECT_EQ(seen, QStringList({"DeviceDisconnected"}));
    EXPECT_EQ(openBoardCount(), 0);
}

TEST_F(EngineConnection, BadIdsAsTheNumericValueResolvesThem) {
    struct Row {
        const char *system;
        const char *id;
        bool connects;
    };
    // The kinds part over the same number: "abc" gives 0, which is a capture driver here, while
    // the fixture's boards are 1 and 2. The id -1 fails for both.
    const Row rows[] = {
        {"VFW", "abc", true},         // numeric value 0: driver 0
        {"VFW", "99999999999", true}, // overflows: the index stays 0
        {"VFW", "-1", false},          {"FEB", "abc", false},
        {"FEB", "99999999999", false}, {"FEB", "-1", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.system) + row.id);
        EngineEventLog log(*engine_);
        engine_->ConnectDriver(row.system, row.id);
        EXPECT_EQ(engine_->isConnected(), row.connects);
        if (row.connects) {
            // The event carries the id as it was passed, VFWabc for example, not the number it
            // resolved to.
            EXPECT_EQ(log.lines.last(),
                      QStringLiteral("DeviceConnected %1%2").arg(row.system, row.id));
        } else {
            EXPECT_TRUE(log.lines.contains("ConnectionFailed"));
            EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(),
                                    [](const QString &l) { return l.startsWith("Error 2001 "); }));
            EXPECT_FALSE(std::any_of(log.lines.begin(), log.lines.end(), [](const QString &l) {
                return l.startsWith("DeviceConnected");
            }));
        }
        engine_->DisconnectDriver();
        EXPECT_EQ(openBoardCount(), 0);
    }
}

TEST_F(EngineConnection, ReconnectFromTheMenuGivesTheSameKey) {
    // Mixed case and a doubled zero show that re-connect uses the text first given. The first
    // DeviceDisconnected comes from the menu's disconnect, the second from the start of the new
    // connection.
    engine_->ConnectDriver("vFw", "00");
    EngineEventLog log(*engine_);
    engine_->MenuVS->click(MorvanelVideoEngine::MenuDisconnect);
    engine_->MenuVS->click(MorvanelVideoEngine::MenuReconnect);
    // A capture window disconnects cleanly: no errors.
    EXPECT_EQ(log.lines,
              QStringList({"DeviceDisconnected", "DeviceDisconnected", "DeviceConnected vFw00"}));
}

TEST(EngineBoardSignal, LostSignalReconnectsTheBoard) {
    // Both settings are made before the engine and, as locals are destroyed in reverse order,
    // outlast it.
    DriverSetting drivers("none");
    BoardSetting boards("1:nosignal=1");
    MorvanelVideoEngine engine;
    engine.setMotionDetector(false);
    engine.ConnectDriver("FEB", "000001");
    ASSERT_TRUE(engine.isConnected());
    EngineEventLog log(engine);
    // The status timer fires by itself here, from the event loop of the wait. Five lines make one
    // full round, from the loss to the new connection.
    ASSERT_TRUE(testing_support::waitUntil([&] { return log.lines.size() >= 5; }));
    EXPECT_EQ(log.lines, QStringList({"VideoNotDetected", "Error 1000 Error Disconnecting Driver",
                                      "Error 1001 Error Destroying Window", "DeviceDisconnected",
                                      "DeviceConnected FEB000001"}));
    EXPECT_TRUE(engine.isConnected());
    // The check has to be running again after the reconnection, or a second loss would go
    // unnoticed.
    EXPECT_TRUE(engine.StatusTimer->Enabled());
}

TEST(EngineBoardSignal, LostSyncReconnectsWithoutVideoNotDetected) {
    DriverSetting drivers("none");
    BoardSetting boards("1:nosync=1");
    MorvanelVideoEngine engine;
    engine.setMotionDetector(false);
    engine.ConnectDriver("FEB", "000001");
    EngineEventLog log(engine);
    // Firing the timer by hand runs the check at once, with no wait for its interval.
    engine.StatusTimer->fire();
    EXPECT_EQ(log.lines.last(), "DeviceConnected FEB000001");
    EXPECT_FALSE(log.lines.contains("VideoNotDetected"));
}

TEST(EngineBoardSignal, CheckWaitsWhileAConnectionRuns) {
    DriverSetting drivers("none");
    BoardSetting boards("1:nosignal=5");
    MorvanelVideoEngine engine;
    engine.setMotionDetector(false);
    engine.ConnectDriver("FEB", "1");
    EngineEventLog log(engine);
    // A host handler that lets the check's timer run inside the disconnection.
    QObject::connect(&engine, &MorvanelVideoEngine::DeviceDisconnected,
                     [&] { engine.StatusTimer->fire(); });
    // The board has no signal, so a check that went through would log VideoNotDetected. Its
    // absence shows that the check holds back while DisconnectDriver is still at work.
    engine.DisconnectDriver();
    EXPECT_FALSE(log.lines.contains("VideoNotDetected"));
}

TEST(EngineBoardSettings, StoredSettingsReachTheBoardAtConnection) {
    DriverSetting drivers("none");
    BoardSetting boards("1,2");
    testing_support::isolateSettings();
    const QString app = idsfalcon::SettingsApplication;
    struct Key {
        const char *name;
        const char *stored;
        int (*query)(HIDS);
        int expected;
    };
    // Stored texts need not be plain whole numbers: " 90" gives 90, "12.5" gives 12 and "99abc"
    // gives 99. Each stored value differs from that setting's default further down, so a setting
    // that isn't applied can't pass. The lambdas must stay without captures to convert to the
    // plain function pointer.
    const Key keys[] = {
        {"Contrast", "300", [](HIDS b) { return iss_SetContrast(b, IS_GET_VALUE); }, 300},
        {"Brightness", " 90", [](HIDS b) { return iss_SetBrightness(b, IS_GET_VALUE); }, 90},
        {"SatU", "12.5", [](HIDS b) { return iss_SetSaturation(b, IS_GET_VALUE, -1); }, 12},
        {"SatV", "99abc", [](HIDS b) { return iss_SetSaturation(b, -1, IS_GET_SATURATION_V); }, 99},
        {"Hue", "7", [](HIDS b) { return iss_SetHue(b, IS_GET_VALUE); }, 7},
        {"AGC", "0", [](HIDS b) { return iss_SetAGC(b, IS_GET_VALUE); }, 0},
        {"SyncLevel", "1", [](HIDS b) { return iss_SetSyncLevel(b, IS_GET_VALUE); }, 1},
        {"VideoInput", "5", [](HIDS b) { return iss_SetVideoInput(b, IS_GET_VALUE); }, 5},
        {"VideoMode", "2", [](HIDS b) { return iss_SetVideoMode(b, IS_GET_VALUE); }, 2},
        {"ColorMode", "4", [](HIDS b) { return iss_SetColorMode(b, IS_GET_VALUE); }, 4},
    };
    // Saved before the engine connects, as the settings are applied at connection. The section
    // pads the board number to five digits, though the id passed is just "2".
    for (const Key &key : keys)
        settings::saveSetting(app, "FEB00002", key.name, key.stored);
    MorvanelVideoEngine engine;
    engine.setMotionDetector(false);
    engine.ConnectDriver("FEB", "2");
    ASSERT_TRUE(engine.isConnected());
    for (const Key &key : keys) {
        SCOPED_TRACE(key.name);
        EXPECT_EQ(key.query(2), key.expected);
    }
    // A board with no section gets the defaults.
    engine.ConnectDriver("FEB", "1");
    // Matched to keys by index: a row added or moved there needs the same change here, or the loop
    // compares the wrong value or reads past the end.
    const int defaults[] = {256, 128, 254, 180, 128, 1, 0, 0, 0, 2};
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        SCOPED_TRACE(keys[i].name);
        EXPECT_EQ(keys[i].query(1), defaults[i]);
    }
}

TEST(EngineBoardSettings, DisplayModeTable) {
    struct Row {
        int stored;
        int code;
    };
    // Stored modes 0 to 2 have a code of their own; 3 and -1, just outside on either side, give 0.
    for (const Row &row : {Row{0, 1}, Row{1, 66}, Row{2, 258}, Row{3, 0}, Row{-1, 0}})
        EXPECT_EQ(idsfalcon::DisplayModeCode(row.stored), row.code) << row.stored;
    // The number is padded to five digits but not cut, so 123456 keeps all six.
    EXPECT_EQ(idsfalcon::BoardSection(12), "FEB00012");
    EXPECT_EQ(idsfalcon::BoardSection(123456), "FEB123456");
    struct Depth {
        std::int16_t bits;
        int mode;
    };
    for (const Depth &d : {Depth{8, 7}, Depth{15, 3}, Depth{16, 2}, Depth{24, 1}, Depth{32, 0}})
        EXPECT_EQ(idsfalcon::ColorModeForDepth(d.bits), d.mode) << d.bits;
}

TEST_F(EngineConnection, PreviewRateIntervals) {
    engine_->ConnectDriver("VFW", "0");
    auto *window = engine_->findChild<capture::CaptureWindow *>();
    ASSERT_TRUE(window);
    struct Row {
        int rate;
        int intervalMs;
    };
    // The interval is 1000 / rate in whole milliseconds: 1000 / 16 is 62.5 and gives 62. Zero and
    // negative rates give 0, yet read back as they were set. Each rate differs from the one
    // before, which the two events of a change depend on.
    for (const Row &row : {Row{3, 333}, Row{16, 62}, Row{30, 33}, Row{0, 0}, Row{-4, 0}}) {
        SCOPED_TRACE(row.rate);
        EngineEventLog log(*engine_);
        engine_->SetPreviewRate(row.rate);
        EXPECT_EQ(engine_->PreviewRate(), row.rate);
        EXPECT_EQ(window->previewRateMs(), row.intervalMs);
        // A new rate applies twice (the property's own call first), so two PreviewMode.
        EXPECT_EQ(log.lines, QStringList({"PreviewMode", "PreviewMode"}));
        log.clear();
        engine_->SetPreviewRate(row.rate);
        EXPECT_EQ(log.lines, QStringList({"PreviewMode"}));
    }
}

TEST_F(EngineConnection, PreviewAndOverlayOnlyWhileConnected) {
    EngineEventLog log(*engine_);
    engine_->Preview();
    engine_->Overlay();
    // Without a device the new rate is stored but raises no event.
    engine_->SetPreviewRate(12);
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_EQ(engine_->PreviewRate(), 12);
    engine_->ConnectDriver("FEB", "1");
    log.clear();
    engine_->Overlay();
    EXPECT_TRUE(engine_->MenuVS->item(MorvanelVideoEngine::MenuOverlay)->isChecked());
    // The two marks exclude each other: turning preview on takes the mark off overlay.
    engine_->Preview();
    EXPECT_TRUE(engine_->MenuVS->item(MorvanelVideoEngine::MenuPreview)->isChecked());
    EXPECT_FALSE(engine_->MenuVS->item(MorvanelVideoEngine::MenuOverlay)->isChecked());
    EXPECT_EQ(log.lines, QStringList({"OverlayMode", "PreviewMode"}));
}

TEST_F(EngineConnection, VideoSizeByKind) {
    EXPECT_EQ(engine_->VideoWidth(), 0);
    engine_->ConnectDriver("VFW", "0");
    EXPECT_GT(engine_->VideoWidth(), 0);
    EXPECT_GT(engine_->VideoHeight(), 0);
    // Going straight from a capture driver to a board shows that the old size isn't kept: a board
    // reports 0 by 0.
    engine_->ConnectDriver("FEB", "1");
    EXPECT_EQ(engine_->VideoWidth(), 0);
    EXPECT_EQ(engine_->VideoHeight(), 0);
}

} // namespace
