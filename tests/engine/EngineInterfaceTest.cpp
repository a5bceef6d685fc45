// The control's contract with its hosts: a new control's state, every member number through
// the dispatch interface, the events' numbers and the library's registration.
#include "platform/basic/RuntimeError.h"
#include "platform/com/ComServer.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/ControlLibrary.h"
#include "tests/support/TestSupport.h"

#include <QMetaMethod>

namespace {

using E = MorvanelVideoEngine;
using com::InvokeKind;

// Board 2 is set up to give no information, which leads to its version 0.0 and the question mark
// in its description.
class EngineInterface : public EngineTest {
protected:
    EngineInterface()
        : EngineTest("1,2:noinfo") {}
    // invoke takes its arguments by reference, so even a read needs a named, empty list.
    QVariant get(com::DispId member) {
        QVariantList none;
        return engine_->invoke(member, InvokeKind::PropertyGet, none);
    }
    // Returns the argument as invoke left it. A property that bounds its value also changes the
    // caller's variable, and this is how a test sees it.
    QVariant put(com::DispId member, const QVariant &value) {
        QVariantList arguments{value};
        engine_->invoke(member, InvokeKind::PropertyPut, arguments);
        return arguments.front();
    }
    QVariant call(com::DispId member, QVariantList arguments = {}) {
        return engine_->invoke(member, InvokeKind::Method, arguments);
    }
};

TEST_F(EngineInterface, NewControlState) {
    EXPECT_EQ(get(E::DispPreviewRate).toInt(), 1);
    EXPECT_FALSE(get(E::DispListScreen).toBool());
    EXPECT_EQ(get(E::DispAvailableDevices).toInt(), 3); // one driver, two boards
    // Nothing is connected yet, so the picture has no size, although the dialog and overlay
    // properties below already answer true.
    EXPECT_EQ(get(E::DispVideoWidth).toInt(), 0);
    EXPECT_EQ(get(E::DispVideoHeight).toInt(), 0);
    for (E::Member member : {E::DispHasVideoSourceDialog, E::DispHasVideoFormatDialog,
                             E::DispHasVideoDisplayDialog, E::DispOverlaySupported})
        EXPECT_TRUE(get(member).toBool()) << member;
    EXPECT_EQ(get(E::DispVersion).toString(), "3.0b");
    EXPECT_EQ(get(E::DispMotionSensivity).toInt(), 0);
    EXPECT_FALSE(get(E::DispAllowManualDisconnect).toBool());
    EXPECT_FALSE(get(E::DispBottomCorner).toBool());
    EXPECT_EQ(engine_->BootCount(), 6);
}

TEST_F(EngineInterface, FreshControlRunsItsMotionTimer) {
    // A control of its own is needed here, because SetUp has switched the detector of engine_ off.
    E engine;
    EXPECT_TRUE(engine.MotionDetector());
    EXPECT_EQ(engine.MotionTimer->Interval(), E::FirstMotionMs);
    EXPECT_TRUE(engine.StatusTimer->Enabled());
    EXPECT_FALSE(engine.ScreenTimer->Enabled());
}

TEST_F(EngineInterface, DeviceRows) {
    struct Row {
        int index;
        const char *system;
        const char *id;
        const char *version;
        const char *description;
    };
    // A null version or description is not compared. The row of the capture driver leaves both
    // open, and its description is only required not to be empty. With three devices the valid
    // indexes are 0 to 2; the others give empty text and no error.
    const Row rows[] = {
        {0, "VFW", "000000", nullptr, nullptr},
        {1, "FEB", "000001", "1.0       ", "IDS GmbH - Falcon Board ID:1"},
        {2, "FEB", "000002", "0.0", "IDS GmbH - Falcon/Eagle Board ID:2 (?!)"},
        {-1, "", "", "", ""},
        {10000, "", "", "", ""},
        {3, "", "", "", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(call(E::DispGetDeviceSystem, {row.index}).toString(), row.system);
        EXPECT_EQ(call(E::DispGetDeviceID, {row.index}).toString(), row.id);
        if (row.version) {
            EXPECT_EQ(call(E::DispGetDeviceVersion, {row.index}).toString(), row.version);
        }
        if (row.description) {
            EXPECT_EQ(call(E::DispGetDeviceDescription, {row.index}).toString(), row.description);
        }
    }
    EXPECT_FALSE(call(E::DispGetDeviceDescription, {0}).toString().isEmpty());

    // Listing the screen appends it behind the driver and the boards, so it takes index 3 and
    // their indexes stay the same.
    put(E::DispListScreen, true);
    EXPECT_TRUE(get(E::DispListScreen).toBool());
    EXPECT_EQ(get(E::DispAvailableDevices).toInt(), 4);
    EXPECT_EQ(call(E::DispGetDeviceSystem, {3}).toString(), "SCR");
    EXPECT_EQ(call(E::DispGetDeviceID, {3}).toString(), "000001");
    EXPECT_EQ(call(E::DispGetDeviceVersion, {3}).toString(), "1.0");
    EXPECT_EQ(call(E::DispGetDeviceDescription, {3}).toString(),
              "My Computer Screen (Morvanel Driver)");
    put(E::DispListScreen, false);
    // The count falls back to 3 while row 3 can still be read. A host must therefore go by the
    // count and not look for the first empty row.
    EXPECT_EQ(get(E::DispAvailableDevices).toInt(), 3);
    EXPECT_EQ(call(E::DispGetDeviceSystem, {3}).toString(), "SCR"); // rows are never cleared
}

TEST_F(EngineInterface, ListingKeepsTheConnectedBoardOpen) {
    engine_->ConnectDriver("FEB", "1");
    ASSERT_TRUE(engine_->isConnected());
    // Switching the screen on lists the devices anew while board 1 is in use. Its description must
    // still be found, and its current image shows that listing has not closed it.
    engine_->setListScreen(true);
    EXPECT_EQ(engine_->GetDeviceDescription(1), "IDS GmbH - Falcon Board ID:1");
    EXPECT_FALSE(framegrabber::currentImage(1).isNull());
}

TEST_F(EngineInterface, EveryPropertyThroughItsMemberNumber) {
    struct Row {
        E::Member member;
        QVariant written;
        QVariant readBack;
    };
    // The first two rows show that the variables keep what they are given, a fraction or even
    // plain text, without converting it.
    const Row rows[] = {
        {E::DispMyMotionArea_x1, 12.7, 12.7}, {E::DispMyMotionArea_X2, "abc", "abc"},
        {E::DispMyMotionArea_Y1, 40, 40},     {E::DispMyMotionArea_Y2, 70, 70},
        {E::DispMyMotionSensivity, 250, 250}, // the variable itself has no bound
        {E::DispMotionArea_x1, 5, 5},         {E::DispMotionArea_x2, 95, 95},
        {E::DispMotionArea_y1, 7, 7},         {E::DispMotionArea_Y2, 93, 93},
        {E::DispMotionSensivity, 20, 20},     {E::DispMotionDetector, true, true},
        {E::DispBorderStyle, 1, 1},           {E::DispPreviewRate, 15, 15},
        {E::DispListScreen, true, true},      {E::DispAllowManualDisconnect, true, true},
        {E::DispBottomCorner, true, true},
    };
    // Each value is read back right after it is written, because some members share one value:
    // MyMotionArea_x1 and MotionArea_x1, for example, are two ways to the same edge.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.member);
        put(row.member, row.written);
        EXPECT_EQ(get(row.member), row.readBack);
    }
    for (E::Member readOnly :
         {E::DispVersion, E::DispAvailableDevices, E::DispVideoHeight, E::DispVideoWidth,
          E::DispHasVideoSourceDialog, E::DispHasVideoFormatDialog, E::DispHasVideoDisplayDialog,
          E::DispOverlaySupported}) {
        SCOPED_TRACE(readOnly);
        // Writing a read-only member raises a run-time error and is not silently ignored. The
        // number used after the loop belongs to no member, and reading it fails in the same way.
        EXPECT_THROW(put(readOnly, 1), basic::RuntimeError);
        EXPECT_NO_THROW(get(readOnly));
    }
    EXPECT_THROW(get(0x12345), basic::RuntimeError);
}

TEST_F(EngineInterface, MotionEdgesReadBackRoundedAndSensitivityIsBoundedInTheCaller) {
    put(E::DispMyMotionArea_x1, 12.5);
    // The variable keeps the fraction and rounding happens on reading: 12.5 gives 12 and 13.5
    // gives 14. Text that is no number reads as 0.
    EXPECT_EQ(get(E::DispMotionArea_x1).toInt(), 12); // halves to even
    put(E::DispMyMotionArea_x1, 13.5);
    EXPECT_EQ(get(E::DispMotionArea_x1).toInt(), 14);
    put(E::DispMyMotionArea_X2, "abc");
    EXPECT_EQ(get(E::DispMotionArea_x2).toInt(), 0);
    // 150 is cut to 100 both in the control and in the caller's argument. There is no lower bound
    // here, so -20 comes back unchanged.
    EXPECT_EQ(put(E::DispMotionSensivity, 150).toInt(), 100);
    EXPECT_EQ(get(E::DispMotionSensivity).toInt(), 100);
    EXPECT_EQ(put(E::DispMotionSensivity, -20).toInt(), -20);
}

TEST_F(EngineInterface, EveryMethodThroughItsMemberNumber) {
    EngineEventLog log(*engine_);
    // The identifier is passed with its leading zeros, as the device list gives it, and the
    // event's key is the system name followed by that identifier.
    call(E::DispConnectDriver, {"FEB", "000001"});
    EXPECT_EQ(log.lines.last(), "DeviceConnected FEB000001");
    call(E::DispSetPreviewRate, {5});
    EXPECT_EQ(get(E::DispPreviewRate).toInt(), 5);
    call(E::DispPreviewRateDialog, {true});
    EXPECT_FALSE(engine_->PreviewRateFrame->isHidden());
    call(E::DispPreviewRateDialog, {false});
    EXPECT_TRUE(engine_->PreviewRateFrame->isHidden());
    // Cleared so that the comparison below sees the two mode events and nothing raised earlier.
    log.clear();
    call(E::DispOverlay);
    call(E::DispPreview);
    EXPECT_EQ(log.lines, QStringList({"OverlayMode", "PreviewMode"}));
    call(E::DispImageOnClipboard);
    testing_support::TempFolder folder;
    call(E::DispSaveDib, {folder.file("still.bmp")});
    EXPECT_TRUE(QFile::exists(folder.file("still.bmp")));
    call(E::DispVideoSourceDialog);
    call(E::DispVideoDisplayDialog);
    call(E::DispVideoFormatDialog);
    // Both arguments of the menu are optional: without them the user's item is hidden, true shows
    // it, and a text renames it. A third argument is an error.
    call(E::DispVideoSettingsMenu);
    EXPECT_FALSE(engine_->MenuVS->item(E::MenuUserOption)->isVisible());
    call(E::DispVideoSettingsMenu, {true});
    EXPECT_TRUE(engine_->MenuVS->item(E::MenuUserOption)->isVisible());
    call(E::DispVideoSettingsMenu, {true, "Snapshot"});
    EXPECT_EQ(engine_->MenuVS->item(E::MenuUserOption)->text(), "Snapshot");
    EXPECT_THROW(call(E::DispVideoSettingsMenu, {true, "a", "b"}), basic::RuntimeError);
    engine_->MenuVS->menu()->close();
    log.clear();
    call(E::DispDisconnectDriver);
    EXPECT_EQ(log.lines.last(), "DeviceDisconnected");
    // ConnectDriver has no optional identifier: a call with the system name alone is refused.
    EXPECT_THROW(call(E::DispConnectDriver, {"VFW"}), basic::RuntimeError);
}

TEST_F(EngineInterface, SettingsMenuHidesConnectionItemsUntilAllowed) {
    engine_->VideoSettingsMenu();
    // Items 0 to 7 are visible and items 8 to 12 hidden. Allowing manual disconnection and asking
    // for the user's item adds only items 11 and 12.
    EXPECT_EQ(menuState(*engine_), "1111111100000");
    engine_->MenuVS->menu()->close();
    engine_->setAllowManualDisconnect(true);
    engine_->VideoSettingsMenu(true, "Mine");
    // The separator stays hidden; Disconnect and Re-connect show nothing new until a
    // connection changes them.
    EXPECT_EQ(menuState(*engine_), "1111111100011");
    EXPECT_EQ(engine_->MenuVS->menu()->defaultAction(), engine_->MenuVS->item(E::MenuUserOption));
    EngineEventLog log(*engine_);
    engine_->MenuVS->click(E::MenuUserOption);
    EXPECT_EQ(log.lines, QStringList({"UserMenuClick"}));
    engine_->MenuVS->menu()->close();
}

TEST(EngineEvents, SignalsAreDeclaredInEventNumberOrder) {
    const QMetaObject &meta = MorvanelVideoEngine::staticMetaObject;
    QStringList signalNames;
    // Starting at methodOffset leaves out the signals inherited from the Qt base classes, which
    // would shift the positions.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            signalNames << QString::fromLatin1(meta.method(i).name());
    // An event's number is its position in this list counted from 1, so MotionDetected at index 9
    // is event 10. A signal inserted or moved in the class would renumber the events behind it for
    // the hosts.
    const QStringList expected = {"DeviceDisconnected", "DeviceConnected", "Error",
                                  "OverlayMode",        "PreviewMode",     "PreviewRateChange",
                                  "RightMouseClick",    "LeftMouseClick",  "MotionImageChanged",
                                  "MotionDetected",     "UserMenuClick",   "VideoNotDetected",
                                  "ConnectionFailed"};
    EXPECT_EQ(signalNames, expected);
    EXPECT_EQ(signalNames.indexOf("DeviceDisconnected") + 1, E::EventDeviceDisconnected);
    EXPECT_EQ(signalNames.indexOf("MotionDetected") + 1, E::EventMotionDetected);
    EXPECT_EQ(signalNames.indexOf("ConnectionFailed") + 1, E::EventConnectionFailed);
}

TEST(EngineLibrary, RegistersItsProgIdAndMakesControls) {
    testing_support::isolateSettings();
    // The file is found through the address of the class's meta object, so the check holds only if
    // the class comes from the shared library and is not linked into the test program.
    const QString library = com::libraryFileOf(&MorvanelVideoEngine::staticMetaObject);
    ASSERT_TRUE(library.endsWith("libHalvane.so")) << library.toStdString();
    testing_support::expectRegistrationRoundTrip(library, {"Halvane.MorvanelVideoEngine"});
}

} // namespace
