/*
 * Draws stamps onto black pictures and finds them again by their pixels, then checks the stored
 * options, the macro texts and the archive names. The drawing tests compare the box's image with
 * the untouched black one or search it for a stamp's colour, so they need no reference pictures.
 * One fixed moment, 9:05:03, keeps the expected texts constant. The options test writes settings
 * and reads them back, so the order of its steps matters.
 */
#include "common/imagestamp/ImageStamp.h"

#include "common/programsettings/ProgramSettings.h"
#include "platform/picturebox/PictureBox.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace imagestamp;

// Unites a one-pixel rectangle for each differing pixel into their bounding box; equal pictures
// give a null rectangle. The loops run over the size of the second picture, so the first must be
// at least as large.
QRect changedArea(const QImage &before, const QImage &after) {
    QRect area;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) area |= QRect(x, y, 1, 1);
    return area;
}

// Allows one pixel of difference at each edge, since the text measures are fractions and may round
// either way when drawn.
bool near(const QRect &a, const QRect &b) {
    return std::abs(a.left() - b.left()) <= 1 && std::abs(a.top() - b.top()) <= 1 &&
           std::abs(a.right() - b.right()) <= 1 && std::abs(a.bottom() - b.bottom()) <= 1;
}

TEST(ImageStamp, SevenPlacementsAndThreeLinesOnAnOpaqueBackground) {
    QImage black(320, 240, QImage::Format_RGB32);
    black.fill(Qt::black);
    const QString text = QStringLiteral("12:00:00");
    for (int placement = TopLeft; placement <= BottomRight; ++placement) {
        for (int line = CaptionLine; line <= TimeLine; ++line) {
            SCOPED_TRACE(testing::Message() << "placement " << placement << " line " << line);
            PictureBox box;
            box.setPicture(black);
            box.FontTransparent = false;
            box.BackColor = 0x0000FF; // red: the box covers exactly the padded text
            const float w = box.TextWidth(" " + text + " ");
            const float h = box.TextHeight(" " + text + " ");
            const float u = box.TextHeight("AAA") * float(line);
            // Both tables are indexed by placement, so their order must follow the enum's. With w
            // = 60 the centred left is (320 - 60) / 2 = 130 and the right one 260.
            const float lefts[] = {0, (320 - w) / 2, 320 - w, (320 - w) / 2,
                                   0, (320 - w) / 2, 320 - w};
            // Lines move down from the top and the middle but up from the bottom: with h = 15 and
            // u = 30 a bottom stamp starts at 240 - 45 = 195.
            const float tops[] = {
                u, u, u, (240 - h) / 2 + u, 240 - (u + h), 240 - (u + h), 240 - (u + h)};
            DrawStampText(box, line, placement, 0xFFFFFF, text);
            const QRect expected = QRectF(lefts[placement], tops[placement], w, h).toRect();
            EXPECT_TRUE(near(changedArea(black, box.Image()), expected))
                << "changed area differs from the placement's box";
            // One pixel inside the corner falls in the padding of the blanks, so it shows the
            // background and no part of a letter.
            EXPECT_EQ(box.Image().pixel(expected.left() + 1, expected.top() + 1), qRgb(255, 0, 0));
        }
    }
}

TEST(ImageStamp, CaptionNearestTheEdgeWithDateAndTimeStackedAway) {
    QImage black(320, 240, QImage::Format_RGB32);
    black.fill(Qt::black);
    ImageStampOptions options;
    options.Time = options.Date = options.Text = true;
    options.TimeColor = 0x0000FF; // red
    options.DateColor = 0x00FF00; // green
    options.TextColor = 0xFF0000; // blue
    // Gives the first row, counted from the chosen edge, that holds a pixel of exactly this
    // colour, or -1 if none does. Blended pixels at the letters' rims do not match.
    const auto rowOf = [](const QImage &image, QRgb colour, bool fromTop) {
        for (int i = 0; i < image.height(); ++i) {
            const int y = fromTop ? i : image.height() - 1 - i;
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == colour) return y;
        }
        return -1;
    };
    for (const int placement : {int(TopLeft), int(BottomRight)}) {
        SCOPED_TRACE(placement);
        options.TimePos = options.DatePos = options.TextPos = placement;
        PictureBox box;
        box.setPicture(black);
        StampPicture(box, options, "caption", QDateTime(QDate(2026, 12, 16), QTime(9, 5, 3)));
        const bool top = placement == TopLeft;
        const int caption = rowOf(box.Image(), qRgb(0, 0, 255), top);
        const int date = rowOf(box.Image(), qRgb(0, 255, 0), top);
        const int time = rowOf(box.Image(), qRgb(255, 0, 0), top);
        // A missing stamp's -1 could pass the order checks below, so it has to stop the test here.
        ASSERT_GE(std::min({caption, date, time}), 0) << "every stamp drawn";
        // The sign turns the comparison round for the bottom: a caption at row 230 and a date at
        // 215 give -230 < -215, the caption being nearer the edge.
        const int nearestEdge = top ? 1 : -1;
        EXPECT_LT(nearestEdge * caption, nearestEdge * date);
        EXPECT_LT(nearestEdge * date, nearestEdge * time);
    }
}

TEST(ImageStamp, OptionsFollowTheStoredForms) {
    const QString app = QStringLiteral("VELSTRO");
    const auto write = [&app](const char *key, const char *value) {
        programsettings::WriteSetting(app, "IMAGE", key, value);
    };
    // Read before anything is written, so these are the defaults. The folder comes back with a
    // closing slash added.
    ImageStampOptions fresh = ReadImageStampOptions(app, "Webcam", "/w");
    EXPECT_EQ(fresh.Quality, 100);
    EXPECT_EQ(fresh.TimeColor, 0xFFFFFFu);
    EXPECT_TRUE(fresh.Transparent);
    EXPECT_EQ(fresh.TextString, "Webcam");
    EXPECT_EQ(fresh.ArchiveFolder, "/w/");
    EXPECT_FALSE(fresh.SaveACopy);
    // The stored number is the compression, the opposite of quality: 25 gives 100 - 25 = 75. The
    // leading blank must not disturb the reading.
    write("COMPRESSION", " 25");
    write("TIMECOLOR", " 255");
    write("SAVEACOPY", " 1");
    write("PATH", "/arch/");
    write("TRANS", "0");
    write("TEXT", "1.4");
    const ImageStampOptions stored = ReadImageStampOptions(app, "Webcam", "/w");
    EXPECT_EQ(stored.Quality, 75);
    EXPECT_EQ(stored.TimeColor, 0x0000FFu) << "pure red";
    EXPECT_TRUE(stored.SaveACopy);
    EXPECT_EQ(stored.ArchiveFolder, "/arch/");
    EXPECT_FALSE(stored.Transparent);
    EXPECT_TRUE(stored.Text) << "rounded to 1";
    // A copy is saved for 1 alone of the values tried; 2 does not count as true.
    for (const char *copy : {"0", "2"}) {
        write("SAVEACOPY", copy);
        EXPECT_FALSE(ReadImageStampOptions(app, "Webcam", "/w").SaveACopy) << copy;
    }
}

// The sign and the case rule come from the caller, and the text for NEXT is passed in ready made.
// A word that does not match stays as it is, sign included; in &&DATE the first sign stays and the
// second starts the macro.
TEST(ImageStamp, MacrosMatchByTheProgramsRule) {
    const QDateTime now(QDate(2026, 12, 16), QTime(9, 5, 3));
    struct Row {
        QString text;
        QChar sign;
        MacroCase matching;
        QString expanded;
    } const rows[] = {
        {"%DATE %TIME", '%', MacroCase::Exact, "12-16-2026 09:05:03"},
        {"%date %Next", '%', MacroCase::Exact, "%date %Next"},
        {"next %NEXT", '%', MacroCase::Exact, "next 12-16-2026 at 09:05:33"},
        {"&date &Time", '&', MacroCase::AnyCase, "12-16-2026 09:05:03"},
        {"&DAT &&DATE %DATE", '&', MacroCase::AnyCase, "&DAT &12-16-2026 %DATE"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text.toStdString());
        EXPECT_EQ(ExpandStampMacros(r.text, r.sign, r.matching, now, "12-16-2026 at 09:05:33"),
                  r.expanded);
    }
}

// The name goes down to the second, so a second copy in that second gets _2 and a third _3. Each
// file must be written before the next path is asked for, as a path counts as taken once its file
// exists.
TEST(ImageStamp, ArchiveCopiesInOneSecondKeepEachOther) {
    testing_support::TempFolder dir;
    const QDateTime now(QDate(2026, 12, 16), QTime(9, 5, 3));
    EXPECT_EQ(ArchiveCopyName(now), "16-12-2026___09-05-03.JPG");
    const QString first = UniqueArchiveCopyPath(dir.path(), now);
    EXPECT_EQ(first, dir.path() + "/16-12-2026___09-05-03.JPG");
    testing_support::writeFile(first, "one");
    const QString second = UniqueArchiveCopyPath(dir.path() + "/", now);
    EXPECT_EQ(second, dir.path() + "/16-12-2026___09-05-03_2.JPG");
    testing_support::writeFile(second, "two");
    EXPECT_EQ(UniqueArchiveCopyPath(dir.path(), now), dir.path() + "/16-12-2026___09-05-03_3.JPG");
}

} // namespace
