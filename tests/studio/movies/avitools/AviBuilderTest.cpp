// The AVI builder in a real studio: the band's list and tools, the folder search, and movies
// built from bitmaps read back with ffprobe.
#include "tests/studio/support/StudioFixture.h"

#include "platform/avi/AviFileApi.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "studio/StudioGlobals.h"
#include "studio/movies/Video.h"
#include "studio/stills/MultiImage.h"
#include "studio/window/Master.h"
#include "tests/platform/avi/MovieFixtures.h"
#include "tests/platform/capture/MediaProbe.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonObject>

using namespace studio;

namespace {

// A bitmap of one colour; 8 bits per pixel when indexed.
QString writeBitmap(const QString &path, int width, int height, QColor colour,
                    bool indexed = false) {
    // Three bytes per pixel make Qt save a 24-bit BMP. The indexed variant is saved with a colour
    // table and fewer bits, which gives the tests a second format of the same size.
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    if (indexed) image = image.convertToFormat(QImage::Format_Indexed8);
    EXPECT_TRUE(image.save(path, "BMP"));
    return path;
}

// Drives the AVI builder band through its buttons, with dialogs answered in advance. A test pushes
// the answers in the order the dialogs will ask for them and only then clicks, since the click
// runs the whole command. The two pointers refer to the studio loaded in SetUp, are not owned here
// and serve only until TearDown.
class AviBuilderTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        master = &loadStudio();
        panel = master->AVIBuilderToolbar;
        // Clearing comes after the studio is loaded, so that a test starts with no dialogs left
        // over from the start.
        ui::DialogSeam::clear();
    }
    void TearDown() override {
        ui::DialogSeam::clear();
        StudioFixture::TearDown();
    }

    // Adds the files through the "add" command's multiple-selection dialog.
    void addThroughDialog(const QStringList &paths) {
        // One multiple selection is one answer, with its paths separated by line feeds, so a
        // single push covers the whole list.
        ui::DialogSeam::push(paths.join(QLatin1Char('\n')));
        panel->AviBuilderCursors->click(QStringLiteral("add"));
    }
    QStringList listed() const {
        QStringList entries;
        for (int i = 0; i < panel->lstDIBList->ListCount(); ++i)
            entries << panel->lstDIBList->List(i);
        return entries;
    }
    // Enabled state of up, down, delete, clear and Build, as one text such as "00111".
    QString tools() const {
        // The digits follow the key order below, with Build last. "00111" is thus a list whose
        // selected entry cannot move but can be deleted, cleared or built.
        QString states;
        for (const char *key : {"up", "down", "delete", "clear"})
            states += panel->AviBuilderCursors->button(QString::fromLatin1(key)).Enabled()
                          ? QLatin1Char('1')
                          : QLatin1Char('0');
        states += panel->BuildAVI->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return states;
    }
    // Looks through the dialogs recorded since the last clear, so a message from an earlier step
    // of the same test still counts.
    bool messageShown(const QString &text) const {
        for (const ui::ShownDialog &shown : ui::DialogSeam::shown())
            if (shown.kind == ui::DialogKind::MessageBox && shown.text == text) return true;
        return false;
    }

    Master *master = nullptr;
    AviBuilderPanel *panel = nullptr;
};

} // namespace

TEST_F(AviBuilderTest, BuildsOneKeyFramePerBitmapAtTheChosenRate) {
    QStringList paths;
    // A width of 33 gives 99 bytes of pixels per row, which a BMP pads to 100, so a builder that
    // ignores row padding would skew the picture.
    for (int i = 0; i < 5; ++i)
        paths << writeBitmap(folder.file(QStringLiteral("f%1.bmp").arg(i)), 33, 20,
                             QColor(i * 50, 100, 200));
    addThroughDialog(paths);
    ASSERT_EQ(listed(), paths);
    panel->AVIBuildFPS->setText(QStringLiteral("25 fps"));
    // The suggested movie name is derived from this one by changing its extension; the loop over
    // the shown dialogs below checks for movie.avi.
    Globals.CaptureFileName = folder.file(QStringLiteral("movie.bmp"));
    const QString movie = folder.file(QStringLiteral("built.avi"));
    // Two answers are needed per build: first the save dialog's path, then the compression choice.
    ui::DialogSeam::push(movie);
    ui::DialogSeam::push(QString()); // full frames
    panel->BuildAVI->click();

    const QJsonObject video = media_probe::videoStream(movie);
    EXPECT_EQ(video.value("nb_frames").toString(), QLatin1String("5"));
    EXPECT_EQ(video.value("width").toInt(), 33);
    EXPECT_EQ(video.value("height").toInt(), 20);
    EXPECT_EQ(video.value("avg_frame_rate").toString(), QLatin1String("25/1"));
    EXPECT_EQ(MultiImage::instance().windowTitle(), QLatin1String("Finished. (5 frames)"));
    // The selection ends on the last of the five bitmaps, index 4.
    EXPECT_EQ(panel->lstDIBList->ListIndex(), 4);
    bool presetSeen = false;
    for (const ui::ShownDialog &shown : ui::DialogSeam::shown())
        if (shown.kind == ui::DialogKind::SaveFile)
            presetSeen = shown.text == folder.file(QStringLiteral("movie.avi"));
    EXPECT_TRUE(presetSeen);
    // A count of zero means that the build has released the AVI library as often as it took it.
    EXPECT_EQ(avi::aviLibraryUsers(), 0);
}

TEST_F(AviBuilderTest, CompressedAndCancelledBuilds) {
    const QStringList paths{writeBitmap(folder.file(QStringLiteral("a.bmp")), 32, 16, Qt::red),
                            writeBitmap(folder.file(QStringLiteral("b.bmp")), 32, 16, Qt::blue)};
    addThroughDialog(paths);

    const QString compressed = folder.file(QStringLiteral("mjpeg.avi"));
    ui::DialogSeam::push(compressed);
    ui::DialogSeam::push(QStringLiteral("MJPG"));
    panel->BuildAVI->click();
    EXPECT_EQ(media_probe::videoStream(compressed).value("codec_name").toString(),
              QLatin1String("mjpeg"));
    EXPECT_EQ(media_probe::videoStream(compressed).value("nb_frames").toString(),
              QLatin1String("2"));

    // A cancelled compression choice leaves a movie without frames and says nothing.
    const QString cancelled = folder.file(QStringLiteral("cancelled.avi"));
    // The record of dialogs keeps growing during a test, so the cancelled build is judged only by
    // the entries added from this index on.
    const auto shownBefore = ui::DialogSeam::shown().size();
    ui::DialogSeam::push(cancelled);
    ui::DialogSeam::pushCancel();
    panel->BuildAVI->click();
    EXPECT_TRUE(QFile::exists(cancelled));
    // The text is turned into a number here because toInt also gives 0 when ffprobe reports no
    // frame count.
    EXPECT_EQ(media_probe::videoStream(cancelled).value("nb_frames").toString().toInt(), 0);
    for (auto i = shownBefore; i < ui::DialogSeam::shown().size(); ++i)
        EXPECT_NE(ui::DialogSeam::shown()[i].kind, ui::DialogKind::MessageBox);

    // A movie that cannot be created is told.
    const QString unwritable = folder.file(QStringLiteral("missing/folder.avi"));
    // The folder "missing" is never made, so the file cannot be created. The second answer closes
    // the error message; no compression choice is pushed because the build does not get that far.
    ui::DialogSeam::push(unwritable);
    ui::DialogSeam::push(ui::vbOK);
    panel->BuildAVI->click();
    EXPECT_TRUE(messageShown(QStringLiteral("There was an error writing ") + unwritable));

    // A cancelled save dialog creates nothing.
    ui::DialogSeam::pushCancel();
    panel->BuildAVI->click();
    // The count covers the builds above too: finished, cancelled and failed ones must each have
    // let go of the library.
    EXPECT_EQ(avi::aviLibraryUsers(), 0);
}

TEST_F(AviBuilderTest, BitmapsOfFewColoursKeepTheirColourTable) {
    using namespace movie_fixtures;
    // One row per colour depth, with a full table: 2 colours for 1 bit and 16 for 4 bits. A
    // builder that swapped in a default table or reordered the entries would change the decoded
    // colours.
    struct Row {
        int bitCount;
        std::vector<QColor> table;
    };
    // Neither black nor white, and not in the order of the default tables.
    const Row rows[] = {
        {1, {QColor(200, 30, 40), QColor(20, 60, 220)}},
        {4,
         {QColor(255, 255, 255), QColor(10, 200, 10), QColor(90, 0, 90), QColor(250, 200, 0),
          QColor(0, 0, 0), QColor(30, 30, 160), QColor(128, 64, 0), QColor(0, 128, 255),
          QColor(220, 220, 0), QColor(1, 2, 3), QColor(60, 60, 60), QColor(255, 128, 128),
          QColor(0, 90, 45), QColor(70, 130, 180), QColor(200, 0, 255), QColor(140, 140, 0)}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.bitCount);
        // The list accepts a single format at a time, so the 1-bit entries have to go before the
        // 4-bit ones can be added.
        panel->AviBuilderCursors->click(QStringLiteral("clear"));
        const std::vector<Bitmap> bitmaps{
            paletteBitmap(21, 10, row.bitCount, row.table,
                          [](int x, int y) { return (x + y) % 2; }),
            paletteBitmap(21, 10, row.bitCount, row.table,
                          [](int x, int y) { return x / 2 + y * 3; })};
        QStringList paths;
        for (std::size_t i = 0; i < bitmaps.size(); ++i) {
            paths << folder.file(QStringLiteral("p%1-%2.bmp").arg(row.bitCount).arg(i));
            ASSERT_TRUE(writeBmpFile(paths.back(), bitmaps[i]));
        }
        addThroughDialog(paths);
        ASSERT_EQ(listed(), paths);
        const QString movie = folder.file(QStringLiteral("few%1.avi").arg(row.bitCount));
        ui::DialogSeam::push(movie);
        ui::DialogSeam::push(QString()); // full frames
        panel->BuildAVI->click();

        // Full frames lose nothing, so the decoded pixels can be compared byte for byte. The two
        // bitmaps differ in pattern, which also shows that the frames come in list order.
        const std::vector<QByteArray> frames = decodedFrames(movie, 21, 10);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0], topDownRgb(bitmaps[0]));
        EXPECT_EQ(frames[1], topDownRgb(bitmaps[1]));
    }
}

TEST_F(AviBuilderTest, ListKeepsOneFormatAndToolsFollowIt) {
    const QString a = writeBitmap(folder.file(QStringLiteral("a.bmp")), 16, 16, Qt::red);
    const QString b = writeBitmap(folder.file(QStringLiteral("b.bmp")), 16, 16, Qt::green);
    const QString c = writeBitmap(folder.file(QStringLiteral("c.bmp")), 16, 16, Qt::blue);
    const QString indexed =
        writeBitmap(folder.file(QStringLiteral("i.bmp")), 16, 16, Qt::blue, true);
    const QString notBitmap = folder.file(QStringLiteral("n.bmp"));
    testing_support::writeFile(notBitmap, "not a bitmap");
    EXPECT_EQ(tools(), QLatin1String("00000"));

    addThroughDialog({a});
    // A single entry has no neighbour to swap with, so up and down stay off.
    EXPECT_EQ(tools(), QLatin1String("00111"));
    EXPECT_TRUE(MultiImage::loaded());
    // The answers are pushed by hand here because the refused file brings up a message that needs
    // its own answer after the path.
    ui::DialogSeam::push(indexed);
    ui::DialogSeam::push(ui::vbOK);
    panel->AviBuilderCursors->click(QStringLiteral("add"));
    EXPECT_TRUE(messageShown(QStringLiteral("Chosen bitmap file is a different format ! ")));
    addThroughDialog({notBitmap});
    addThroughDialog({b, c});
    // Neither the indexed bitmap nor the text file got in, and the files added later follow the
    // first in the order given.
    EXPECT_EQ(listed(), (QStringList{a, b, c}));
    EXPECT_EQ(tools(), QLatin1String("11111"));

    struct Move {
        int selected;
        const char *key;
        QStringList expected;
        int selectedAfter;
    };
    // The rows build on each other, as the list is not reset in between. Moving entry 2 up turns
    // a, b, c into a, c, b; moving entry 0 down then gives c, a, b. The selection travels with the
    // moved entry, so both end at index 1.
    const Move moves[] = {
        {0, "up", {a, b, c}, 0},   // the first cannot go up
        {2, "down", {a, b, c}, 2}, // the last cannot go down
        {2, "up", {a, c, b}, 1},
        {0, "down", {c, a, b}, 1},
    };
    for (const Move &move : moves) {
        SCOPED_TRACE(move.key);
        panel->lstDIBList->setListIndex(move.selected);
        panel->AviBuilderCursors->click(QString::fromLatin1(move.key));
        EXPECT_EQ(listed(), move.expected);
        EXPECT_EQ(panel->lstDIBList->ListIndex(), move.selectedAfter);
        // The picture window's title shows the path of the selected entry, so it has to follow the
        // move.
        EXPECT_EQ(MultiImage::instance().windowTitle(), listed().at(move.selectedAfter));
    }

    // The list is c, a, b at this point. Deleting c clears the selection, which makes the next
    // delete do nothing; without that a would go too early and the third delete would leave an
    // empty list instead of b.
    panel->lstDIBList->setListIndex(0);
    panel->AviBuilderCursors->click(QStringLiteral("delete"));
    EXPECT_EQ(panel->lstDIBList->ListIndex(), -1);
    panel->AviBuilderCursors->click(QStringLiteral("delete")); // nothing selected
    panel->lstDIBList->setListIndex(0);
    panel->AviBuilderCursors->click(QStringLiteral("delete"));
    EXPECT_EQ(listed(), QStringList{b});
    EXPECT_EQ(tools(), QLatin1String("00111"));
    panel->lstDIBList->setListIndex(0);
    panel->AviBuilderCursors->click(QStringLiteral("delete"));
    EXPECT_EQ(tools(), QLatin1String("00000"));
    // The picture window goes away with the last entry.
    EXPECT_FALSE(MultiImage::loaded());

    // An emptied list takes a new format.
    addThroughDialog({indexed});
    EXPECT_EQ(listed(), QStringList{indexed});
    EXPECT_LT(BuilderState.FirstBitCount, 24); // Qt writes few colours in 4 or 8 bits

    // Another capture mode empties the builder; coming back does not.
    master->MainToolbar->click(QStringLiteral("movie"));
    EXPECT_TRUE(listed().isEmpty());
    // Emptying the list must also release the format, or the next first bitmap would still be held
    // to the old one.
    EXPECT_FALSE(BuilderState.FormatFixed);
    EXPECT_EQ(tools(), QLatin1String("00000"));
}

TEST_F(AviBuilderTest, FolderSearchTakesOnlyPlainMatchingFilesOfTheFolder) {
    // Each file below is left out for one reason of its own, apart from the first two. The mask
    // ignores case, as X02A.BMP shows, and the read-only x03a.bmp is passed over although its name
    // and size fit.
    const QString dir = folder.file(QStringLiteral("shots"));
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/sub")));
    const QString first = writeBitmap(dir + QStringLiteral("/x01a.bmp"), 8, 8, Qt::red);
    const QString second = writeBitmap(dir + QStringLiteral("/X02A.BMP"), 8, 8, Qt::green);
    const QString readOnly = writeBitmap(dir + QStringLiteral("/x03a.bmp"), 8, 8, Qt::blue);
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    writeBitmap(dir + QStringLiteral("/.x04a.bmp"), 8, 8, Qt::blue);         // hidden
    writeBitmap(dir + QStringLiteral("/sub/x05a.bmp"), 8, 8, Qt::blue);      // subfolder
    writeBitmap(dir + QStringLiteral("/x06a.bmp"), 9, 8, Qt::blue);          // other size
    writeBitmap(dir + QStringLiteral("/x07b.bmp"), 8, 8, Qt::blue);          // mask misses
    testing_support::writeFile(dir + QStringLiteral("/x08a.bmp"), "broken"); // not a BMP

    // The search asks for the folder first and the mask second.
    ui::DialogSeam::push(dir);
    ui::DialogSeam::push(QStringLiteral("x??a.bmp"));
    panel->AviBuilderCursors->clickMenu(QStringLiteral("add"), 1);
    EXPECT_EQ(listed(), (QStringList{first, dir + QStringLiteral("/X02A.BMP")}));
    // Unlike the add dialog, the search drops x06a.bmp, which is 9 pixels wide instead of 8,
    // without a message.
    EXPECT_FALSE(messageShown(QStringLiteral("Chosen bitmap file is a different format ! ")));
    // The status names the last file that was tried: x08a.bmp matches the mask and is read before
    // it turns out to be no bitmap, while x07b.bmp fails the mask.
    EXPECT_EQ(master->MasterStatus->panel(QStringLiteral("filesize")).Text(),
              QLatin1String("Reading x08a.bmp"));
    Q_UNUSED(second);

    // An empty mask, or a cancelled folder, ends the search before it starts.
    ui::DialogSeam::push(dir);
    ui::DialogSeam::push(QString());
    panel->AviBuilderCursors->clickMenu(QStringLiteral("add"), 1);
    // One answer is enough here, as a cancelled folder means that the mask is not asked for.
    ui::DialogSeam::pushCancel();
    panel->AviBuilderCursors->clickMenu(QStringLiteral("add"), 1);
    EXPECT_EQ(listed().size(), 2);
}

TEST(AviBuilderRules, FrameRateAndMovieName) {
    struct Rate {
        const char *text;
        std::uint32_t expected;
    };
    // The leading number counts and the rest of the text is ignored, so "11 fps" gives 11. The
    // value is rounded, 7.5 to 8, and held between 1 and 30; text without a number gives 1. 1e12
    // does not fit in 32 bits, so it has to be limited before it is narrowed.
    const Rate rates[] = {{"", 1},    {"0", 1},   {"-5", 1},  {"0.5", 1}, {"11 fps", 11},
                          {"25", 25}, {"7.5", 8}, {"30", 30}, {"31", 30}, {"1e12", 30}};
    for (const Rate &rate : rates) {
        SCOPED_TRACE(rate.text);
        EXPECT_EQ(BuildFrameRate(QString::fromLatin1(rate.text)), rate.expected);
    }
    EXPECT_EQ(BuildFileNameFor(QStringLiteral("c:\\shots\\a.bmp")),
              QLatin1String("c:\\shots\\a.avi"));
    // A name as short as this, with no extension to replace, gives an empty text rather than a
    // guess.
    EXPECT_EQ(BuildFileNameFor(QStringLiteral("ab")), QString());
}
