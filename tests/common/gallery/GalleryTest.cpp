// The gallery and the image viewer over a folder of pictures made by the test: BMP and JPEG
// files with extensions in either case, a corrupt JPEG, and GIF and PNG files that are not
// listed. Every picture is one flat colour, so each thumbnail shows which file it came from.
#include "common/gallery/Gallery.h"
#include "common/gallery/ImageView.h"
#include "common/programsettings/ProgramSettings.h"
#include "platform/ui/Toolbar.h"
#include "tests/support/ChildScenario.h"
#include "tests/support/JpegStatedSize.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace {

using testing_support::TempFolder;

// Settings are stored by application name, so each of these two has an archive path of its own.
const QString Webcam = QStringLiteral("VELSTRO");
const QString Monitor = QStringLiteral("Nidora");

struct Picture {
    QString name;
    QColor colour; // invalid: the file is no picture
};

// Writes each picture in one of three ways: a broken file for an invalid colour, fixed bytes for a
// GIF, and Qt's own writer for the rest. A failed save ends only this helper.
void writePictures(const QString &folder, const std::vector<Picture> &pictures) {
    for (const Picture &picture : pictures) {
        const QString path = QDir(folder).filePath(picture.name);
        if (!picture.colour.isValid()) {
            // Begins like a JPEG and goes on as plain text, so the name gets it listed but no
            // picture can be decoded.
            testing_support::writeFile(path, QByteArray("\xFF\xD8\xFF\xE0 not really a JPEG", 22));
            continue;
        }
        if (path.endsWith(QLatin1String(".gif"))) { // Qt writes no GIF: a 1 x 1 one by hand
            static const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff"
                                      "\xff,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;";
            // The length comes from the array because the data contains zero bytes; the 1 taken
            // off is the literal's closing zero.
            testing_support::writeFile(path, QByteArray(gif, sizeof gif - 1));
            continue;
        }
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(picture.colour);
        const QString suffix = QFileInfo(picture.name).suffix().toLower();
        // The format is named outright: "jpeg" becomes "JPG", and any other suffix is used in
        // lower case, so B_GREEN.JPG is saved as "jpg".
        const QByteArray format = suffix == QLatin1String("jpeg") ? "JPG" : suffix.toLatin1();
        ASSERT_TRUE(image.save(path, format.constData())) << qPrintable(path);
    }
}

// Sets the folder that Get_Pictures will list, so it has to run before that call.
void pointArchiveAt(const QString &application, const QString &folder) {
    programsettings::WriteSetting(application, QStringLiteral("IMAGE"), QStringLiteral("PATH"),
                                  folder);
}

// The webcam's gallery of the archive folder, its pictures listed.
Gallery *galleryListing(const QString &archive) {
    pointArchiveAt(Webcam, archive);
    // The gallery is made with new and deletes itself when closed. That is why the tests end with
    // close() and have no delete of their own.
    auto *gallery = new Gallery(Webcam);
    gallery->Get_Pictures();
    return gallery;
}

// Every item must carry an image of exactly ThumbnailSize, the placeholder included. The colour is
// sampled halfway across and a quarter of the way down.
QColor thumbnailColour(const QListWidgetItem *item) {
    const QImage thumbnail = item->data(Qt::DecorationRole).value<QImage>();
    EXPECT_EQ(thumbnail.size(), Gallery::ThumbnailSize);
    return thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 4);
}

// JPEG does not keep colours exactly, so each channel may be off by up to 23: a red of 232 passes
// for 255, but 231 does not.
bool near(const QColor &a, const QColor &b) {
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
           std::abs(a.blue() - b.blue()) < 24;
}

// The grey expected wherever a listed file yields no picture of its own.
const QColor Placeholder(192, 192, 192);

// The fixture: six listed files in name order, whatever the case, and three that are not.
const std::vector<Picture> Fixture = {
    {QStringLiteral("a_red.jpg"), QColor(Qt::red)},
    {QStringLiteral("B_GREEN.JPG"), QColor(Qt::green)},
    {QStringLiteral("c_blue.bmp"), QColor(Qt::blue)},
    {QStringLiteral("D_YELLOW.BMP"), QColor(Qt::yellow)},
    {QStringLiteral("e_corrupt.jpg"), QColor()},
    {QStringLiteral("f_magenta.jpeg"), QColor(Qt::magenta)},
    {QStringLiteral("g_black.gif"), QColor(Qt::black)},
    {QStringLiteral("h_white.png"), QColor(Qt::white)},
};

// Compares the list with the first count entries of Fixture, in order. It therefore fits only
// folders that hold an unbroken run from the fixture's start, and count must not exceed the
// fixture's length. The ASSERT returns before a missing item could be dereferenced.
void expectListed(const Gallery &gallery, const QString &folder, qsizetype count) {
    ASSERT_EQ(gallery.MasterControls->count(), count);
    for (int i = 0; i < count; ++i) {
        const Picture &expected = Fixture[i];
        const QListWidgetItem *item = gallery.MasterControls->item(i);
        SCOPED_TRACE(expected.name.toStdString());
        EXPECT_EQ(item->data(Qt::UserRole).toString(), QDir(folder).filePath(expected.name));
        // The caption is the file name, a line break and further text, which is not checked here.
        EXPECT_TRUE(item->text().startsWith(expected.name + QLatin1Char('\n')));
        const QColor shown = thumbnailColour(item);
        EXPECT_TRUE(near(shown, expected.colour.isValid() ? expected.colour : Placeholder))
            << qPrintable(shown.name());
    }
}

// Runs action once the gallery's list holds `after` items, inside the loading loop.
void whenListed(Gallery &gallery, int after, const std::function<void()> &action) {
    // The action runs directly inside the insertion signal, while Get_Pictures is still on the
    // stack. Comparing for equality makes it run once per filling, and it runs again if the list
    // is refilled. Passing the gallery as context ends the connection when the gallery is
    // destroyed.
    QObject::connect(gallery.MasterControls->model(), &QAbstractItemModel::rowsInserted, &gallery,
                     [&gallery, after, action] {
                         if (gallery.MasterControls->count() == after) action();
                     });
}

// Press, release, double click and release, as a mouse sends them.
void doubleClick(QWidget *widget, QPoint position) {
    const QPoint global = widget->mapToGlobal(position);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // On a release the left button is the cause of the event but is no longer held, so the set
        // of held buttons is empty.
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, position, global, Qt::LeftButton,
                          down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers at once. If the double click opens a modal window, this call returns
        // only after that window has closed.
        QApplication::sendEvent(widget, &event);
    }
}

// Double-clicks the gallery's row as a user does and runs whileOpen on the viewer it opens,
// inside the viewer's own modal loop; whileOpen closes the viewer.
void inViewerOfRow(Gallery &gallery, int row, const std::function<void(ImageView &)> &whileOpen) {
    // Queued before the double click, which does not return while the viewer is open. The timer
    // then fires inside the viewer's modal loop, where the viewer can be found as the active modal
    // widget. Capturing by reference works because this function is still waiting at that point.
    QTimer::singleShot(0, [&] {
        if (auto *viewer = qobject_cast<ImageView *>(QApplication::activeModalWidget()))
            whileOpen(*viewer);
    });
    QListWidget *list = gallery.MasterControls;
    list->setCurrentRow(row);
    // The list lays its items out lazily; without this call the row's rectangle could be out of
    // date and the click could miss it.
    list->doItemsLayout();
    doubleClick(list->viewport(), list->visualItemRect(list->item(row)).center());
}

// The kind matters for memory: a progressive JPEG makes the decoder hold the coefficients of the
// whole picture, while a baseline one can be decoded in strips.
enum class Scans { Baseline, Progressive };

// A 16 x 16 JPEG with another size written into its frame header: a file of a few hundred
// bytes that states a picture of any size.
QByteArray jpegStating(int width, int height, Scans scans) {
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPG");
    writer.setProgressiveScanWrite(scans == Scans::Progressive);
    EXPECT_TRUE(writer.write(picture));
    // Only the stated size changes; the compressed data is still that of the 16 x 16 picture.
    return testing_support::statingSize(buffer.data(), width, height);
}

// Files of a few hundred bytes that state pictures of gigabytes, beside real pictures: each
// gets the placeholder without being decoded, the real ones their thumbnails, and the
// process's memory never grows by what the stated pictures would take.
bool statedGiantsCostNothing() {
    // This runs in a child process, so results are gathered in findings and handed back as one
    // bool instead of through the test macros.
    testing_support::Findings findings;
    TempFolder archive;
    struct Giant {
        QString name;
        QByteArray bytes;
    };
    std::vector<Giant> giants;
    // 65500 x 65500 is about 4.3 thousand million pixels, or some 17 GB at 4 bytes each.
    for (int i = 1; i <= 9; ++i)
        giants.push_back(
            {QStringLiteral("giant%1.jpg").arg(i), jpegStating(65500, 65500, Scans::Baseline)});
    // Only 6 million pixels in all, so it is the length of one side that has to rule this one out.
    giants.push_back({QStringLiteral("long_side.jpg"), jpegStating(20000, 300, Scans::Baseline)});
    // Within the stated limits, but its coefficients alone would take 283 MB to decode.
    giants.push_back(
        {QStringLiteral("progressive.jpg"), jpegStating(16000, 6000, Scans::Progressive)});
    for (const Giant &giant : giants)
        testing_support::writeFile(QDir(archive.path()).filePath(giant.name), giant.bytes);
    writePictures(archive.path(), {{QStringLiteral("real_red.jpg"), QColor(Qt::red)},
                                   {QStringLiteral("real_blue.bmp"), QColor(Qt::blue)}});
    // Measured after the files are written and before the gallery is used, so the difference below
    // is what listing and thumbnails cost.
    const qint64 startBytes = testing_support::residentBytes();

    // Asks for each thumbnail directly first; a null image is what makes the gallery fall back to
    // the placeholder.
    for (const Giant &giant : giants)
        findings.expect(Gallery::thumbnailOf(QDir(archive.path()).filePath(giant.name)).isNull(),
                        giant.name.toStdString() + " has no thumbnail of its own");
    QPointer<Gallery> gallery = galleryListing(archive.path());
    QListWidget &list = *gallery->MasterControls;
    findings.expect(list.count() == static_cast<int>(giants.size()) + 2, "every file is listed");
    for (int i = 0; i < list.count(); ++i) {
        QListWidgetItem *item = list.item(i);
        // Thumbnails are made as items come into view, so each item is scrolled to before its
        // picture is read.
        list.scrollToItem(item);
        // The list is in name order, which mixes the real pictures with the giants. The expected
        // colour is therefore looked up by the caption's first line, not by index.
        const QString name = item->text().section(QLatin1Char('\n'), 0, 0);
        const QColor expected = name == QLatin1String("real_red.jpg")    ? QColor(Qt::red)
                                : name == QLatin1String("real_blue.bmp") ? QColor(Qt::blue)
                                                                         : Placeholder;
        findings.expect(near(thumbnailColour(item), expected),
                        name.toStdString() + " shows what it should");
    }
    gallery->close();

    const qint64 peakBytes = testing_support::peakResidentBytes();
    // AddressSanitizer holds on to extra memory of its own, which would make the resident figures
    // meaningless.
    if (!testing_support::runsUnderAddressSanitizer()) {
        testing_support::printResidentFigures(startBytes, peakBytes);
        // 64 MB leaves room for the window and the real thumbnails, yet lies far below the 283 MB
        // that the progressive file alone would need.
        findings.expect(peakBytes - startBytes < 64LL * 1024 * 1024,
                        "no stated picture is decoded");
    }
    return findings.ok;
}

TEST(Gallery, PicturesStatingAGiantSizeGetThePlaceholderWithoutBeingDecoded) {
    // A process's peak memory never goes down again, so pictures decoded by earlier tests would
    // spoil the measurement if this ran in the same process.
    testing_support::expectPassesInAChildProcess(statedGiantsCostNothing);
}

TEST(Gallery, ItemsCarryTheirOwnThumbnails) {
    TempFolder archive;
    writePictures(archive.path(), Fixture);
    QPointer<Gallery> gallery = galleryListing(archive.path());
    // Six of the eight files are listed; the GIF and the PNG are left out. The corrupt JPEG counts
    // and shows the placeholder.
    expectListed(*gallery, archive.path(), 6);
    EXPECT_FALSE(gallery->Loading);
    EXPECT_TRUE(gallery->FootNote->text().isEmpty());
    EXPECT_TRUE(gallery->isVisible());

    // Open again: emptied and filled afresh, with what the folder holds now.
    QFile::remove(QDir(archive.path()).filePath(QStringLiteral("f_magenta.jpeg")));
    gallery->Get_Pictures();
    // The removed file was the last one listed, so the remaining five still match the start of
    // Fixture.
    expectListed(*gallery, archive.path(), 5);
    gallery->close();
}

TEST(Gallery, ThumbnailsAreDecodedAsTheyComeIntoViewAndTheListStaysWhole) {
    TempFolder archive;
    constexpr int Files = 300;
    std::vector<Picture> pictures;
    for (int i = Files - 1; i >= 0; --i) // written out of order; listed by name
        pictures.push_back({QStringLiteral("cam%1.jpg").arg(i, 4, 10, QLatin1Char('0')),
                            QColor::fromHsv(i * 359 / Files, 255, 255)});
    writePictures(archive.path(), pictures);
    pointArchiveAt(Webcam, archive.path());
    QPointer<Gallery> gallery = new Gallery(Webcam);
    // The spy must be in place before Get_Pictures, because the signal is sent during that call.
    QSignalSpy firstScreen(gallery.data(), &Gallery::FirstScreenShown);
    gallery->Get_Pictures();
    ASSERT_EQ(gallery->MasterControls->count(), Files);
    EXPECT_EQ(firstScreen.count(), 1);

    QListWidget &list = *gallery->MasterControls;
    // Counts items that touch the viewport, including those only partly inside it, since these are
    // painted too.
    const auto inView = [&list] {
        int shown = 0;
        for (int i = 0; i < list.count(); ++i)
            shown += list.visualItemRect(list.item(i)).intersects(list.viewport()->rect());
        return shown;
    };
    const int firstScreenItems = inView();
    ASSERT_GT(firstScreenItems, 0);
    ASSERT_LT(firstScreenItems, Files / 4) << "the test needs a list longer than its view";
    // An upper limit only: filling the list may decode what the first screen shows but nothing
    // below it.
    EXPECT_LE(gallery->thumbnailsDecoded(), firstScreenItems);

    // Scrolled to the end, the pictures that come into view are decoded, no others.
    list.scrollToBottom();
    // repaint() paints immediately instead of waiting for the event loop, so the count read next
    // includes the last screen.
    list.viewport()->repaint();
    const int decoded = gallery->thumbnailsDecoded();
    EXPECT_GT(decoded, firstScreenItems);
    // The limit is the first screen plus the last one. Decoding the items that were jumped over
    // would exceed it.
    EXPECT_LE(decoded, firstScreenItems + inView());

    // Every item keeps its name order, caption, path and, once in view, its own picture.
    for (int i = 0; i < Files; i += 37) {
        const QString name = QStringLiteral("cam%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        SCOPED_TRACE(name.toStdString());
        QListWidgetItem *item = list.item(i);
        list.scrollToItem(item);
        EXPECT_TRUE(item->text().startsWith(name + QLatin1Char('\n')));
        EXPECT_EQ(item->data(Qt::UserRole).toString(), QDir(archive.path()).filePath(name));
        // The hue follows the file number: 37 gives 37 x 359 / 300 = 44 degrees. Files 37 apart
        // thus differ by far more than near() tolerates.
        EXPECT_TRUE(near(thumbnailColour(item), QColor::fromHsv(i * 359 / Files, 255, 255)));
    }
    gallery->close();
}

TEST(Gallery, EachProgramListsItsOwnArchiveFolder) {
    TempFolder webcamArchive, monitorArchive;
    // The two folders hold one and two files, so the count alone shows whose archive was listed.
    writePictures(webcamArchive.path(), {Fixture[0]});
    writePictures(monitorArchive.path(), {Fixture[0], Fixture[1]});
    pointArchiveAt(Webcam, webcamArchive.path());
    pointArchiveAt(Monitor, monitorArchive.path() + QLatin1Char('/')); // no second "/" added
    Gallery *gallery = new Gallery(Monitor);
    gallery->Get_Pictures();
    expectListed(*gallery, monitorArchive.path(), 2);
    gallery->close();
}

TEST(Gallery, MissingFolderGivesAnEmptyGallery) {
    TempFolder archive;
    pointArchiveAt(Webcam, archive.file(QStringLiteral("no such folder")));
    Gallery *gallery = new Gallery(Webcam);
    // A folder that does not exist is treated like an empty one: no items, and no loading text
    // left in the footnote.
    gallery->Get_Pictures();
    EXPECT_EQ(gallery->MasterControls->count(), 0);
    EXPECT_TRUE(gallery->FootNote->text().isEmpty());
    gallery->close();
}

TEST(Gallery, CloseDuringLoadingStopsAfterTheCurrentFileAndKeepsTheWindow) {
    TempFolder archive;
    writePictures(archive.path(), Fixture);
    pointArchiveAt(Webcam, archive.path());
    QPointer<Gallery> gallery = new Gallery(Webcam);
    // The click arrives while the second file is being added, so it only asks the loop to stop.
    // The window stays open with the two items it already has.
    whenListed(*gallery, 2, [&] { gallery->CaptionToolbar->click(QStringLiteral("close")); });
    gallery->Get_Pictures();
    ASSERT_TRUE(gallery);
    expectListed(*gallery, archive.path(), 2);
    EXPECT_FALSE(gallery->Loading);
    // The request must be cleared when loading ends, or the next filling would stop early.
    EXPECT_FALSE(gallery->StopLoading);
    EXPECT_TRUE(gallery->FootNote->text().isEmpty());
    EXPECT_TRUE(gallery->isVisible());

    gallery->CaptionToolbar->click(QStringLiteral("close")); // not loading: unloads
    // A closed gallery is deleted by a posted event. No event loop runs here, so the event is
    // delivered by hand before the QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(gallery);
}

// A close pressed as the last file goes in comes too late to stop anything and leaves the
// window open; the next filling still lists every file. The click is queued from the pass of
// events after the last file is added, so it lands in the pass after the loop's last look at
// the stop request.
TEST(Gallery, CloseAsTheLastFileGoesInLeavesTheNextFillingWhole) {
    TempFolder archive;
    const std::vector<Picture> two(Fixture.begin(), Fixture.begin() + 2); // less than a screen
    writePictures(archive.path(), two);
    pointArchiveAt(Webcam, archive.path());
    QPointer<Gallery> gallery = new Gallery(Webcam);
    const auto clickClose = [&] { gallery->CaptionToolbar->click(QStringLiteral("close")); };
    whenListed(*gallery, 2, [&] {
        QMetaObject::invokeMethod(
            gallery, [&] { QMetaObject::invokeMethod(gallery, clickClose, Qt::QueuedConnection); },
            Qt::QueuedConnection);
    });
    gallery->Get_Pictures();
    ASSERT_TRUE(gallery);
    EXPECT_TRUE(gallery->isVisible());
    expectListed(*gallery, archive.path(), 2);

    // The second filling also reaches two items and would trigger the queued close again, so the
    // hook is removed first.
    QObject::disconnect(gallery->MasterControls->model(), nullptr, gallery, nullptr);
    gallery->Get_Pictures(); // the toolbar's "gallery" again, on the open window
    ASSERT_TRUE(gallery);
    expectListed(*gallery, archive.path(), 2);
    EXPECT_FALSE(gallery->StopLoading);
    gallery->close();
}

TEST(Gallery, WindowGoneDuringLoadingEndsTheLoop) {
    TempFolder archive;
    writePictures(archive.path(), Fixture);
    pointArchiveAt(Webcam, archive.path());
    enum class Ending { Closed, Deleted };
    // Both endings have to stop the loop: a close, after which the object lives until its deferred
    // deletion, and a deletion while Get_Pictures is still running.
    for (const Ending ending : {Ending::Closed, Ending::Deleted}) {
        SCOPED_TRACE(ending == Ending::Closed ? "closed" : "deleted");
        QPointer<Gallery> gallery = new Gallery(Webcam);
        // Counts insertions outside the gallery, because its list can no longer be asked once it
        // is gone.
        int added = 0;
        QObject::connect(gallery->MasterControls->model(), &QAbstractItemModel::rowsInserted,
                         [&] { ++added; });
        whenListed(*gallery, 3, [&] {
            if (ending == Ending::Closed) // as the program's exit unloads every form
                gallery->close();
            else // gone for good at the next event the loop lets run
                QTimer::singleShot(0, [&] { delete gallery; });
        });
        // Get_Pictures has to notice that its own object is gone and return without touching a
        // member.
        gallery->Get_Pictures();
        // Needed for the closed gallery, whose deletion is still pending; the deleted one is gone
        // by now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(gallery);
        // A fourth insertion would mean that the loop carried on after the window had gone.
        EXPECT_EQ(added, 3);
    }
}

TEST(Gallery, GetPicturesDuringLoadingOnlyShowsTheWindow) {
    TempFolder archive;
    writePictures(archive.path(), Fixture);
    pointArchiveAt(Webcam, archive.path());
    Gallery *gallery = new Gallery(Webcam);
    // The inner call finds Loading set, so it restores the minimised window and returns without
    // starting a second filling.
    whenListed(*gallery, 2, [&] {
        gallery->showMinimized();
        gallery->Get_Pictures();
        EXPECT_FALSE(gallery->isMinimized());
        EXPECT_TRUE(gallery->Loading);
    });
    gallery->Get_Pictures();
    // Exactly six items: the outer loop finished its work, and the inner call neither cleared the
    // list nor added anything twice.
    expectListed(*gallery, archive.path(), 6);
    gallery->close();
}

TEST(Gallery, DoubleClickOpensTheViewerOnThatPicture) {
    TempFolder archive;
    writePictures(archive.path(), Fixture);
    Gallery *gallery = galleryListing(archive.path());

    // Values are copied out while the viewer is open, because the viewer may not be used once its
    // loop has ended.
    struct Seen {
        QString tag;
        QColor colour;
        QSize pictureSize;
    };
    const auto doubleClickRow = [&](int row) {
        // Stays empty if no viewer opens, which the ASSERT after each call turns into a plain
        // failure.
        std::optional<Seen> seen;
        inViewerOfRow(*gallery, row, [&](ImageView &viewer) {
            viewer.resize(300, 100);
            const QImage shown = viewer.imgSource->grab().toImage();
            seen = Seen{viewer.Tag, shown.pixelColor(shown.width() / 2, shown.height() / 4),
                        viewer.imgSource->size()};
            viewer.CaptionToolbar->click(QStringLiteral("close"));
        });
        return seen;
    };
    const auto red = doubleClickRow(0);
    ASSERT_TRUE(red);
    EXPECT_EQ(red->tag, QDir(archive.path()).filePath(QStringLiteral("a_red.jpg")));
    EXPECT_TRUE(near(red->colour, Qt::red));
    // At 300 x 100 the picture is 3 pixels narrower than the window, and its height is what
    // remains below the caption bar less 10. The gallery's caption bar stands in for the viewer's,
    // so both must have the same height.
    EXPECT_EQ(red->pictureSize, QSize(297, 100 - gallery->CaptionToolbar->height() - 10))
        << "the picture is stretched over the window";
    // Row 4 is e_corrupt.jpg: the viewer opens even for a file it cannot decode and shows the
    // placeholder colour.
    const auto corrupt = doubleClickRow(4);
    ASSERT_TRUE(corrupt);
    EXPECT_TRUE(near(corrupt->colour, Placeholder));
    gallery->close();
}

TEST(Gallery, TheViewerShowsAPictureOfAnySizeTheProgramTakes) {
    // The image reader alone refuses a picture of more than some 33 megapixels.
    struct Row {
        const char *name;
        QSize size;
        QColor colour;
    };
    // At 4 bytes a pixel, 6000 x 6000 takes 144 million bytes, above the image reader's default
    // limit of 128 MB. The names sort in the order of the array, so an index here is also the list
    // row.
    const Row rows[] = {
        {"a_small.jpg", QSize(64, 48), Qt::red},
        {"b_36_megapixels.jpg", QSize(6000, 6000), Qt::blue},
    };
    TempFolder archive;
    for (const Row &row : rows) {
        QImage picture(row.size, QImage::Format_RGB32);
        picture.fill(row.colour);
        ASSERT_TRUE(picture.save(QDir(archive.path()).filePath(QLatin1String(row.name)), "JPG"));
    }
    Gallery *gallery = galleryListing(archive.path());
    for (int index = 0; index < static_cast<int>(std::size(rows)); ++index) {
        SCOPED_TRACE(rows[index].name);
        std::optional<QColor> shownColour;
        inViewerOfRow(*gallery, index, [&](ImageView &viewer) {
            const QImage shown = viewer.imgSource->grab().toImage();
            shownColour = shown.pixelColor(shown.width() / 2, shown.height() / 2);
            viewer.CaptionToolbar->click(QStringLiteral("close"));
        });
        ASSERT_TRUE(shownColour);
        EXPECT_TRUE(near(*shownColour, rows[index].colour));
    }
    gallery->close();
}

TEST(Gallery, TheViewersCloseButtonStaysInSightAtEverySize) {
    TempFolder archive;
    writePictures(archive.path(), Fixture);
    Gallery *gallery = galleryListing(archive.path());
    // Wide, flat and narrow windows, as a toolbar hides the buttons at its end when it gets too
    // short for them.
    const QSize sizes[] = {QSize(600, 450), QSize(900, 300), QSize(400, 300), QSize(259, 220)};
    QStringList hidden;
    bool closed = false;
    inViewerOfRow(*gallery, 0, [&](ImageView &viewer) {
        QToolBar &caption = *viewer.CaptionToolbar;
        // The close button is the last action on the bar, and so the first to be pushed out when
        // space runs short.
        QWidget *close = caption.widgetForAction(caption.actions().last());
        for (const QSize &size : sizes) {
            viewer.resize(size);
            // Applies the new layout at once; otherwise the button would still report its place
            // from the previous size.
            caption.layout()->activate();
            // right() is the last pixel inside the button, so in a bar 259 wide it may be at most
            // 258.
            if (!close->isVisible() || close->geometry().right() >= caption.width())
                hidden << QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
        }
        // Clicks the widget itself and not the toolbar's click(), so the button has to work under
        // a real mouse.
        QTest::mouseClick(close, Qt::LeftButton);
        closed = !viewer.isVisible();
        // Ends the modal loop if the button did not, so that the test fails instead of hanging.
        if (!closed) viewer.reject();
    });
    EXPECT_TRUE(hidden.isEmpty()) << "out of sight at " << hidden.join(", ").toStdString();
    EXPECT_TRUE(closed);
    gallery->close();
}

TEST(Gallery, DoubleClickOnAnEmptyGalleryDoesNothing) {
    TempFolder archive;
    Gallery *gallery = galleryListing(archive.path());
    bool viewerOpened = false;
    // Normally finds no modal window. If a viewer did open, it is closed here, because the double
    // click below would otherwise never return.
    QTimer::singleShot(0, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            viewerOpened = true;
            modal->close();
        }
    });
    doubleClick(gallery->MasterControls->viewport(), QPoint(20, 20));
    // Without a modal loop nothing has run the timer yet, so it gets its turn here, while the
    // variables it refers to still exist.
    QCoreApplication::processEvents();
    EXPECT_FALSE(viewerOpened);
    gallery->close();
}

TEST(Gallery, WindowKeepsItsSmallestSizeAndResizesFromItsEdges) {
    Gallery gallery(Webcam);
    // This gallery lives on the stack, so it must not delete itself when closed.
    gallery.setAttribute(Qt::WA_DeleteOnClose, false);
    gallery.show();
    // The request is below the minimum on both sides, so each side is raised to its own limit,
    // giving 250 x 200.
    gallery.resize(100, 100);
    EXPECT_EQ(gallery.size(), QSize(250, 200));
    EXPECT_GT(gallery.MasterControls->width(), 0);

    // No window manager offscreen: the frame follows the mouse from its right edge.
    const QPoint edge(gallery.width() - 2, gallery.height() / 2);
    const QPoint globalEdge = gallery.mapToGlobal(edge);
    QMouseEvent press(QEvent::MouseButtonPress, edge, globalEdge, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&gallery, &press);
    // A move has no button that caused it, but the left one is still held, and that is what makes
    // it a drag.
    QMouseEvent move(QEvent::MouseMove, edge + QPoint(60, 0), globalEdge + QPoint(60, 0),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&gallery, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, edge + QPoint(60, 0),
                        globalEdge + QPoint(60, 0), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&gallery, &release);
    // The 60 pixels of mouse travel are added to the width, 250 + 60 = 310, while the height stays
    // the same.
    EXPECT_EQ(gallery.size(), QSize(310, 200));
}

TEST(Gallery, MaxresSwitchesBetweenMaximisedAndNormal) {
    Gallery gallery(Webcam);
    gallery.setAttribute(Qt::WA_DeleteOnClose, false);
    gallery.show();
    // The button's picture names what the next click will do: "restore" while maximised,
    // "maximize" otherwise.
    ui::ToolbarButton &maxres = gallery.CaptionToolbar->button(QStringLiteral("maxres"));
    gallery.CaptionToolbar->click(QStringLiteral("maxres"));
    EXPECT_TRUE(gallery.isMaximized());
    EXPECT_EQ(maxres.Image(), QStringLiteral("restore"));
    gallery.CaptionToolbar->click(QStringLiteral("maxres"));
    EXPECT_FALSE(gallery.isMaximized());
    EXPECT_EQ(maxres.Image(), QStringLiteral("maximize"));
    // Minimised from the normal state, so the click has to maximise the window and not merely
    // bring it back to its old size.
    gallery.showMinimized();
    gallery.CaptionToolbar->click(QStringLiteral("maxres"));
    EXPECT_TRUE(gallery.isMaximized()) << "a minimised gallery maximises";
}

} // namespace
