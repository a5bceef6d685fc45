// Stamps drawn onto real pictures: where the coloured pixels land at each position and size,
// which stamps appear, and what the caption macros become.
#include "studio/stills/TextStamp.h"
#include "platform/basic/Twips.h"
#include "platform/picturebox/PictureBox.h"
#include "studio/StudioGlobals.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>

using namespace studio;

namespace {

constexpr uint32_t Red = 0x0000FF; // RGB with red in the low byte
constexpr uint32_t Green = 0x00FF00;
constexpr uint32_t Blue = 0xFF0000;

// The picture a still arrives as: plain grey, so that no stamp colour is in it.
QImage greyFrame(int width, int height) {
    QImage frame(width, height, QImage::Format_RGB32);
    frame.fill(qRgb(60, 60, 60));
    return frame;
}

// Pixels where one channel clearly dominates: the inside of a stamp in that colour.
bool isStampColour(QRgb pixel, uint32_t colour) {
    // The grey background of 60 passes the limit of 90 for unwanted channels but fails the 160 for
    // the wanted one. A smoothed edge pixel halfway between grey and full colour reaches about 157
    // and is left out too, so bounds follow the solid part of the glyphs. Any colour other than
    // Red or Green is judged as blue.
    const int channel[3] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
    const int wanted = colour == Red ? 0 : colour == Green ? 1 : 2;
    for (int c = 0; c < 3; ++c)
        if (c != wanted && channel[c] > 90) return false;
    return channel[wanted] > 160;
}

// Grows a rectangle over every matching pixel. An empty result means the stamp is absent, which
// some tests expect. QRect edges are inclusive: pixels at x 5 and x 9 give left 5, right 9 and
// width 5.
std::optional<QRect> stampBounds(const QImage &drawing, uint32_t colour) {
    std::optional<QRect> bounds;
    for (int y = 0; y < drawing.height(); ++y)
        for (int x = 0; x < drawing.width(); ++x)
            if (isStampColour(drawing.pixel(x, y), colour))
                bounds = bounds ? bounds->united(QRect(x, y, 1, 1)) : QRect(x, y, 1, 1);
    return bounds;
}

// The cell a text should occupy: left edge from the position, top from its line.
struct Cell {
    double left, top, width, height;
};

void expectInside(const std::optional<QRect> &bounds, const Cell &cell, const char *what) {
    SCOPED_TRACE(what);
    // This leaves only the helper, not the calling test, so the other stamps are still checked; it
    // also guards the dereferences below.
    ASSERT_TRUE(bounds) << "no pixels of the stamp";
    // Glyphs sit inside their advance box give or take a pixel of side bearing.
    EXPECT_GE(bounds->left(), std::floor(cell.left) - 1);
    EXPECT_LE(bounds->right(), std::ceil(cell.left + cell.width) + 1);
    // Vertically there is no spare pixel beyond rounding, since the next stamp's line begins right
    // there.
    EXPECT_GE(bounds->top(), std::floor(cell.top));
    EXPECT_LE(bounds->bottom(), std::ceil(cell.top + cell.height));
    // And they fill it: more than half its width, and part of its height.
    EXPECT_GT(bounds->width(), cell.width / 2);
    EXPECT_GT(bounds->height(), cell.height / 3);
}

} // namespace

TEST(TextStamp, ThreeStampsLandOnTheirLinesAtEveryPositionAndSize) {
    const QString caption = "Garden gate";
    // The odd size makes centred text and bottom lines fall on fractions of a pixel, which the
    // rounding in expectInside has to absorb.
    for (QSize size : {QSize(320, 240), QSize(641, 481), QSize(160, 120)}) {
        // The loop relies on the positions being consecutive values, with the three top ones
        // first; the test for top further down depends on the same order.
        for (StampPosition position = TopLeft; position <= BottomCenter; ++position) {
            SCOPED_TRACE(QString("%1x%2 position %3")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(position)
                             .toStdString());
            PictureBox box;
            box.setPicture(greyFrame(size.width(), size.height()));
            // The arguments come as time, date, caption, while the lines on the picture run
            // caption, date, time. Three separate colours let each stamp be found even though all
            // share one position.
            InsertTextOnImage(box, StampOn, Blue, position, StampOn, Green, position, StampOn, Red,
                              position, caption);

            // Measured after stamping, so line height and widths come from the font the box holds
            // once the stamps are drawn.
            const QFontMetricsF metrics(box.font());
            const double line = metrics.height();
            const double dateWidth = box.TextWidth(StampDateText(QDate::currentDate()));
            // A fixed text stands for the time, so the expected cell does not depend on when the
            // test runs.
            const double timeWidth = box.TextWidth("00:00:00");
            // For a picture 320 wide and text 100 wide, the right positions start at 220, the
            // centred ones at 110 and the left ones at 0.
            const auto left = [&](double textWidth) {
                switch (position) {
                case TopRight:
                case BottomRight:
                    return size.width() - textWidth;
                case TopCenter:
                case BottomCenter:
                    return (size.width() - textWidth) / 2;
                default:
                    return 0.0;
                }
            };
            const bool top = position <= TopCenter;
            const double bottom = size.height();
            // The three lines keep their order at both ends. With a height of 240 and a line of
            // 16, the bottom stamps start at 192, 208 and 224; the top ones at 0, 16 and 32.
            const Cell captionCell{left(box.TextWidth(caption)), top ? 0 : bottom - 3 * line,
                                   box.TextWidth(caption), line};
            const Cell dateCell{left(dateWidth), top ? line : bottom - 2 * line, dateWidth, line};
            const Cell timeCell{left(timeWidth), top ? 2 * line : bottom - line, timeWidth, line};

            expectInside(stampBounds(box.Image(), Red), captionCell, "caption");
            expectInside(stampBounds(box.Image(), Green), dateCell, "date");
            expectInside(stampBounds(box.Image(), Blue), timeCell, "time");
        }
    }
}

TEST(TextStamp, OnlyTrueSwitchesAStampOnAndStampingAgainClearsTheFirst) {
    PictureBox box;
    box.setPicture(greyFrame(200, 100));
    InsertTextOnImage(box, 1, Blue, TopLeft, StampOff, Green, TopLeft, StampOn, Red, BottomLeft,
                      "first");
    EXPECT_FALSE(stampBounds(box.Image(), Blue)) << "a flag of 1 is not True";
    const auto first = stampBounds(box.Image(), Red);
    ASSERT_TRUE(first);
    // The picture is 100 high, so a caption at the bottom must lie wholly in the lower half.
    EXPECT_GT(first->top(), 50);

    TextStampOptions options;
    options.DateOn = StampOn;
    options.DateColor = Green;
    options.DatePosition = TopRight;
    InsertTextOnImage(box, options);
    // Stamping starts afresh from the picture, so the red caption must be gone; the text after the
    // check is what a failure prints.
    EXPECT_FALSE(stampBounds(box.Image(), Red)) << "the first caption stays after a restamp";
    EXPECT_TRUE(stampBounds(box.Image(), Green));
    // The drawing alone changed: the picture is still the plain frame.
    EXPECT_EQ(box.Picture(), greyFrame(200, 100));
}

TEST(TextStamp, AnUnknownPositionPrintsOnTheLineBelowThePreviousStamp) {
    PictureBox box;
    box.setPicture(greyFrame(300, 200));
    // Position 9 is none of the known ones. The caption is drawn first, on the top line, so the
    // time continues at the left of the second line.
    InsertTextOnImage(box, StampOn, Blue, 9, StampOff, 0, 0, StampOn, Red, TopLeft, "caption");
    const double line = QFontMetricsF(box.font()).height();
    expectInside(stampBounds(box.Image(), Red), {0, 0, box.TextWidth("caption"), line}, "caption");
    expectInside(stampBounds(box.Image(), Blue), {0, line, box.TextWidth("00:00:00"), line},
                 "time");

    // With no stamp drawn before it, an unknown position starts on the top line.
    InsertTextOnImage(box, StampOn, Blue, -1, StampOff, 0, 0, StampOff, 0, 0, "");
    expectInside(stampBounds(box.Image(), Blue), {0, 0, box.TextWidth("00:00:00"), line}, "alone");
}

TEST(TextStamp, ExpandsTheCaptionMacros) {
    // Read the clock around the call; retry in the rare case a second ticked over.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QDateTime before = QDateTime::currentDateTime();
        const QString date = before.date().toString("MM-dd-yyyy");
        const QString time = before.time().toString("HH:mm:ss");
        struct Row {
            int32_t counter;
            QString text, expected;
        };
        // Counter 0 leaves nothing in place of &FRM&, while a negative one keeps its sign. Macro
        // names match in any case, an incomplete &TIM stays as typed, and of a doubled ampersand
        // only the second belongs to the macro.
        const Row rows[] = {
            {7, "A &FRM&", "A 7"},
            {0, "A &FRM&", "A "},
            {-3, "&frm&", "-3"},
            {1234, "No &FRM&.", "No 1234."},
            {0, "Shot on &date at &TiMe!", "Shot on " + date + " at " + time + "!"},
            {0, "Keep &TIM", "Keep &TIM"},
            {0, "&&DATE", "&" + date},
            {0, "&DATE&TIME", date + time},
            {0, "", ""},
            {0, "abcd", "abcd"},
            {0, "Mixed Case Stays", "Mixed Case Stays"},
        };
        bool sameSecond = true;
        for (const Row &row : rows) {
            SCOPED_TRACE(row.text.toStdString());
            Globals.ImageCounter = row.counter;
            const QString expanded = ExpandTextMacros(row.text);
            // Checked before the comparison, so a second that passed during the expansion leads to
            // another attempt instead of a false failure.
            if (QDateTime::currentDateTime().toSecsSinceEpoch() != before.toSecsSinceEpoch()) {
                sameSecond = false;
                break;
            }
            EXPECT_EQ(expanded, row.expected);
        }
        // The counter is shared by the whole program, so it is put back on both the finished and
        // the interrupted path.
        Globals.ImageCounter = 0;
        if (sameSecond) return;
    }
    FAIL() << "the clock would not hold still for one second";
}

TEST(TextStamp, DateAndTimeTextsIgnoreRegionalSettings) {
    // German dates put the day first and use dots, so any use of the default locale would show in
    // the results.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(StampDateText(QDate(2026, 3, 4)), "03-04-2026");
    EXPECT_EQ(StampTimeText(QTime(21, 5, 9)), "21:05:09");
    // The default locale belongs to the whole process; left German, it would carry over into tests
    // that run later.
    QLocale::setDefault(QLocale::c());
}
