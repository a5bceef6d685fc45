// Grabs of a private X desktop through the program's own commands: at the screen's size and
// at a target size, on 24- and 16-bit screens, of the primary monitor only; "Copy to
// Clipboard"; "Save as..." to JPEG and BMP files read back by real decoders.
#include "platform/clipboard/Clipboard.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/screen/ScreenGrabber.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "screencap/MasterModule.h"
#include "screencap/RecorderSettings.h"
#include "screencap/SetupForm.h"
#include "screencap/WindowsAPI.h"
#include "tests/platform/capture/DiskLimits.h"
#include "tests/platform/capture/MediaProbe.h"
#include "tests/screencap/ScreencapFixture.h"

#include <QFile>
#include <QProcess>

namespace {

using screencap::Recorder;
using screencap::SetupForm;

// Adds nothing to the shared fixture. Its own name gathers these tests in one suite, and
// GoogleTest builds a fresh object for each of them.
class DesktopGrab : public ScreencapFixture {};

// What a decoder makes of a saved file, as RGB rows.
QImage decoded(const QString &path, int width, int height) {
    // A failed decode gives no bytes; the null image returned then has no size and no colours to
    // compare.
    const QByteArray rgb = media_probe::decodedRgb(path, width, height);
    if (rgb.isEmpty()) return {};
    // The QImage only borrows the bytes of rgb, so copy() has to give it pixels of its own before
    // rgb goes out of scope. The stride is spelled out because QImage otherwise takes rows to be
    // padded to four bytes: 30 pixels are 90 bytes here, not 92.
    return QImage(reinterpret_cast<const uchar *>(rgb.constData()), width, height, width * 3,
                  QImage::Format_RGB888)
        .copy();
}

TEST_F(DesktopGrab, GrabsTheWholeScreenAtItsSizeOrScaledToTheTarget) {
    struct Row {
        int width, height, depth;
        bool resize;
        QString size; // the size list's entry
        QSize expected;
    };
    // Rows without the tick still put 160x120 in the size field, which must then count for
    // nothing: 320x200 stays 320x200. Ticked rows cover shrinking (640x480 to 352x288), enlarging
    // (640x480 to 800x600) and a change of proportions (320x200 to 160x120).
    const Row rows[] = {
        {320, 200, 24, false, "160x120", {320, 200}}, {320, 200, 24, true, "160x120", {160, 120}},
        {640, 480, 24, false, "160x120", {640, 480}}, {640, 480, 24, true, "800x600", {800, 600}},
        {640, 480, 24, true, "352x288", {352, 288}},  {320, 240, 16, false, "160x120", {320, 240}},
        {320, 240, 16, true, "640x480", {640, 480}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(QStringLiteral("%1x%2x%3 to %4")
                         .arg(row.width)
                         .arg(row.height)
                         .arg(row.depth)
                         .arg(row.resize ? row.size : "screen")
                         .toStdString());
        // The program of the row before is ended while its desktop still stands, so that each row
        // starts anew on its own screen. The first row finds no form loaded.
        if (SetupForm::loaded()) SetupForm::instance().exitProgram();
        useDesktop(row.width, row.height, row.depth);
        loadProgram();
        // Before anything is confirmed the target is the screen's own size, whatever the row asks
        // for later.
        EXPECT_EQ(QSize(Recorder.TargetWidth, Recorder.TargetHeight), QSize(row.width, row.height));
        SetupForm &form = SetupForm::instance();
        // Setting the controls changes no grab by itself; the OK click below carries their values
        // into the recorder.
        form.StrechImage->setValue(row.resize ? 1 : 0);
        form.FormatCombo->setText(row.size);
        form.OKButton_Click();
        ASSERT_TRUE(form.TakeSnapshot());
        const QImage grab = form.AuxPic->Image();
        EXPECT_EQ(grab.size(), row.expected);
        // A 16-bit screen keeps fewer bits of each colour than were painted, so the check is told
        // the depth.
        EXPECT_TRUE(showsQuadrants(grab, row.depth));
    }
}

// The stored size takes effect when the settings are confirmed, not at the start.
TEST_F(DesktopGrab, StoredSizeWaitsForTheSettingsToBeConfirmed) {
    // Written before loadProgram, since the start reads the store: "Yes" comes back as a ticked
    // box and index "1" as the entry 320x200.
    screencap::writeRecorderSetting("Resize", "Yes");
    screencap::writeRecorderSetting("Resolution", "1");
    loadProgram();
    SetupForm &form = SetupForm::instance();
    ASSERT_TRUE(form.TakeSnapshot());
    EXPECT_EQ(form.AuxPic->Image().size(), QSize(Width, Height));
    EXPECT_EQ(form.StrechImage->Value(), 1);
    EXPECT_EQ(form.FormatCombo->Text(), "320x200");
    // No control was touched since the start, so the confirmation alone makes the stored size
    // count.
    form.OKButton_Click();
    ASSERT_TRUE(form.TakeSnapshot());
    EXPECT_EQ(form.AuxPic->Image().size(), QSize(320, 200));
}

// On several monitors the screen is the primary one, in X pixels, not the whole root.
TEST_F(DesktopGrab, GrabsOnlyThePrimaryMonitor) {
    // The root is two monitors wide: the expected pattern goes on its left half and plain white on
    // its right, so a grab of the root or of the wrong half cannot pass.
    useDesktop(640, 200);
    ASSERT_TRUE(screen_pattern::paint(desktop->name(), screen_pattern::quadrants(320, 200)));
    ASSERT_TRUE(
        screen_pattern::paint(desktop->name(), {{QRect(320, 0, 320, 200), QColor(255, 255, 255)}}));
    // The last argument is the index of the primary monitor, here the left one. It is listed
    // second so that taking the first monitor of the list would grab the white half. The layout
    // must stand before loadProgram, which reads the target size.
    ASSERT_TRUE(screen_pattern::setMonitors(desktop->name(),
                                            {QRect(320, 0, 320, 200), QRect(0, 0, 320, 200)}, 1));
    loadProgram();
    EXPECT_EQ(QSize(Recorder.TargetWidth, Recorder.TargetHeight), QSize(320, 200));
    ASSERT_TRUE(SetupForm::instance().TakeSnapshot());
    EXPECT_TRUE(showsQuadrants(SetupForm::instance().AuxPic->Image()));
}

// A display settings tool gives the desktop another size while the program runs: "Copy to
// Clipboard" and "Save as..." grab the whole desktop at its size of the moment, without a
// failure, whether it grew or shrank since the program started.
TEST_F(DesktopGrab, GrabFollowsTheDesktopWhenItsSizeChanges) {
    // Made at 640x400, the largest size used below, then shrunk before the program loads. The
    // later 640x400 is thus more than the program saw at its start.
    useDesktop(640, 400);
    // Each resize is followed by a new painting, as the quadrants must fill the new size to be
    // recognised. A failed resize paints nothing.
    const auto resize = [&](QSize size) {
        return screen_pattern::resizeScreen(desktop->name(), size.width(), size.height()) &&
               screen_pattern::paint(desktop->name(),
                                     screen_pattern::quadrants(size.width(), size.height()));
    };
    ASSERT_TRUE(resize(QSize(320, 200)));
    loadProgram();
    SetupForm &form = SetupForm::instance();
    // The size at the start, then a growth in both directions, then a shrink that still leaves the
    // desktop larger than at the start.
    for (const QSize size : {QSize(320, 200), QSize(640, 400), QSize(480, 300)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        ASSERT_TRUE(resize(size));
        // The file dialog is counted among the boxes shown, so exactly one more is expected at the
        // end of the round; a failure message would make it two.
        const auto boxes = ui::DialogSeam::shown().size();
        // Emptied in each round, or the picture copied in the round before could stand in for a
        // copy that failed.
        clipboard::clear(clipboard::Target::Both);
        form.Menu->click(screencap::CopyToClipboardItem);
        const QImage copied = clipboard::frame(clipboard::Target::Desktop);
        EXPECT_EQ(copied.size(), size);
        EXPECT_TRUE(showsQuadrants(copied));
        const QString path = folder.file(QStringLiteral("still%1.bmp").arg(size.width()));
        form.Dialog->FilterIndex = 2;
        // The answer is queued before the click, because the dialog is opened, and takes it,
        // within the click.
        ui::DialogSeam::push(path);
        form.Menu->click(screencap::SaveAsItem);
        EXPECT_TRUE(showsQuadrants(decoded(path, size.width(), size.height())));
        EXPECT_EQ(ui::DialogSeam::shown().size(), boxes + 1) << lastBoxText().toStdString();
    }
}

// Drives the grabber without the program: each way of transfer is tried on both depths, in three
// pixel formats and once scaled.
TEST_F(DesktopGrab, GrabsThroughSharedMemoryAndPlainRequestsAlike) {
    for (auto transfer : {screen::Transfer::Automatic, screen::Transfer::Plain})
        for (int depth : {24, 16}) {
            SCOPED_TRACE(depth);
            useDesktop(96, 64, depth);
            auto grabber = screen::ScreenGrabber::open(desktop->name(), transfer);
            ASSERT_TRUE(grabber) << screen::ScreenGrabber::openError().toStdString();
            // A 24-bit screen hands out its pixels in 32 bits each, a 16-bit one in 16, so the two
            // depths take different conversions.
            EXPECT_EQ(grabber->pixelLayout().bitsPerPixel, depth == 16 ? 16 : 32);
            for (auto format : {screen::PixelFormat::Rgb32, screen::PixelFormat::Rgb24,
                                screen::PixelFormat::Bgr24})
                EXPECT_TRUE(showsQuadrants(grabber->grab(format), depth));
            // The scaled grab keeps the proportions of 96x64. Its rows of 30 three-byte pixels
            // make 90 bytes, no multiple of four, so a mistake about row padding would slant the
            // picture.
            EXPECT_TRUE(showsQuadrants(
                grabber->grabScaled(QRect(0, 0, 96, 64), QSize(30, 20), screen::PixelFormat::Bgr24),
                depth));
        }
}

TEST_F(DesktopGrab, CopyToClipboardPutsTheGrabOnTheClipboard) {
    loadProgram();
    clipboard::clear(clipboard::Target::Both);
    SetupForm::instance().Menu->click(screencap::CopyToClipboardItem);
    const QImage copied = clipboard::frame(clipboard::Target::Desktop);
    EXPECT_EQ(copied.size(), QSize(Width, Height));
    EXPECT_TRUE(showsQuadrants(copied));
}

TEST_F(DesktopGrab, SaveAsWritesJpegAndBmpThatDecodersReadUpright) {
    loadProgram();
    SetupForm &form = SetupForm::instance();
    struct Row {
        QString name;
        int filterIndex;
        const char *magic;
    };
    // JPEG files begin with the bytes FF D8, BMP files with "BM". The third row has no extension:
    // the filter alone makes it a JPEG, and the file is expected under exactly the name given.
    const Row rows[] = {
        {"still.jpg", 1, "\xFF\xD8"}, {"still.bmp", 2, "BM"}, {"plain", 1, "\xFF\xD8"}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        const QString path = folder.file(row.name);
        form.Dialog->FilterIndex = row.filterIndex;
        ui::DialogSeam::push(path);
        form.Menu->click(screencap::SaveAsItem);
        ASSERT_TRUE(QFile::exists(path));
        EXPECT_TRUE(testing_support::readFile(path).startsWith(row.magic));
        // The quadrants also show the orientation: BMP files commonly store their rows from the
        // bottom up, and a flipped picture would swap top and bottom.
        EXPECT_TRUE(showsQuadrants(decoded(path, Width, Height)));
    }
    // djpeg, libjpeg's own decoder, reads the JPEG too.
    QProcess djpeg;
    // Reads the file the first row left in the folder. With -pnm a colour picture comes out as
    // PPM, which QImage can load from memory.
    djpeg.start("djpeg", {"-pnm", folder.file("still.jpg")});
    ASSERT_TRUE(djpeg.waitForFinished(30000));
    EXPECT_EQ(djpeg.exitCode(), 0);
    QImage fromDjpeg;
    fromDjpeg.loadFromData(djpeg.readAllStandardOutput(), "PPM");
    EXPECT_TRUE(showsQuadrants(fromDjpeg));
}

TEST_F(DesktopGrab, SaveAsThatCannotWriteSaysSoAndACancelWritesNothing) {
    loadProgram();
    SetupForm &form = SetupForm::instance();
    for (int filterIndex : {1, 2}) {
        // The folder "missing" is not created, so both the JPEG and the BMP writer fail to open
        // the file.
        const QString path = folder.file("missing/still.jpg");
        form.Dialog->FilterIndex = filterIndex;
        // Answers are taken in the order they are queued: the path goes to the file dialog, vbOK
        // to the failure box after it.
        ui::DialogSeam::push(path);
        ui::DialogSeam::push(ui::vbOK);
        form.Menu->click(screencap::SaveAsItem);
        EXPECT_EQ(lastBoxText(), "Cannot write " + path);
    }
    ui::DialogSeam::pushCancel();
    const auto boxes = ui::DialogSeam::shown().size();
    form.Menu->click(screencap::SaveAsItem);
    EXPECT_EQ(ui::DialogSeam::shown().size(), boxes + 1); // the file dialog alone
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

// On a full disk the box says the disk is full, and a picture saved there before stays whole.
TEST_F(DesktopGrab, SaveAsOnAFullDiskSaysSoAndKeepsTheEarlierFile) {
    disk_limits::SmallDisk disk(1 << 20);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    loadProgram();
    SetupForm &form = SetupForm::instance();
    const auto pathFor = [&](int filterIndex) {
        return disk.file(filterIndex == 1 ? "still.jpg" : "still.bmp");
    };
    for (int filterIndex : {1, 2})
        testing_support::writeFile(pathFor(filterIndex), "an earlier picture");
    // Filled only after the earlier pictures are written, while there was still room for them.
    disk.fillAll();
    for (int filterIndex : {1, 2}) {
        SCOPED_TRACE(filterIndex);
        const QString path = pathFor(filterIndex);
        form.Dialog->FilterIndex = filterIndex;
        ui::DialogSeam::push(path);
        ui::DialogSeam::push(ui::vbOK);
        form.Menu->click(screencap::SaveAsItem);
        EXPECT_EQ(lastBoxText(), "The disk is full: " + path + " could not be written.");
        // The old bytes can survive only if the save does not empty the existing file before it
        // knows that the new picture fits.
        EXPECT_EQ(testing_support::readFile(path), "an earlier picture");
    }
}

} // namespace
