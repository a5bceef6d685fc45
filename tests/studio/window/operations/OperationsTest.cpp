#include "studio/window/Operations.h"
#include "platform/basic/RuntimeError.h"
#include "platform/capture/VideoFormatDialog.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Colors.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "studio/Main.h"
#include "studio/StudioGlobals.h"
#include "studio/capture/CallBacks.h"
#include "studio/capture/CaptureModes.h"
#include "studio/capture/Fullscreen.h"
#include "studio/capture/MainModule.h"
#include "studio/capture/MultipleImageShot.h"
#include "studio/capture/VideoScreen.h"
#include "studio/movies/MovieViewer.h"
#include "studio/stills/Image.h"
#include "studio/stills/MultiImage.h"
#include "studio/stills/TextStamp.h"
#include "studio/window/Master.h"
#include "studio/window/MotionDetector.h"
#include "tests/common/imagetools/ImageTools.h"
#include "tests/platform/capture/DiskLimits.h"
#include "tests/platform/capture/MediaProbe.h"
#include "tests/studio/support/StudioFixture.h"
#include "tests/support/FtpServer.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

using namespace studio;
using ui::DialogSeam;

namespace {

constexpr std::uint32_t StampGreen = ui::rgb(7, 250, 9);

int framesIn(const QString &avi) {
    const auto result = image_tools::run(
        "ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                    "stream=nb_read_frames", "-of", "csv=p=0", avi});
    return result.output.trimmed().toInt();
}

int pixelsOfColour(const QImage &picture, QColor colour) {
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelColor(x, y) == colour) ++count;
    return count;
}

} // namespace

// The real studio on the test card, in a program folder of its own.
class OperationsTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        useDrivers("testcard");
        Globals.JpegQuality = 90;
        Globals.EventSounds = "0";
        master().show();
        ASSERT_TRUE(driverConnected());
        waitForLiveFrame();
    }
    static Master &master() { return Master::instance(); }
    // The test card's frames are 4:3; the "no video" picture is 320 x 200.
    static void waitForLiveFrame() {
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                VideoScreen::instance().ImageOnClipboard();
                const QImage frame = clipboard::frame();
                return !frame.isNull() && frame.size() != QSize(320, 200);
            },
            10000));
    }
    // A name alone lies in the test's folder; a full path is taken as it is.
    void startSeries(int output, const QString &name) {
        master().MultipleImageMode->setListIndex(output);
        master().MainToolbar->click("multiple");
        Globals.CaptureFileName = QFileInfo(name).isAbsolute() ? name : folder.file(name);
        master().OperationBar->click("record");
        ASSERT_EQ(master().OperationBar->button("record").Image(), "stop");
    }
    // A status tick that ran while the series was closing may show "stop" until the capture
    // window reports the end.
    void stopSeries() {
        master().OperationBar->click("record");
        EXPECT_TRUE(QTest::qWaitFor(
            [] { return master().OperationBar->button("record").Image() == "record"; }, 10000));
    }
    // The series' shots go up to the server's folder "cam".
    static void uploadShotsTo(testing_support::FtpServer &server) {
        server.makeFolder("cam");
        settings::saveSetting("QN", "NET", "HANGUP", "0");
        Globals.FtpTarget.URL = server.host();
        Globals.FtpTarget.Port = static_cast<std::int16_t>(server.port());
        Globals.FtpTarget.Username = server.user();
        Globals.FtpTarget.Password = server.password();
        Globals.FtpTarget.Directory = "cam";
        master().MultipleImageToolbar->button("ftp").setValue(1);
    }
    void stampTextInGreen() {
        Globals.StampTextColor = StampGreen;
        for (ui::Toolbar *toolbar : {master().ImageToolbar, master().MultipleImageToolbar2})
            toolbar->button("text").setValue(1);
        master().ImageText->setText("WWWWWW");
        master().MultipleImageText->setText("WWWWWW");
    }
};

TEST(CaptureFileNames, ExtensionIsReplacedAtTheDot) {
    const std::pair<const char *, const char *> rows[] = {
        {"/home/u/movie.bmp", "/home/u/movie.avi"}, {"/home/u/clip.mpeg", "/home/u/clip.avi"},
        {"/home/u/ab", "/home/u/ab.avi"},           {"a", "a.avi"},
        {"/home/u.v/clip", "/home/u.v/clip.avi"},   {"", ""},
    };
    for (const auto &[name, expected] : rows)
        EXPECT_EQ(withExtension(name, "avi"), expected) << name;
    EXPECT_EQ(ShotFileName("/x/capture.bmp", 1, 1), "/x/capture00001.bmp");
    EXPECT_EQ(ShotFileName("/x/capture.bmp", 2, 123456), "/x/capture123456.jpg");
    EXPECT_EQ(ShotFileName("/x/capture.bmp", 3, 9), "/x/capture.bmp");
    EXPECT_EQ(ShotFileName("/x/clip.mpeg", 4, 9), "/x/clip.jpg");
}

TEST_F(OperationsTest, ModeSwitchesSetButtonsBandsAndTheFileName) {
    Master &m = master();
    Globals.CaptureFileName = folder.file("clip.mpeg");
    m.MovieDisableLimit->setValue(1);
    m.MainToolbar->click("movie");
    EXPECT_EQ(Globals.CaptureFileName, folder.file("clip.avi"));
    EXPECT_EQ(m.MasterStatus->panel("filename").Text(), "Filename: " + folder.file("clip.avi"));
    EXPECT_EQ(m.MovieDisableLimit->Value(), 0);
    EXPECT_EQ(m.OperationBar->button("record").Caption(), "Rec/Stop");

    m.MainToolbar->click("image");
    EXPECT_EQ(Globals.CaptureFileName, folder.file("clip.avi"));
    EXPECT_EQ(m.MasterStatus->panel("filename").Text(), "");
    EXPECT_EQ(m.OperationBar->button("record").Image(), "pause");
    EXPECT_EQ(m.OperationBar->button("record").Caption(), "Capture");

    struct Row {
        int output;
        const char *name;
    };
    for (const Row &r : {Row{0, "clip.avi"}, Row{1, "clip.bmp"}, Row{2, "clip.jpg"},
                         Row{3, "clip.bmp"}, Row{4, "clip.jpg"}, Row{5, "clip.jpg"}}) {
        m.MultipleImageMode->setListIndex(r.output);
        m.MainToolbar->click("multiple");
        EXPECT_EQ(Globals.CaptureFileName, folder.file(r.name)) << r.output;
        EXPECT_EQ(m.MasterStatus->panel("filename").Text().isEmpty(), r.output == 5);
    }
    for (const char *band : {"movie", "image", "avibuilder"})
        EXPECT_FALSE(m.MasterBar->band(band).Visible());
    EXPECT_TRUE(m.MainToolbar->button("multiple").down());

    m.MainToolbar->click("avibuilder");
    EXPECT_FALSE(m.MasterBar->band("operation").Visible());
    EXPECT_TRUE(m.MasterBar->band("avibuilder").Visible());
    EXPECT_TRUE(m.MasterBar->band("device").Visible());
    EXPECT_EQ(m.MainToolbar->button("multiple").Value(), 0);

    SetAudioEnabled(false);
    EXPECT_TRUE(m.AudioMenu->item(0)->isChecked());
    EXPECT_FALSE(m.AudioMenu->item(1)->isChecked());
    EXPECT_FALSE(m.AudioRate->isEnabled());
    SetAudioEnabled(true);
    EXPECT_EQ(m.MovieToolbar->button("audio").Value(), 1);
    EXPECT_TRUE(m.AudioBits->isEnabled());
}

// After the first connection the capture file name reads empty; the start in movie mode
// must leave it so, and the status pump then gives the default name.
TEST_F(OperationsTest, TheStartLeavesTheDefaultCaptureFileName) {
    EXPECT_TRUE(QTest::qWaitFor([] { return !Globals.CaptureFileName.isEmpty(); }, 5000));
    EXPECT_EQ(QFileInfo(Globals.CaptureFileName).fileName(), "capture.avi")
        << Globals.CaptureFileName.toStdString();
}

TEST_F(OperationsTest, ChoosingTheMovieFileNameAndCancellingIt) {
    Master &m = master();
    Globals.CaptureFileName = folder.file("before.avi");
    DialogSeam::pushCancel();
    m.MovieToolbar->click("filename");
    EXPECT_EQ(Globals.CaptureFileName, folder.file("before.avi"));
    DialogSeam::push(folder.file("chosen.avi"));
    m.MovieToolbar->click("filename");
    EXPECT_EQ(Globals.CaptureFileName, folder.file("chosen.avi"));
    EXPECT_EQ(m.MasterStatus->panel("filename").Text(), "Filename: " + folder.file("chosen.avi"));
}

TEST_F(OperationsTest, MovieModeRecordsAnAviOfTheTestCard) {
    Master &m = master();
    m.MainToolbar->click("movie");
    Globals.CaptureFileName = folder.file("movie.avi");
    m.MovieSecondsControl->setValue(2);
    m.OperationBar->click("record");
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            return framesIn(Globals.CaptureFileName) > 0 &&
                   Globals.CaptureStatus.fCapturingNow == 0;
        },
        30000));
    EXPECT_TRUE(image_tools::probeStream(folder.file("movie.avi")).contains(" 320 240"))
        << image_tools::probeStream(folder.file("movie.avi")).toStdString();
}

TEST_F(OperationsTest, ImageModeTakesAStampedStillIntoTheImageWindow) {
    Master &m = master();
    stampTextInGreen();
    m.MainToolbar->click("image");
    m.OperationBar->click("record");
    Image &window = Image::instance();
    EXPECT_EQ(window.windowTitle(), "Untitled ");
    EXPECT_TRUE(window.subWindow()->isVisible());
    EXPECT_GT(pixelsOfColour(window.MasterImage->Image(), QColor(7, 250, 9)), 5);
    EXPECT_EQ(window.ResetPicture->Picture(), window.MasterImage->Image());
    EXPECT_EQ(m.OperationBar->button("record").Image(), "pause");
    // A second still goes into the same window.
    m.OperationBar->click("record");
    EXPECT_EQ(&Image::instance(), &window);
}

// Each output of a series by the Shoot button: files read back by real decoders.
TEST_F(OperationsTest, SeriesWritesEachOutputKind) {
    struct Row {
        int output;
        QStringList files;
        const char *codec;
    };
    const Row rows[] = {
        {1, {"shot00001.bmp", "shot00002.bmp"}, "bmp"},
        {2, {"shot00001.jpg", "shot00002.jpg"}, "mjpeg"},
        {3, {"shot.bmp"}, "bmp"},
        {4, {"shot.jpg"}, "mjpeg"},
    };
    stampTextInGreen();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.output);
        startSeries(r.output, "shot.xyz");
        master().Shooter->click();
        master().Shooter->click();
        EXPECT_EQ(master().StatusString->Caption().startsWith("Image no. 2") ||
                      master().StatusString->Caption().contains("shot"),
                  true);
        stopSeries();
        EXPECT_FALSE(master().Shooter->isEnabled());
        for (const QString &file : r.files) {
            EXPECT_EQ(image_tools::probeStream(folder.file(file)), QString(r.codec) + " 320 240");
            if (QString(r.codec) == "bmp") {
                EXPECT_GT(pixelsOfColour(image_tools::decodeWithFfmpeg(folder.file(file)),
                                         QColor(7, 250, 9)),
                          5);
            }
        }
        const int written = int(QDir(folder.path()).entryList({"shot*"}, QDir::Files).size());
        EXPECT_EQ(written, int(r.files.size()));
        for (const QString &file : QDir(folder.path()).entryList({"shot*"}, QDir::Files))
            QFile::remove(folder.file(file));
    }
    // The clipboard output: the user's clipboard holds the stamped still.
    startSeries(5, "shot.jpg");
    master().Shooter->click();
    EXPECT_EQ(MultiImage::instance().windowTitle(), "Clipboard");
    EXPECT_GT(pixelsOfColour(clipboard::frame(clipboard::Target::Desktop), QColor(7, 250, 9)), 5);
    stopSeries();
    EXPECT_FALSE(MultiImage::loaded());
}

TEST_F(OperationsTest, SeriesToAviAppendsOneFramePerShot) {
    startSeries(0, "series.avi");
    for (int shot = 0; shot < 3; ++shot)
        master().Shooter->click();
    stopSeries();
    EXPECT_EQ(framesIn(folder.file("series.avi")), 3);
}

TEST_F(OperationsTest, ANewSeriesGoesOnFromTheFirstUnusedNumber) {
    startSeries(1, "keep.bmp");
    master().Shooter->click();
    master().Shooter->click();
    stopSeries();
    const QByteArray first = testing_support::readFile(folder.file("keep00001.bmp"));
    startSeries(1, "keep.bmp");
    master().Shooter->click();
    stopSeries();
    EXPECT_EQ(testing_support::readFile(folder.file("keep00001.bmp")), first);
    EXPECT_TRUE(QFileInfo::exists(folder.file("keep00003.bmp")));
}

// The image-number macro of the stamp shows the number the file carries.
TEST_F(OperationsTest, AShotStampsTheNumberOfItsFile) {
    testing_support::writeFile(folder.file("frm00001.bmp"), "earlier series");
    stampTextInGreen();
    master().MultipleImageText->setText("&FRM&");
    startSeries(1, "frm.bmp");
    master().Shooter->click();
    stopSeries();
    const auto greenMask = [](const QImage &picture) {
        QImage mask(picture.size(), QImage::Format_Mono);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                mask.setPixel(x, y, picture.pixelColor(x, y) == QColor(7, 250, 9));
        return mask;
    };
    PictureBox expected;
    QImage black(320, 240, QImage::Format_RGB32);
    black.fill(Qt::black);
    expected.setPicture(black);
    InsertTextOnImage(expected, StampOff, 0, StampPosition(0), StampOff, 0, StampPosition(0),
                      StampOn, StampGreen,
                      StampPosition(master().MultipleImageTextPosition->ListIndex()), "2");
    EXPECT_EQ(greenMask(image_tools::decodeWithFfmpeg(folder.file("frm00002.bmp"))),
              greenMask(expected.Image()));
}

// A trigger firing while a shot lets events run is dropped, not nested.
TEST_F(OperationsTest, AShotDoesNotReenterItself) {
    startSeries(1, "once.bmp");
    QTimer::singleShot(0, [] { ShootMultipleImage(); });
    master().Shooter->click();
    QApplication::processEvents();
    stopSeries();
    EXPECT_EQ(QDir(folder.path()).entryList({"once*"}, QDir::Files), QStringList{"once00001.bmp"});
}

// A stop while a shot lets events run ends that shot: no file numbered after the stop, and
// the preview window stays closed.
TEST_F(OperationsTest, AStopWhileAShotRunsDropsTheShot) {
    startSeries(1, "halt.bmp");
    QTimer::singleShot(0, [this] { stopSeries(); });
    master().Shooter->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(MultiImage::loaded());
    EXPECT_TRUE(QDir(folder.path()).entryList({"halt*"}, QDir::Files).isEmpty());
}

TEST_F(OperationsTest, TimerTriggerShootsAtItsInterval) {
    master().TriggerType->click("timer");
    master().MultipleImageSecondsControl->setValue(1);
    startSeries(2, "timed.jpg");
    EXPECT_TRUE(master().MultipleImageTimer->Enabled());
    EXPECT_EQ(Globals.ShotInterval, 1);
    EXPECT_TRUE(QTest::qWaitFor([this] { return QFileInfo::exists(folder.file("timed00002.jpg")); },
                                15000));
    stopSeries();
    EXPECT_FALSE(master().MultipleImageTimer->Enabled());
    EXPECT_EQ(image_tools::probeStream(folder.file("timed00001.jpg")), "mjpeg 320 240");
}

// The test card moves; with no tolerance the detector fires, through the frame slot alone.
TEST_F(OperationsTest, MotionTriggerShootsWhenThePictureChanges) {
    QApplication::clipboard()->setText("the user's own text");
    Globals.MotionSensitivity = 0;
    master().TriggerType->click("motion");
    startSeries(1, "moved.bmp");
    EXPECT_TRUE(Globals.MotionTriggersShot);
    EXPECT_TRUE(master().MotionTimer->Enabled());
    EXPECT_TRUE(QTest::qWaitFor([this] { return QFileInfo::exists(folder.file("moved00001.bmp")); },
                                20000));
    stopSeries();
    EXPECT_FALSE(master().MotionTimer->Enabled());
    EXPECT_EQ(QApplication::clipboard()->text(), "the user's own text");
}

TEST_F(OperationsTest, MotionArmedInMovieModeStartsTheRecordingWithoutAsking) {
    settings::saveSetting("QN", "MD", "OQ", "1");
    Globals.MotionSensitivity = 0;
    master().MainToolbar->click("movie");
    Globals.CaptureFileName = folder.file("motion.avi");
    testing_support::writeFile(Globals.CaptureFileName, "old");
    master().MovieSecondsControl->setValue(1);
    master().OperationBar->click("motion");
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            return Globals.CaptureStatus.fCapturingNow == 1 ||
                   framesIn(Globals.CaptureFileName) > 0;
        },
        20000));
    EXPECT_FALSE(master().MotionTimer->Enabled());
    EXPECT_TRUE(DialogSeam::shown().empty());
}

TEST_F(OperationsTest, SnapshotsOpenNewWindowsAndLeaveNoTemporaryFile) {
    SnapshotToImageWindow();
    SnapshotToImageWindow();
    SnapshotToClipboard();
    QList<Image *> windows;
    for (QMdiSubWindow *child : master().ClientArea->subWindowList())
        if (auto *window = qobject_cast<Image *>(child->widget())) windows << window;
    ASSERT_EQ(windows.size(), 3);
    EXPECT_EQ(windows[0]->windowTitle(), "Untitled");
    EXPECT_EQ(windows[1]->windowTitle(), "Untitled");
    EXPECT_EQ(windows[2]->windowTitle(), "Image On Clipboard");
    EXPECT_EQ(windows[0]->MasterImage->size(), QSize(320, 240));
    EXPECT_EQ(clipboard::frame(clipboard::Target::Desktop), windows[2]->MasterImage->Image());
    EXPECT_FALSE(QFileInfo::exists(SnapshotTempFile()));
}

TEST(MotionFigure, GridReachesPastTheFrame) {
    QImage frame(320, 240, QImage::Format_RGB32);
    frame.fill(QColor(0, 1, 0)); // colour number 256
    const double figure = MotionFigure(frame, 96);
    // 11 rows of 14 points; inside the frame 6 rows of 8 points read 256, the rest -1.
    EXPECT_NEAR(figure, (48 * 256.0 - 106) / 154, 1e-9);
    EXPECT_EQ(MotionFigure(QImage(), 96), 0);
}

// The question comes only when the setting is exactly 1 and the file is there; No keeps it.
TEST_F(OperationsTest, MovieStartAsksBeforeReplacingAnExistingFile) {
    struct Row {
        const char *setting;
        bool exists;
        int answer; // 0: no question expected
        bool recorded;
    };
    const Row rows[] = {
        {"1", true, ui::vbNo, false},
        {"1", false, 0, true},
        {"0", true, 0, true},
        {"2", true, 0, true},
    };
    master().MainToolbar->click("movie");
    master().MovieSecondsControl->setValue(1);
    int run = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(run);
        settings::saveSetting("QN", "MD", "OQ", r.setting);
        Globals.CaptureFileName = folder.file(QString("ask%1.avi").arg(run++));
        if (r.exists) testing_support::writeFile(Globals.CaptureFileName, "old movie");
        DialogSeam::clear();
        if (r.answer) DialogSeam::push(r.answer);
        master().OperationBar->click("record");
        EXPECT_EQ(DialogSeam::shown().size(), r.answer ? 1u : 0u);
        if (r.answer) {
            EXPECT_EQ(DialogSeam::shown().front().text,
                      "The file " + Globals.CaptureFileName +
                          " already exists. Do you want to replace the existing file ?");
        }
        if (r.recorded)
            EXPECT_TRUE(QTest::qWaitFor(
                [] {
                    return framesIn(Globals.CaptureFileName) > 0 &&
                           Globals.CaptureStatus.fCapturingNow == 0;
                },
                30000));
        else
            EXPECT_EQ(testing_support::readFile(Globals.CaptureFileName), "old movie");
        QTest::qWait(0);
        master().OperationBar->button("record").setImage("record");
    }
}

TEST_F(OperationsTest, StillTakenWhileTheDetectorIsArmedDisarmsIt) {
    master().MainToolbar->click("image");
    master().OperationBar->click("motion");
    EXPECT_TRUE(master().MotionTimer->Enabled());
    master().OperationBar->click("record");
    EXPECT_FALSE(master().MotionTimer->Enabled());
    EXPECT_TRUE(master().OperationBar->button("motion").Enabled());
    EXPECT_EQ(master().OperationBar->button("record").Image(), "pause");
    EXPECT_EQ(Image::instance().MasterImage->size(), QSize(320, 240));
}

// With "ftp" down every file shot goes up through the modal upload window before the shot
// ends.
TEST_F(OperationsTest, SeriesShotsAreUploadedWhenAsked) {
    testing_support::FtpServer server;
    uploadShotsTo(server);
    startSeries(2, "up.jpg");
    master().Shooter->click();
    stopSeries();
    const QByteArray shot = testing_support::readFile(folder.file("up00001.jpg"));
    ASSERT_GT(shot.size(), 0);
    ASSERT_TRUE(shot.startsWith("\xFF\xD8")); // a JPEG file
    ASSERT_TRUE(QFileInfo::exists(server.file("cam/up00001.jpg")));
    EXPECT_EQ(testing_support::readFile(server.file("cam/up00001.jpg")), shot);
}

// A numbered shot that does not fit on the disk leaves no file and sends nothing, and the
// status line keeps saying so; once there is room the series goes on, and a new series takes
// the numbers the failed shots left free.
TEST_F(OperationsTest, ASeriesShotThatCannotBeWrittenLeavesNoFileAndUploadsNothing) {
    struct Row {
        int output;
        const char *name;
        qint64 freeBytes; // less than one shot's file
        QString failure(const QString &file) const {
            return "Error writing " + file + (output == 2 ? "JPEG File." : "");
        }
    };
    const Row rows[] = {{1, "num.bmp", 124 * 1024}, {2, "num.jpg", 0}};
    testing_support::FtpServer server;
    uploadShotsTo(server);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        disk_limits::SmallDisk disk(1024 * 1024);
        if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
        if (r.freeBytes > 0)
            disk.fillUpTo(r.freeBytes);
        else
            disk.fillAll();
        for (int answer = 0; r.output == 2 && answer < 3; ++answer)
            DialogSeam::push(ui::vbOK); // the JPEG writer's message
        startSeries(r.output, disk.file(r.name));
        for (int shot = 1; shot <= 3; ++shot) {
            SCOPED_TRACE(shot);
            master().Shooter->click();
            QCoreApplication::processEvents();
            EXPECT_EQ(master().StatusString->Caption().toStdString(),
                      r.failure(ShotFileName(disk.file(r.name), r.output, shot)).toStdString());
        }
        EXPECT_EQ(QDir(disk.file("")).entryList(QDir::Files | QDir::Hidden), QStringList{"filler"});
        for (int shot = 1; shot <= 3; ++shot) {
            const QString name = QFileInfo(ShotFileName(r.name, r.output, shot)).fileName();
            EXPECT_FALSE(QFileInfo::exists(server.file("cam/" + name))) << shot;
        }

        QFile::remove(disk.file("filler"));
        master().Shooter->click();
        const QString fourth = ShotFileName(disk.file(r.name), r.output, 4);
        EXPECT_EQ(image_tools::probeStream(fourth).section(' ', 1), "320 240");
        EXPECT_EQ(testing_support::readFile(server.file("cam/" + QFileInfo(fourth).fileName())),
                  testing_support::readFile(fourth));
        stopSeries();
        startSeries(r.output, disk.file(r.name));
        master().Shooter->click();
        stopSeries();
        EXPECT_TRUE(QFileInfo::exists(ShotFileName(disk.file(r.name), r.output, 1)));
        DialogSeam::clear();
    }
}

// "Refresh Same Bitmap" on a full disk: the shot needs more room than the earlier, smaller
// picture of that name frees, and that picture stays whole.
TEST_F(OperationsTest, ARefreshedBitmapThatCannotBeWrittenKeepsTheEarlierOne) {
    disk_limits::SmallDisk disk(1024 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    const QString same = disk.file("same.bmp");
    image_tools::makeTestBmp(same, 100, 100, "bgr24");
    const QByteArray earlier = testing_support::readFile(same);
    ASSERT_EQ(earlier.size(), 30054);
    disk.fillAll();
    startSeries(3, same);
    master().Shooter->click();
    EXPECT_EQ(master().StatusString->Caption(), "Error writing " + same);
    stopSeries();
    EXPECT_EQ(testing_support::readFile(same), earlier);
    EXPECT_EQ(QDir(disk.file("")).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"filler", "same.bmp"}));
}

TEST(MotionFigure, FiresOnlyBeyondTheSensitivity) {
    EXPECT_EQ(MotionPercent(1000, 1000), 100);
    EXPECT_EQ(MotionPercent(949.99, 1000), 94);
    EXPECT_EQ(MotionPercent(1060, 1000), 106);
    EXPECT_THROW(MotionPercent(1e9, 1), basic::RuntimeError); // beyond 16 bits
    const std::pair<int, bool> rows[] = {
        {94, true}, {95, false}, {100, false}, {105, false}, {106, true}};
    for (const auto &[percent, fires] : rows)
        EXPECT_EQ(MotionFires(std::int16_t(percent), 5), fires) << percent;
    EXPECT_TRUE(MotionFires(99, 0));
    EXPECT_FALSE(MotionFires(100, 0));
}

// One shot per press of a joystick button, through the Shoot button.
TEST_F(OperationsTest, JoystickTriggerShootsOncePerPress) {
    master().Joystick1->setFireEvents(false); // the test plays the joystick's part
    master().TriggerType->click("joystick");
    startSeries(1, "joy.bmp");
    Master &m = master();
    m.Joystick1_Refresh(1, 0, 0, 0);
    m.Joystick1_Refresh(1, 0, 0, 1);
    m.Joystick1_Refresh(1, 0, 0, 1); // held: no second shot
    m.Joystick1_Refresh(1, 0, 0, 0);
    m.Joystick1_Refresh(1, 0, 0, 2);
    stopSeries();
    EXPECT_EQ(QDir(folder.path()).entryList({"joy*"}, QDir::Files),
              (QStringList{"joy00001.bmp", "joy00002.bmp"}));
    // With the series stopped the Shoot button is off, so a press takes nothing.
    m.Joystick1_Refresh(1, 0, 0, 0);
    m.Joystick1_Refresh(1, 0, 0, 1);
    EXPECT_EQ(QDir(folder.path()).entryList({"joy*"}, QDir::Files).size(), 2);
}

// Stopping with False in image mode still takes a still; with the AVI builder showing,
// a call only disarms the detector.
TEST_F(OperationsTest, ImageModeTakesAStillWhateverTheArgument) {
    master().MainToolbar->click("image");
    RunOperation(false);
    EXPECT_EQ(Image::instance().windowTitle(), "Untitled ");
    EXPECT_EQ(Image::instance().MasterImage->size(), QSize(320, 240));
    // The user closes the window; the next still opens a fresh one.
    Image::instance().subWindow()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(Image::loaded());
    RunOperation(true);
    EXPECT_TRUE(Image::instance().subWindow()->isVisible());

    master().MainToolbar->click("avibuilder");
    master().MotionTimer->setEnabled(true);
    Globals.ImageCounter = 7;
    RunOperation(true);
    EXPECT_FALSE(master().MotionTimer->Enabled());
    EXPECT_EQ(Globals.ImageCounter, 7);
}

// The user closes the image window while a still lets events run: the still is dropped
// rather than shown in the closed window.
TEST_F(OperationsTest, AStillWhoseWindowClosesMeanwhileIsDropped) {
    master().MainToolbar->click("image");
    QTimer::singleShot(0, [] { Image::unload(); });
    RunOperation(true);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(Image::loaded());
    EXPECT_EQ(master().OperationBar->button("record").Image(), "pause");
}

// The shutter sound plays beside the window; without "camera.wav" the desktop beeps.
TEST_F(OperationsTest, SnapshotWithEventSoundsOpensItsWindowAtOnce) {
    Globals.EventSounds = "1";
    SnapshotToImageWindow();
    int windows = 0;
    for (QMdiSubWindow *child : master().ClientArea->subWindowList())
        if (qobject_cast<Image *>(child->widget()) && child->isVisible()) ++windows;
    EXPECT_EQ(windows, 1);
    EXPECT_FALSE(QFileInfo::exists(SnapshotTempFile()));
}

// A recording that runs out of room stops by itself: the status bar says why and how many
// frames the movie keeps, and the viewer opens the movie, which plays to its last frame.
TEST_F(OperationsTest, ARecordingThatRunsOutOfRoomKeepsItsFramesAndSaysWhy) {
    struct Row {
        const char *reason;
        bool smallDisk; // else a file size limit
    };
    for (const Row &r : {Row{"disk full", true}, Row{"file too large", false}}) {
        SCOPED_TRACE(r.reason);
        disk_limits::SmallDisk disk(3 * 1024 * 1024);
        if (r.smallDisk && !disk.mounted()) {
            std::cout << "no small disk here: mounting a tmpfs needs root\n";
            continue;
        }
        std::unique_ptr<disk_limits::FileSizeLimit> limit;
        if (!r.smallDisk) limit = std::make_unique<disk_limits::FileSizeLimit>(3 * 1024 * 1024);
        Master &m = master();
        m.MainToolbar->click("movie");
        Globals.CaptureFileName = r.smallDisk ? disk.file("full.avi") : folder.file("full.avi");
        m.MovieDisableLimit->setValue(1);
        Globals.PopUpViewer = "1";
        m.StatusString->setCaption({});
        m.OperationBar->click("record");
        ASSERT_TRUE(QTest::qWaitFor(
            [&m] { return m.StatusString->Caption().startsWith("Stopped"); }, 30000))
            << m.StatusString->Caption().toStdString();
        limit.reset();
        const QString movie = Globals.CaptureFileName;
        ASSERT_GT(QFileInfo(movie).size(), 0);
        const int frames = media_probe::decodedFrames(movie);
        EXPECT_GT(frames, 5);
        EXPECT_EQ(
            m.StatusString->Caption().toStdString(),
            QStringLiteral("Stopped - %1: %2 frames kept").arg(r.reason).arg(frames).toStdString());
        EXPECT_EQ(media_probe::decodeErrors(movie).toStdString(), "");
        EXPECT_EQ(m.OperationBar->button("record").Image(), "record");
        ASSERT_TRUE(MovieViewer::loaded());
        EXPECT_EQ(MovieViewer::instance().movie->FileName(), movie);
        MovieViewer::unload();
    }
}

// A series into a movie that ends before its first shot records nothing: the movie already at
// that name keeps its bytes and gets no information list, no viewer opens, and the status bar
// says so.
TEST_F(OperationsTest, ASeriesWithoutAShotTouchesNothingAndSaysSo) {
    settings::saveSetting("QN", "MD", "OQ", "0");
    const QString movie = folder.file("kept.avi");
    const QByteArray earlier = QByteArray("RIFF\x04\0\0\0AVI ", 12); // an empty movie
    testing_support::writeFile(movie, earlier);
    Globals.PopUpViewer = "1";
    master().MultipleImageToolbar->button("writeinfo").setValue(1);
    startSeries(0, "kept.avi");
    stopSeries();
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return master().StatusString->Caption().startsWith("Stopped"); }, 10000));
    EXPECT_EQ(master().StatusString->Caption().toStdString(), "Stopped - no frame captured");
    EXPECT_EQ(testing_support::readFile(movie), earlier);
    EXPECT_FALSE(MovieViewer::loaded());
}

// A series into a movie the capture window cannot open takes no shot: it does not start, the
// trigger is not left armed, and the status line says why; once the folder is there, it records.
TEST_F(OperationsTest, ASeriesIntoAMovieThatCannotBeWrittenDoesNotStartAndSaysWhy) {
    Master &m = master();
    const QString movie = folder.file("later/series.avi");
    m.TriggerType->click("motion");
    m.MultipleImageMode->setListIndex(0);
    m.MainToolbar->click("multiple");
    Globals.CaptureFileName = movie;
    m.OperationBar->click("record");
    EXPECT_EQ(m.OperationBar->button("record").Image(), "record");
    EXPECT_TRUE(m.StatusString->Caption().startsWith("Not recording: "))
        << m.StatusString->Caption().toStdString();
    EXPECT_FALSE(m.MotionTimer->Enabled());
    EXPECT_FALSE(m.Shooter->isEnabled());
    EXPECT_TRUE(m.MultipleImageMode->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(movie));

    ASSERT_TRUE(QDir().mkpath(folder.file("later")));
    m.TriggerType->click("manual");
    m.OperationBar->click("record");
    ASSERT_EQ(m.OperationBar->button("record").Image(), "stop");
    m.Shooter->click();
    m.Shooter->click();
    stopSeries();
    EXPECT_EQ(framesIn(movie), 2);
}

// A series into a movie whose file cannot take the next shot ends there, as though stopped,
// with the shots before it kept.
TEST_F(OperationsTest, ASeriesThatRunsOutOfRoomStopsWithTheShotsItHas) {
    auto limit = std::make_unique<disk_limits::FileSizeLimit>(3 * 1024 * 1024);
    startSeries(0, "series.avi");
    int shots = 0;
    while (!Globals.CaptureEnded && shots < 100) {
        master().Shooter->click();
        ++shots;
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return master().StatusString->Caption().startsWith("Stopped"); }, 10000))
        << master().StatusString->Caption().toStdString();
    limit.reset();
    const QString movie = folder.file("series.avi");
    ASSERT_GT(QFileInfo(movie).size(), 0);
    const int kept = media_probe::decodedFrames(movie);
    EXPECT_EQ(kept, shots - 1); // all but the shot that did not fit
    EXPECT_EQ(master().StatusString->Caption().toStdString(),
              QStringLiteral("Stopped - file too large: %1 frames kept").arg(kept).toStdString());
    EXPECT_EQ(master().OperationBar->button("record").Image(), "record");
    EXPECT_FALSE(master().Shooter->isEnabled());
    EXPECT_FALSE(master().MultipleImageTimer->Enabled());
}

// Sound asked for on a machine with no sound source.
// A picture series started at once after a series into a movie was stopped: the movie's end
// was that series' own, so the new series goes on showing "stop", takes its shots, and the
// user's next click on the button stops it.
TEST_F(OperationsTest, APictureSeriesStartedRightAfterAMovieSeriesRunsUntilStopped) {
    Master &m = master();
    settings::saveSetting("QN", "MD", "OQ", "0");
    startSeries(0, "series.avi");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        m.Shooter->click();
        m.OperationBar->click("record");
        QTest::keyClick(m.MultipleImageMode, Qt::Key_Down); // "Multiple Bitmap file (.BMP)"
        ASSERT_EQ(m.MultipleImageMode->ListIndex(), 1);
        m.OperationBar->click("record");
        m.MasterTimer->fire();
        EXPECT_EQ(m.StatusString->Caption().toStdString(), "Stopped");
        EXPECT_EQ(m.OperationBar->button("record").Image(), "stop");
        EXPECT_TRUE(m.Shooter->isEnabled());
        m.Shooter->click();
        m.OperationBar->click("record");
        EXPECT_EQ(m.OperationBar->button("record").Image(), "record");
        EXPECT_FALSE(m.Shooter->isEnabled());
        ASSERT_TRUE(m.MultipleImageMode->isEnabled());
        EXPECT_EQ(framesIn(folder.file("series.avi")), 1);
        EXPECT_EQ(image_tools::probeStream(
                      folder.file(QString("series%1.bmp").arg(round, 5, 10, QChar('0')))),
                  "bmp 320 240");
        QTest::keyClick(m.MultipleImageMode, Qt::Key_Up); // back to "Movie file (.AVI)"
        ASSERT_EQ(m.MultipleImageMode->ListIndex(), 0);
        m.OperationBar->click("record");
        ASSERT_EQ(m.OperationBar->button("record").Image(), "stop");
    }
    stopSeries();
    EXPECT_EQ(QDir(folder.path()).entryList({"series*.bmp"}, QDir::Files).size(), 2);
}

class SilentOperationsTest : public OperationsTest {
protected:
    void SetUp() override {
        qputenv("MORVANEL_CAPTURE_AUDIO", "none");
        OperationsTest::SetUp();
    }
    void TearDown() override {
        OperationsTest::TearDown();
        qunsetenv("MORVANEL_CAPTURE_AUDIO");
    }
};

// The notice that the movie is silent stays in sight while it records, and the capture-time
// label ends on the length of the movie written. The machine is busy: the status pump falls
// due while the click is handled, so its tick runs among the events the start lets run.
TEST_F(SilentOperationsTest, TheNoSoundNoticeStaysAndTheTimeEndsOnTheMoviesLength) {
    Master &m = master();
    m.MainToolbar->click("movie");
    Globals.CaptureFileName = folder.file("silent.avi");
    SetAudioEnabled(true);
    m.MovieFrameRateControl->setValue(15);
    m.MovieSecondsControl->setValue(3);
    QStringList fileNamePanel; // at every look while the status says "Recording"
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (m.StatusString->Caption() == "Recording")
            fileNamePanel << m.MasterStatus->panel("filename").Text();
    });
    look.start();
    QThread::msleep(static_cast<unsigned long>(2 * m.MasterTimer->Interval()));
    m.OperationBar->click("record");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m.StatusString->Caption().startsWith("Stopped"); }, 30000));
    look.stop();
    ASSERT_GE(fileNamePanel.size(), 5);
    for (const QString &text : fileNamePanel)
        EXPECT_TRUE(text.contains("No sound source")) << text.toStdString();
    // The movie's length as a player reads it from the file: the slots of the time limit,
    // each holding a frame of its own however busy the machine was.
    const QString movie = folder.file("silent.avi");
    const int length = media_probe::videoStream(movie)["nb_frames"].toString().toInt();
    EXPECT_EQ(length, 45);
    EXPECT_EQ(framesIn(movie), length);
    EXPECT_EQ(m.StatusTime->Caption().toStdString(), CaptureTimeText(length, 15).toStdString());
}

// The full-screen view takes the driver from the capture window. While a series runs, the View
// menu's way into it is shut like the device toolbar's, so a shot is the live frame and never the
// "no video" picture; once the series stops the entry opens again.
TEST_F(OperationsTest, ASeriesKeepsTheDriverFromTheFullScreenView) {
    Master &m = master();
    QAction *fullScreen = m.ViewMenu->item(3);
    ASSERT_EQ(fullScreen->text(), "Full Screen");
    startSeries(1, "lapse.bmp");
    // Should the view open, the shot is taken inside it, then a key closes it.
    const auto poll = whenFullScreenShows([&m] {
        m.Shooter->click();
        QTest::keyClick(Fullscreen::instance().Keyy, Qt::Key_Escape);
    });
    EXPECT_FALSE(fullScreen->isEnabled());
    fullScreen->trigger();
    if (Globals.ImageCounter == 0) m.Shooter->click();
    EXPECT_EQ(VideoScreen::instance().DeviceFamily, "vfw");
    EXPECT_EQ(image_tools::probeStream(folder.file("lapse00001.bmp")), "bmp 320 240");
    stopSeries();
    EXPECT_TRUE(fullScreen->isEnabled());
}

// The Video Settings menu keeps its way into the driver's format dialog while a capture runs.
// A new picture size chosen there is refused, so the movie being written keeps its size and
// reads whole; the warning says why, and the dialog stays for the user to cancel.
TEST_F(OperationsTest, APictureFormatChosenWhileACaptureRunsIsRefusedWithItsReason) {
    Master &m = master();
    struct Row {
        const char *name;
        std::function<void()> start;
        std::function<void()> end;
        int frames;
    };
    const Row rows[] = {
        {"series.avi",
         [this] {
             startSeries(0, "series.avi");
             master().Shooter->click();
         },
         [this] {
             master().Shooter->click();
             stopSeries();
         },
         2},
        {"movie.avi",
         [this, &m] {
             m.MainToolbar->click("movie");
             m.AudioMenu->item(0)->trigger(); // "Audio Off"
             Globals.CaptureFileName = folder.file("movie.avi");
             m.MovieFrameRateControl->setValue(15);
             m.MovieSecondsControl->setValue(3);
             m.OperationBar->click("record");
             ASSERT_TRUE(QTest::qWaitFor(
                 [] { return Globals.CaptureStatus.dwCurrentVideoFrame > 0; }, 10000));
         },
         [&m] {
             ASSERT_TRUE(QTest::qWaitFor(
                 [&m] { return m.StatusString->Caption().startsWith("Stopped"); }, 30000));
             EXPECT_EQ(m.StatusString->Caption(), "Stopped");
         },
         45},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.start();
        QString warning;
        bool stayedOpen = false;
        QTimer::singleShot(0, [&] {
            auto *dialog =
                qobject_cast<capture::VideoFormatDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->sizeList->setCurrentIndex(dialog->sizeList->findText("640 x 480"));
            QTimer::singleShot(0, [&, dialog] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                warning = box->text();
                box->accept();
                QTimer::singleShot(0, [&, dialog] {
                    stayedOpen = QApplication::activeModalWidget() == dialog;
                    dialog->reject();
                });
            });
            Q_EMIT dialog->findChild<QDialogButtonBox *>()->accepted();
        });
        m.VideoMenu->item(1)->trigger(); // "Video Format..."
        EXPECT_EQ(warning, "The picture format cannot change while a capture is running");
        EXPECT_TRUE(stayedOpen);
        row.end();
        const QString movie = folder.file(row.name);
        EXPECT_EQ(image_tools::probeStream(movie), "rawvideo 320 240");
        EXPECT_EQ(framesIn(movie), row.frames);
        const auto decoded =
            image_tools::run("ffmpeg", {"-v", "error", "-i", movie, "-f", "null", "-"});
        EXPECT_EQ(decoded.exitCode, 0);
        EXPECT_EQ(decoded.errors.toStdString(), "");
    }
}
