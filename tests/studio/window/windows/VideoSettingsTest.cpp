// The video settings dialog edits the capture set-up record in memory: what it shows, what
// OK stores from the boxes (the leading number of each), Defaults and Cancel, numbers the
// record cannot hold, and stored values the lists have no item for.
#include "studio/capture/VideoSettings.h"

#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "studio/StudioGlobals.h"
#include "studio/window/Master.h"
#include "tests/studio/support/StudioFixture.h"

#include <QTimer>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace studio;

namespace {

// Compares raw bytes, so a field added to the record is covered without a change here. Any padding
// counts too, which suits comparing a record with an earlier copy of itself.
bool sameRecord(const capture::CAPTUREPARMS &a, const capture::CAPTUREPARMS &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Apart from fYield, which is 1 in both, every field set here differs from what the Defaults
// button gives. A default that reaches the record too early is therefore noticed.
capture::CAPTUREPARMS unusualRecord() {
    capture::CAPTUREPARMS parms;
    parms.fYield = 1;
    parms.wNumVideoRequested = 7;
    parms.wNumAudioRequested = 3;
    parms.fUsingDOSMemory = 1;
    parms.fDisableWriteCache = 0;
    parms.dwIndexSize = 34952;
    parms.wChunkGranularity = 512;
    parms.wPercentDropForError = 100;
    return parms;
}

} // namespace

// The dialog reads Globals.CaptureParms when it is created, so tests set the record first and then
// call instance() or open the dialog by a command.
class VideoSettingsTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        loadStudio();
    }
    void TearDown() override {
        VideoSettings::unload();
        StudioFixture::TearDown();
    }
    // Opens the dialog as the user does (it is modal); `whileOpen` runs inside it.
    static void openThrough(const std::function<void()> &command,
                            const std::function<void(VideoSettings &)> &whileOpen) {
        // Queued before the command, which blocks in the modal dialog; the zero timer then fires
        // inside the dialog's event loop. The unload afterwards lets the command return even when
        // whileOpen left the dialog open.
        QTimer::singleShot(0, [whileOpen] {
            whileOpen(VideoSettings::instance());
            VideoSettings::unload();
        });
        command();
    }
};

TEST_F(VideoSettingsTest, ShowsTheRecordAndOkWithoutChangesKeepsIt) {
    Globals.CaptureParms = unusualRecord();
    const capture::CAPTUREPARMS before = Globals.CaptureParms;
    VideoSettings &dialog = VideoSettings::instance();
    EXPECT_EQ(dialog.Yield->ListIndex(), 1);
    EXPECT_EQ(dialog.Yield->List(0), "Exclusive Task (Recommended)");
    // Numbers are shown with a leading blank, and OK has to read them back to the same value.
    EXPECT_EQ(dialog.VideoBuffers->text(), " 7");
    EXPECT_EQ(dialog.AudioBuffers->text(), " 3");
    EXPECT_EQ(dialog.MaxIndexSize->text(), " 34952");
    EXPECT_EQ(dialog.Chunk->text(), " 512");
    EXPECT_EQ(dialog.DOSBuffers->Value(), 1);
    EXPECT_EQ(dialog.DisableCache->Value(), 0);
    // One item for each percentage from 0 to 100, so the index is the stored percentage.
    ASSERT_EQ(dialog.DroppedFrames->ListCount(), 101);
    EXPECT_EQ(dialog.DroppedFrames->List(0), "Warn when drop  0 % of frames");
    EXPECT_EQ(dialog.DroppedFrames->List(100), "Warn when drop  100 % of frames");
    EXPECT_EQ(dialog.DroppedFrames->ListIndex(), 100);
    EXPECT_EQ(dialog.labels[3]->Caption(), "Memory & Disk:");
    EXPECT_TRUE(dialog.labels[1]->font().bold());
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    dialog.ok->click();
    EXPECT_TRUE(sameRecord(Globals.CaptureParms, before));
    EXPECT_FALSE(VideoSettings::loaded());
}

TEST_F(VideoSettingsTest, DefaultsChangeOnlyTheControlsUntilOk) {
    Globals.CaptureParms = unusualRecord();
    const capture::CAPTUREPARMS before = Globals.CaptureParms;
    VideoSettings::instance().SetDefaults->click();
    // Closes the dialog without storing, so the defaults put into the controls are lost with it.
    VideoSettings::instance().Command1->click();
    EXPECT_TRUE(sameRecord(Globals.CaptureParms, before));
    EXPECT_FALSE(VideoSettings::loaded());

    // The dialog was closed above, so this is a new one filled from the unchanged record. Defaults
    // has to be clicked again.
    VideoSettings::instance().SetDefaults->click();
    VideoSettings::instance().ok->click();
    const capture::CAPTUREPARMS &parms = Globals.CaptureParms;
    EXPECT_EQ(parms.fYield, 1);
    EXPECT_EQ(parms.wNumVideoRequested, 0u);
    EXPECT_EQ(parms.wNumAudioRequested, 0u);
    EXPECT_EQ(parms.fUsingDOSMemory, 0);
    EXPECT_EQ(parms.fDisableWriteCache, 1);
    EXPECT_EQ(parms.dwIndexSize, 324000u);
    EXPECT_EQ(parms.wChunkGranularity, 0u);
    EXPECT_EQ(parms.wPercentDropForError, 10u);
    // OK writes the fields the dialog edits into the existing record and leaves others, such as
    // the frame interval, as they were.
    EXPECT_EQ(parms.dwRequestMicroSecPerFrame, before.dwRequestMicroSecPerFrame);
}

TEST_F(VideoSettingsTest, BoxesStoreTheirLeadingNumber) {
    struct Row {
        const char *text;
        capture::UINT32 stored;
    };
    // Text after the number is ignored, and a box without a number stores 0. Halves go to the even
    // neighbour, so 7.5 gives 8 but 6.5 gives 6. An exponent counts as part of the number, and
    // 2147483647 is the largest value accepted.
    const Row rows[] = {{"abc", 0},
                        {" 12", 12},
                        {"12abc", 12},
                        {"7.5", 8},
                        {"6.5", 6},
                        {"", 0},
                        {"2147483647", 2147483647u},
                        {"1e3", 1000}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        // Fetched anew for each row because OK closes the dialog.
        VideoSettings &dialog = VideoSettings::instance();
        for (QLineEdit *box :
             {dialog.VideoBuffers, dialog.AudioBuffers, dialog.MaxIndexSize, dialog.Chunk})
            box->setText(QString::fromLatin1(row.text));
        dialog.DroppedFrames->setListIndex(0);
        dialog.ok->click();
        const capture::CAPTUREPARMS &parms = Globals.CaptureParms;
        EXPECT_EQ(parms.wNumVideoRequested, row.stored);
        EXPECT_EQ(parms.wNumAudioRequested, row.stored);
        EXPECT_EQ(parms.dwIndexSize, row.stored);
        EXPECT_EQ(parms.wChunkGranularity, row.stored);
        EXPECT_EQ(parms.wPercentDropForError, 0u);
    }
}

TEST_F(VideoSettingsTest, NumbersTheRecordCannotHoldAreToldAndNothingIsStored) {
    // One below the range, one just above it (2147483647 + 1), and one too large for 32 bits
    // altogether.
    const char *const texts[] = {"-3", "2147483648", "99999999999"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        Globals.CaptureParms = unusualRecord();
        const capture::CAPTUREPARMS before = Globals.CaptureParms;
        VideoSettings &dialog = VideoSettings::instance();
        // A valid change beside the bad number: the record holds 1 here. Finding it unchanged
        // afterwards shows that the boxes are checked before anything is written.
        dialog.Yield->setListIndex(0);
        dialog.MaxIndexSize->setText(QString::fromLatin1(text));
        ui::DialogSeam::push(ui::vbOK);
        dialog.ok->click();
        EXPECT_TRUE(sameRecord(Globals.CaptureParms, before));
        // The dialog stays open after the message, so the number can be corrected.
        EXPECT_TRUE(VideoSettings::loaded());
        ASSERT_TRUE(ui::DialogSeam::lastShown());
        EXPECT_EQ(ui::DialogSeam::lastShown()->text,
                  "Max. Index Size must be a whole number from 0 to 2147483647.");
        // Closes the dialog without storing, so the next row gets a new one filled from its own
        // record.
        dialog.Command1->click();
    }
}

TEST_F(VideoSettingsTest, StoredValuesWithoutAnItemSurviveOk) {
    Globals.CaptureParms.fYield = 5;
    Globals.CaptureParms.wPercentDropForError = 150;
    Globals.CaptureParms.fUsingDOSMemory = 2;
    Globals.CaptureParms.fDisableWriteCache = -1;
    const capture::CAPTUREPARMS before = Globals.CaptureParms;
    VideoSettings &dialog = VideoSettings::instance();
    // Neither list has an item for 5 or for 150, so nothing is selected. OK takes an index of -1
    // to mean that the stored value stays.
    EXPECT_EQ(dialog.Yield->ListIndex(), -1);
    EXPECT_EQ(dialog.DroppedFrames->ListIndex(), -1);
    // Any non-zero flag shows as ticked, so 2 and -1 both appear as 1. OK must not write that 1
    // back while the box still agrees with the record.
    EXPECT_EQ(dialog.DOSBuffers->Value(), 1);
    EXPECT_EQ(dialog.DisableCache->Value(), 1);
    dialog.ok->click();
    EXPECT_TRUE(sameRecord(Globals.CaptureParms, before));

    // Once the box is really changed its value is stored, and the 2 gives way to 0.
    VideoSettings::instance().DOSBuffers->setValue(0);
    VideoSettings::instance().ok->click();
    EXPECT_EQ(Globals.CaptureParms.fUsingDOSMemory, 0);
}

TEST_F(VideoSettingsTest, MenuAndToolbarOpenItModallyFromTheCurrentRecord) {
    Master &m = Master::instance();
    const std::function<void()> commands[] = {
        [&m] { m.VideoMenu->click(8); },
        [&m] { m.DeviceToolbar->click("advanced"); },
    };
    // Each command gets its own number. The first round stores 21 and the second starts from 30,
    // so a dialog that kept its earlier contents would show the wrong text.
    capture::UINT32 buffers = 20;
    for (const auto &command : commands) {
        Globals.CaptureParms.wNumVideoRequested = buffers;
        openThrough(command, [buffers](VideoSettings &dialog) {
            EXPECT_TRUE(dialog.isModal());
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.VideoBuffers->text(), QStringLiteral(" ") + QString::number(buffers));
            // Typed without the leading blank that the dialog shows; both forms are read as the
            // same number.
            dialog.VideoBuffers->setText(QString::number(buffers + 1));
            dialog.ok->click();
        });
        // The command has returned, so the dialog is closed and OK has already written to the
        // record.
        EXPECT_EQ(Globals.CaptureParms.wNumVideoRequested, buffers + 1);
        EXPECT_FALSE(VideoSettings::loaded());
        buffers += 10;
    }
}
