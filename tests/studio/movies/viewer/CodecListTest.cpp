// Codec descriptions from "codec.qn" in the studio's folder and the codec list window built
// from the "system.ini" in the Windows folder: the shipped file, lookups, the C100 and C101
// messages, and the tree's nodes for mixed-case, doubled and headerless entries.
#include "common/windowsapi/WindowsAPI.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "studio/StudioGlobals.h"
#include "studio/movies/Codec.h"
#include "studio/movies/Codecs.h"
#include "studio/window/Master.h"
#include "tests/platform/screen/ProgramOnDisplay.h"
#include "tests/platform/screen/XdoTool.h"
#include "tests/studio/support/StudioFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <csignal>

using namespace studio;
using ui::DialogSeam;

namespace {

// Items as the codec information file stores them, one a line.
QByteArray encodedItems(const QStringList &items) {
    // Each character is moved up by CodecInfoShift, but the line ends are written plain, so a
    // reader can split the file into lines before decoding them.
    QByteArray file;
    for (const QString &item : items) {
        for (const QChar c : item)
            file += static_cast<char>(c.unicode() + CodecInfoShift);
        file += "\r\n";
    }
    return file;
}

// Gives the first column of the direct children in tree order, so that a whole node can be
// compared in one expectation.
QStringList childTexts(const QTreeWidgetItem *node) {
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i)
        texts << node->child(i)->text(0);
    return texts;
}

} // namespace

// Fixture that gives each test its own "codec.qn" and "system.ini". Both have to be written before
// the code that reads them is called, and before Codecs::instance() builds the window.
class CodecListTest : public StudioFixture {
protected:
    // The Windows folder is found through XDG_DATA_HOME, so pointing it into the test's folder
    // keeps the user's own "system.ini" out of the tests.
    void SetUp() override {
        StudioFixture::SetUp();
        qputenv("XDG_DATA_HOME", folder.file("data").toUtf8());
    }
    // The codec window is a single shared instance. It is unloaded so that the next test builds
    // its tree from its own files.
    void TearDown() override {
        Codecs::unload();
        qunsetenv("XDG_DATA_HOME");
        StudioFixture::TearDown();
    }
    void writeCodecInfo(const QByteArray &bytes) {
        testing_support::writeFile(Globals.AppFolder + "codec.qn", bytes);
    }
    void writeSystemIni(const QByteArray &bytes) {
        testing_support::writeFile(windowsapi::GetWindowsFolder() + "system.ini", bytes);
    }
    // The box last shown, answered with OK.
    static QString answeredBox() {
        // With no box shown this gives an empty text, so a comparison fails in the ordinary way.
        const auto box = DialogSeam::lastShown();
        return box ? box->text : QString();
    }
};

TEST(CodecInfo, DelimitedItemsEndAtCommasAndLineEnds) {
    // Blanks around plain items are dropped, and quotes keep a comma inside an item. "\r\n" counts
    // as one line end, "\n\n" leaves an empty item between "five" and "six", and the last "\r"
    // adds nothing after "six".
    const QStringList items = DelimitedItems("  one, two  ,\"three, four\"\r\nfive\n\nsix\r");
    EXPECT_EQ(items, (QStringList{"one", "two", "three, four", "five", "", "six"}));
    EXPECT_EQ(DecodeCodecInfoLine(QString(QChar('A' + CodecInfoShift))), "A");
}

TEST_F(CodecListTest, DescriptionsComeFromTheCodecFile) {
    // The code is matched without regard to case, so of "abcd" and "ABCD" the first entry wins. It
    // may be parted from its description by "=" or a blank, and the description keeps its comma. A
    // code that is not listed comes back in capitals inside the "Unknown CODEC" text.
    writeCodecInfo(encodedItems(
        {CodecInfoHeader, "MSVC=Video One", "abcd=First", "ABCD=Second", "IV50 Indeo, five"}));
    const std::pair<const char *, const char *> rows[] = {
        {"msvc", "Video One"},
        {"MSVC", "Video One"},
        {"abcd", "First"},
        {"iv50", "Indeo, five"},
        {"xyz1", "Unknown CODEC (XYZ1)"},
    };
    for (const auto &[code, expected] : rows) {
        SCOPED_TRACE(code);
        EXPECT_EQ(GetCodecDescription(code), expected);
    }
    EXPECT_TRUE(DialogSeam::shown().empty());
}

TEST_F(CodecListTest, AMissingOrBadCodecFileIsToldEachTime) {
    // Each failed lookup shows its own box, so one OK is queued for every call.
    DialogSeam::push(ui::vbOK);
    EXPECT_EQ(GetCodecDescription("mjpg"), "");
    EXPECT_EQ(answeredBox(), "ERROR C100: Can't find CODEC Information file.");
    EXPECT_EQ(DialogSeam::lastShown()->title, "Video Morvanel 2003");

    // Three ways to be bad: an empty file, a header in the wrong case, and a header that was never
    // shifted. All must end in C101 and the text "Error", while a missing file gives C100 and an
    // empty text.
    for (const QByteArray &bad : {QByteArray(), encodedItems({"QN2000 codec INFO 9091"}),
                                  QByteArray("QN2000 CODEC INFO 9091\r\n")}) {
        writeCodecInfo(bad);
        DialogSeam::push(ui::vbOK);
        EXPECT_EQ(GetCodecDescription("mjpg"), "Error");
        EXPECT_EQ(answeredBox(), "ERROR C101: Error in Script Alpha.");
    }
    // The header alone makes a valid file, so the lookup gets as far as "Unknown" and shows no
    // box.
    writeCodecInfo(encodedItems({CodecInfoHeader}));
    EXPECT_EQ(GetCodecDescription("mjpg"), "Unknown CODEC (MJPG)");
}

TEST_F(CodecListTest, TheShippedCodecFileDescribesTheCommonCodes) {
    QFile::copy(testing_support::sourceDir() + "/studio/movies/codec.qn",
                Globals.AppFolder + "codec.qn");
    // "DIB " keeps its blank, because a codec code is four characters long.
    for (const char *code : {"mjpg", "MJPG", "DIB ", "msvc", "cvid", "FMP4", "H264"}) {
        SCOPED_TRACE(code);
        const QString description = GetCodecDescription(code);
        EXPECT_FALSE(description.isEmpty());
        EXPECT_FALSE(description.startsWith("Unknown") || description == "Error");
    }
    EXPECT_TRUE(DialogSeam::shown().empty());
}

TEST_F(CodecListTest, TreeHoldsEveryVideoCodecOfSystemIni) {
    writeCodecInfo(encodedItems({CodecInfoHeader, "msvc=Video One"}));
    // The six entries make four nodes: EARL, MSVC, CVID and iv50. The two spellings of MSVC share
    // one node, and the msacm line is no video codec. [Drivers] stands for 16 bits and [drivers32]
    // for 32.
    writeSystemIni("VIDC.EARL=early.dll\r\n"
                   "[Drivers]\r\nVIDC.MSVC=msvidc.drv\r\nmsacm.imaadpcm=imaadp32.acm\r\n"
                   "[mci]\r\nVIDC.CVID=iccvid.drv\r\n"
                   "[drivers32]\r\nVIDC.msvc=msvidc32.dll\r\nvidc.iv50=ir50_32.dll\r\n");
    Codecs &window = Codecs::instance();
    EXPECT_EQ(window.windowTitle(), "Installed Video Compressors");
    ASSERT_EQ(window.codecs->topLevelItemCount(), 4);

    const QTreeWidgetItem *early = window.node("EARL");
    ASSERT_TRUE(early);
    EXPECT_EQ(early->text(0), "Unknown CODEC (EARL)");
    // This entry comes before any section header, so no number of bits is known yet and its place
    // in the text stays empty.
    EXPECT_EQ(childTexts(early),
              (QStringList{"Bits:  bits", "Signature: EARL", "File: early.dll"}));

    const QTreeWidgetItem *msvc = window.node("msvc");
    ASSERT_TRUE(msvc);
    EXPECT_EQ(msvc->text(0), "Video One");
    // The second entry adds its three lines below those of the first. Each signature keeps the
    // case it has in the file.
    EXPECT_EQ(childTexts(msvc),
              (QStringList{"Bits: 16 bits", "Signature: MSVC", "File: msvidc.drv", "Bits: 32 bits",
                           "Signature: msvc", "File: msvidc32.dll"}));
    EXPECT_EQ(childTexts(window.node("CVID")).first(), "Bits: 16 bits"); // [mci] changes nothing
    EXPECT_EQ(window.node("iv50")->text(0), "Unknown CODEC (IV50)");

    // The button must unload the shared window and not just hide it.
    window.Command1->click();
    EXPECT_FALSE(Codecs::loaded());
}

TEST_F(CodecListTest, NoSystemIniLeavesTheTreeEmptyAndNoCodecFileBlanksTheNodes) {
    Codecs::instance();
    EXPECT_EQ(Codecs::instance().codecs->topLevelItemCount(), 0);
    EXPECT_TRUE(DialogSeam::shown().empty());
    // Without this, instance() would return the empty window already built and the new
    // "system.ini" would not be read.
    Codecs::unload();

    writeSystemIni("[drivers32]\nVIDC.MJPG=mjpeg.dll\nVIDC.YUY2=yuy2.dll\n");
    // One OK for each of the two codecs, since each lookup reports the missing file by itself.
    DialogSeam::push(ui::vbOK);
    DialogSeam::push(ui::vbOK);
    Codecs &window = Codecs::instance();
    ASSERT_EQ(window.codecs->topLevelItemCount(), 2);
    // The text is empty, but the node is still found by its signature and has its three lines.
    EXPECT_EQ(window.node("MJPG")->text(0), "");
    EXPECT_EQ(window.node("YUY2")->childCount(), 3);
    EXPECT_EQ(DialogSeam::shown().size(), 2u);
}

TEST_F(CodecListTest, WhatCodecNamesTheCompressorOfAChosenMovie) {
    QFile::copy(testing_support::sourceDir() + "/studio/movies/codec.qn",
                Globals.AppFolder + "codec.qn");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=1",
                  "-c:v", "mjpeg", folder.file("clip.avi")});
    ffmpeg.waitForFinished(60'000);
    // The name ends in .avi but the content is text, so the answer has to come from what is in the
    // file.
    testing_support::writeFile(folder.file("notes.avi"), "just some text");
    Master &master = loadStudio("none");

    DialogSeam::push(folder.file("clip.avi"));
    DialogSeam::push(ui::vbOK);
    // Each call takes two answers in turn: the movie for the open dialog, then OK for the box with
    // the result.
    master.VideoMenu_Click(6);
    EXPECT_EQ(answeredBox(),
              "Filename: clip.avi\r\nCompressed with:\r\nMotion JPEG: every frame a JPEG picture");

    DialogSeam::push(folder.file("notes.avi"));
    DialogSeam::push(ui::vbOK);
    master.VideoMenu_Click(6);
    EXPECT_EQ(answeredBox(), "Filename: notes.avi\r\nThis file has no AVI video stream.");

    // A stream whose handler is four zero bytes needs no codec.
    QProcess raw;
    raw.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                         "testsrc=size=64x48:rate=5:duration=1", "-c:v", "rawvideo", "-pix_fmt",
                         "bgr24", "-vtag", "0x00000000", folder.file("raw.avi")});
    raw.waitForFinished(60'000);
    DialogSeam::push(folder.file("raw.avi"));
    DialogSeam::push(ui::vbOK);
    master.VideoMenu_Click(6);
    EXPECT_EQ(answeredBox(), "Filename: raw.avi\r\nIs not compressed. Codec not required.");

    const size_t boxes = DialogSeam::shown().size();
    DialogSeam::pushCancel();
    master.VideoMenu_Click(6);
    EXPECT_EQ(DialogSeam::shown().size(), boxes + 1); // the open dialog alone
}

// The real studio started in a folder without "codec.qn" reads the copy the build puts beside
// it: after its notice the codec list opens at once, with no "Can't find" box before it.
TEST(CodecListProgram, FindsTheCodecFileBesideTheProgram) {
    testing_support::TempFolder data;
    QDir().mkpath(data.file("morvanel"));
    testing_support::writeFile(data.file("morvanel/system.ini"),
                               "[drivers32]\r\nVIDC.MJPG=mjpeg.dll\r\n");
    // The variable is set while ProgramOnDisplay is constructed and removed again before start(),
    // so the constructor is where the program's environment has to be taken.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    XvfbDisplay desktop(1024, 768);
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
    ProgramOnDisplay studio(testing_support::programPath(QStringLiteral("rivo2")), desktop.name());
    qunsetenv("XDG_DATA_HOME");
    // The premise of the test: with a copy in this folder, finding the file would not show that
    // the one beside the program is used.
    ASSERT_FALSE(QFile::exists(studio.folder() + "/codec.qn"));
    studio.start();
    const QString splash = studio.waitForWindows(1);
    ASSERT_FALSE(splash.isEmpty());
    // Each wait is given the windows already known, so it returns only a new one. The list
    // therefore grows with every step.
    const QString main = studio.waitForAnotherWindow({splash});
    ASSERT_FALSE(main.isEmpty());

    // "Video Settings" by its key, then its sixth command, "Video Codecs" (the test card has
    // the three commands before the first separator).
    ASSERT_TRUE(xdo::pressKey(desktop.name(), main, "alt+s"));
    const QString menu = studio.waitForAnotherWindow({splash, main});
    ASSERT_FALSE(menu.isEmpty());
    ASSERT_TRUE(xdo::run(desktop.name(), {"key", "Down", "Down", "Down", "Down", "Return"}));
    const QString notice = studio.waitForAnotherWindow({splash, main, menu});
    ASSERT_FALSE(notice.isEmpty());
    ASSERT_TRUE(xdo::pressKey(desktop.name(), notice, "Return"));

    // A "Can't find" box would be the next new window here, and its title would fail the
    // comparison below.
    const QString next = studio.waitForAnotherWindow({splash, main, menu, notice});
    ASSERT_FALSE(next.isEmpty());
    EXPECT_EQ(
        xdo::run(desktop.name(), {"getwindowname", next}).value_or("").trimmed().toStdString(),
        "Installed Video Compressors");
    // SIGTERM must end the studio in an orderly way, with exit code 0, even with the codec list
    // open.
    EXPECT_EQ(studio.endBy(SIGTERM), 0);
}
