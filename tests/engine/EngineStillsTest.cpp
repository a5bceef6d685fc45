// Stills of every kind of device: through the in-process clipboard slot (the user's own
// clipboard stays as it was) and as BMP files that FFmpeg reads back.
#include "platform/clipboard/Clipboard.h"
#include "tests/engine/EngineFixture.h"
#include "tests/platform/capture/MediaProbe.h"
#include "tests/support/TestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <unistd.h>

namespace {

using testing_support::TempFolder;

// Takes stills from each kind of device and follows them to the clipboard slot and to BMP files,
// including the cases where nothing is connected or the file can't be written. Set-up empties the
// slot and puts a marker text on the desktop clipboard, so a test can tell whether a still went to
// the wrong one. The picture size shows where a frame came from: 768 by 576 is the board, 454 by
// 340 the test card.
class EngineStills : public EngineTest {
protected:
    EngineStills()
        : EngineTest("1") {}
    void SetUp() override {
        EngineTest::SetUp();
        clipboard::clear();
        QGuiApplication::clipboard()->setText("the user's own text");
    }
    void expectUserClipboardUntouched() {
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "the user's own text");
    }
};

TEST_F(EngineStills, EachKindGivesItsFrameToTheSlotAndToAFile) {
    struct Row {
        const char *system;
        const char *id;
        QSize size; // empty: the driver's own
    };
    for (const Row &row : {Row{"VFW", "0", QSize()}, Row{"FEB", "1", QSize(768, 576)}}) {
        SCOPED_TRACE(row.system);
        engine_->ConnectDriver(row.system, row.id);
        ASSERT_TRUE(engine_->isConnected());
        // A default QSize is -1 by -1 and so not valid, which selects the size the engine reports.
        // That size is read after connecting because it belongs to the connected device.
        const QSize expected =
            row.size.isValid() ? row.size : QSize(engine_->VideoWidth(), engine_->VideoHeight());
        engine_->ImageOnClipboard();
        const QImage still = clipboard::frame();
        EXPECT_EQ(still.size(), expected);
        expectUserClipboardUntouched();

        TempFolder folder;
        const QString path = folder.file("still.bmp");
        engine_->SaveDib(path);
        const QJsonObject stream = media_probe::videoStream(path);
        EXPECT_EQ(stream.value("codec_name").toString(), "bmp");
        EXPECT_EQ(stream.value("width").toInt(), expected.width());
        EXPECT_EQ(stream.value("height").toInt(), expected.height());
    }
}

// Points TMPDIR at an empty folder while the board is grabbed, then looks for files left there.
// The folder is made before the variable changes, and the check for a frame matters because a grab
// that never happened would leave the folder empty too.
TEST_F(EngineStills, BoardLeavesNoTemporaryFile) {
    TempFolder temp;
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    engine_->ConnectDriver("FEB", "1");
    engine_->ImageOnClipboard();
    qputenv("TMPDIR", savedTemp);
    EXPECT_FALSE(clipboard::frame().isNull());
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(EngineStills, ASecondEngineLeavesTheFirstEnginesBoardShowing) {
    engine_->ConnectDriver("FEB", "1");
    ASSERT_TRUE(engine_->isConnected());
    // Attached after connecting, so it starts empty and any line in it at the end was raised while
    // the second engine was starting or afterwards.
    EngineEventLog log(*engine_);
    MorvanelVideoEngine second; // lists the boards as it starts
    second.setMotionDetector(false);
    EXPECT_EQ(second.GetDeviceDescription(1), "IDS GmbH - Falcon Board ID:1");
    engine_->ImageOnClipboard();
    EXPECT_EQ(clipboard::frame().size(), QSize(768, 576));
    engine_->StatusTimer->fire(); // the signal check finds the board still live
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join(", ").toStdString();
}

// With no device the two outputs differ: the slot receives the test card, while saving neither
// replaces an existing file nor creates a new one.
TEST_F(EngineStills, NothingConnectedGivesTheTestCardAndWritesNoFile) {
    engine_->ImageOnClipboard();
    EXPECT_EQ(clipboard::frame().size(), QSize(454, 340));
    expectUserClipboardUntouched();
    TempFolder folder;
    testing_support::writeFile(folder.file("old.bmp"), "earlier");
    engine_->SaveDib(folder.file("old.bmp"));
    engine_->SaveDib(folder.file("new.bmp"));
    EXPECT_EQ(testing_support::readFile(folder.file("old.bmp")), "earlier");
    EXPECT_FALSE(QFile::exists(folder.file("new.bmp")));
}

TEST_F(EngineStills, KindsWithoutPicturesConnectNothingSoTheTestCardComes) {
    for (const char *system : {"WDM", "XYZ"}) {
        // A 10 by 10 frame replaces whatever the slot held, so the second pass can't succeed on
        // the card left by the first.
        clipboard::setFrame(MorvanelVideoEngine::testCard().scaled(10, 10));
        engine_->ConnectDriver(system, "0");
        engine_->ImageOnClipboard();
        EXPECT_EQ(clipboard::frame().size(), QSize(454, 340)) << system;
    }
}

TEST_F(EngineStills, FailedSaveKeepsTheEarlierFile) {
    for (const char *system : {"VFW", "FEB"}) {
        SCOPED_TRACE(system);
        engine_->ConnectDriver(system, system[0] == 'V' ? "0" : "1");
        TempFolder folder;
        engine_->SaveDib(folder.file("missing/still.bmp"));
        EXPECT_FALSE(QFile::exists(folder.file("missing/still.bmp")));
        if (geteuid() == 0) continue; // the superuser writes into read-only folders
        const QString locked = folder.file("locked");
        QDir().mkdir(locked);
        testing_support::writeFile(locked + "/still.bmp", "earlier");
        // Without write permission on the folder no file can be created in it or renamed into it,
        // yet the old file itself stays writable. Its surviving text therefore also shows that
        // saving does not start by emptying the target.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        engine_->SaveDib(locked + "/still.bmp");
        // Write permission comes back before the temporary folder is removed, since its contents
        // could not be deleted otherwise.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(testing_support::readFile(locked + "/still.bmp"), "earlier");
    }
}

} // namespace
