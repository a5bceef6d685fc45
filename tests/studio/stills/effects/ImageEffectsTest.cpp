/*
 * Runs the picture effects on small bitmaps and compares single pixels with colours worked out by
 * hand. A test fills the source of a Picture, runs an effect from it into the separate target of
 * the same size, and reads the target back. Effects that need an angle or a seed are wrapped so
 * that the whole set can be run through one signature. The progress callback is left empty where
 * only pixels matter, and collected or counted where the reports themselves are tested.
 */
#include "studio/stills/ImageEffects.h"
#include "common/dibsection/cDIBSection.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

using namespace studio::effects;

namespace {

// Red is the lowest byte: rgb(1, 2, 3) is 1 + 512 + 196608 = 197121. Channels must stay within 0
// to 255, or they carry into the next one.
constexpr std::int32_t rgb(std::int32_t r, std::int32_t g, std::int32_t b) {
    return r + 256 * g + 65536 * b;
}

struct Picture {
    // EXPECT is used because a fatal ASSERT cannot return from a constructor. Only the source is
    // filled, so a colour found in the target does not come from here.
    Picture(int width, int height, std::int32_t fill = 0) {
        EXPECT_TRUE(source.Create(width, height));
        EXPECT_TRUE(target.Create(width, height));
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                writePixel(source, x, y, fill);
    }
    void set(int x, int y, std::int32_t color) { writePixel(source, x, y, color); }
    std::int32_t out(int x, int y) const { return readPixel(target, x, y); }
    cDIBSection source, target;
};

using Effect = std::function<void(const cDIBSection &, cDIBSection &, const ProgressMessage &)>;

struct NamedEffect {
    const char *name;
    Effect run;
};

// Rotate and Diffusing take one more argument, fixed here at 90 degrees and seed 7 to fit the
// common signature. Tests pick effects by these names, so a renamed entry must be renamed there
// too.
const std::vector<NamedEffect> &allEffects() {
    static const std::vector<NamedEffect> effects = {
        {"Grayscaling", Grayscaling},
        {"FlipHorizontal", FlipHorizontal},
        {"FlipVertical", FlipVertical},
        {"Rotate", [](auto &s, auto &t, auto &p) { Rotate(s, t, 90, p); }},
        {"Inverting", Inverting},
        {"Softening", Softening},
        {"Lighting", Lighting},
        {"Sharpening", Sharpening},
        {"Solarizing", Solarizing},
        {"Embossing", Embossing},
        {"Diffusing", [](auto &s, auto &t, auto &p) { Diffusing(s, t, 7, p); }},
    };
    return effects;
}

} // namespace

TEST(ImageEffects, ChannelsOfAColourAndOfTheInvalidColour) {
    EXPECT_EQ(GetRed(0x123456), 0x56);
    EXPECT_EQ(GetGreen(0x123456), 0x34);
    EXPECT_EQ(GetBlue(0x123456), 0x12);
    EXPECT_EQ(GetRed(InvalidColor), -1);
    EXPECT_EQ(GetGreen(InvalidColor), -1);
    EXPECT_EQ(GetBlue(InvalidColor), -1);
    Picture p(2, 2, rgb(1, 2, 3));
    EXPECT_EQ(readPixel(p.source, 1, 1), rgb(1, 2, 3));
    // Coordinates run from 0 to 1 here, so 2 and -1 lie just outside at either end. Such reads
    // give InvalidColor, which stays distinct from black, 0.
    EXPECT_EQ(readPixel(p.source, 2, 0), InvalidColor);
    EXPECT_EQ(readPixel(p.source, 0, -1), InvalidColor);
}

// One pixel in, one pixel out, for the effects that look at the pixel alone.
TEST(ImageEffects, PointEffectsGiveTheirKnownColours) {
    struct Row {
        const char *effect;
        Effect run;
        std::int32_t in, expected;
    };
    // Grey is the mean without its fraction: (10 + 20 + 31) / 3 gives 20. Solarizing inverts red
    // and green below 128, so 127 becomes 128, and keeps them from 128 up. The rows expect
    // something else of blue: 10 becomes 245 and 200 becomes 55, while 128 stays.
    const Row rows[] = {
        {"grey", Grayscaling, rgb(10, 20, 31), rgb(20, 20, 20)},
        {"grey of white", Grayscaling, rgb(255, 255, 255), rgb(255, 255, 255)},
        {"negative", Inverting, rgb(0, 128, 255), rgb(255, 127, 0)},
        {"solarize low", Solarizing, rgb(50, 127, 10), rgb(205, 128, 245)},
        {"solarize high keeps red and green", Solarizing, rgb(200, 128, 128), rgb(200, 128, 128)},
        {"solarize blue", Solarizing, rgb(0, 0, 200), rgb(255, 255, 55)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.effect);
        Picture p(3, 3, r.in);
        // The empty braces make an empty callback, which throws if called, so an effect has to
        // test it before reporting.
        r.run(p.source, p.target, {});
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y)
                EXPECT_EQ(p.out(x, y), r.expected) << x << "," << y;
    }
}

// A high value after a low one must not inherit what the low one got.
TEST(ImageEffects, SolarizingSetsEveryChannelOfEveryPixel) {
    Picture p(1, 2);
    p.set(0, 0, rgb(10, 20, 30));
    p.set(0, 1, rgb(200, 210, 128));
    Solarizing(p.source, p.target, {});
    EXPECT_EQ(p.out(0, 0), rgb(245, 235, 225));
    EXPECT_EQ(p.out(0, 1), rgb(200, 210, 128));
}

TEST(ImageEffects, NegativeAndFlipsTwiceRestoreThePicture) {
    for (const auto &[name, run] : allEffects()) {
        const std::string effect = name;
        // The std::string copy makes this compare text; two const char pointers would compare
        // addresses.
        if (effect != "Inverting" && effect != "FlipHorizontal" && effect != "FlipVertical")
            continue;
        SCOPED_TRACE(effect);
        // The colours differ at each position, so a misplaced pixel shows. An odd width and an
        // even height cover a flip with a middle line and one without.
        Picture p(5, 4);
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 4; ++y)
                p.set(x, y, rgb(x * 40, y * 60, x + y));
        cDIBSection back;
        ASSERT_TRUE(back.Create(5, 4));
        run(p.source, p.target, {});
        run(p.target, back, {});
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 4; ++y)
                EXPECT_EQ(readPixel(back, x, y), readPixel(p.source, x, y));
    }
}

TEST(ImageEffects, FlipsMoveTheTopLeftPixelToTheirCorner) {
    Picture p(4, 3, rgb(1, 1, 1));
    p.set(0, 0, rgb(255, 0, 0));
    // FlipVertical mirrors left and right: in a width of 4, x = 0 goes to 3. FlipHorizontal below
    // swaps top and bottom: in a height of 3, y = 0 goes to 2.
    FlipVertical(p.source, p.target, {});
    EXPECT_EQ(p.out(3, 0), rgb(255, 0, 0));
    Picture q(4, 3, rgb(1, 1, 1));
    q.set(0, 0, rgb(255, 0, 0));
    FlipHorizontal(q.source, q.target, {});
    EXPECT_EQ(q.out(0, 2), rgb(255, 0, 0));
}

// The pixel at (1, 1) against its lower-right neighbour (2, 2) for emboss and (2, 2)
// against its upper-left neighbour (1, 1) for sharpen.
TEST(ImageEffects, EmbossAndSharpenCompareWithTheirNeighbour) {
    struct Row {
        const char *name;
        bool emboss;
        std::int32_t first, second, expected;
    };
    // Emboss takes the absolute value of first - second + 128: 0 - 255 + 128 is -127, giving 127.
    // Sharpen adds half the difference to the second pixel and rounds halves to even: 101.5
    // becomes 102, but 100.5 becomes 100. 250 + 125 is cut to 255.
    const Row rows[] = {
        {"emboss equal", true, rgb(77, 77, 77), rgb(77, 77, 77), rgb(128, 128, 128)},
        {"emboss 0 beside 255", true, rgb(0, 0, 0), rgb(255, 0, 0), rgb(0, 128, 128) + 127},
        {"emboss 200 beside 100", true, rgb(200, 0, 0), rgb(100, 0, 0), rgb(228, 128, 128)},
        {"sharpen equal", false, rgb(90, 91, 92), rgb(90, 91, 92), rgb(90, 91, 92)},
        {"sharpen 101 after 100", false, rgb(100, 0, 0), rgb(101, 0, 0), rgb(102, 0, 0)},
        {"sharpen 100 after 99", false, rgb(99, 0, 0), rgb(100, 0, 0), rgb(100, 0, 0)},
        {"sharpen clamps", false, rgb(0, 0, 0), rgb(250, 0, 0), rgb(255, 0, 0)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Picture p(5, 5, rgb(1, 1, 1));
        p.set(1, 1, r.first);
        p.set(2, 2, r.second);
        if (r.emboss) {
            Embossing(p.source, p.target, {});
            EXPECT_EQ(p.out(1, 1), r.expected);
        } else {
            Sharpening(p.source, p.target, {});
            EXPECT_EQ(p.out(2, 2), r.expected);
        }
    }
}

TEST(ImageEffects, NeighbourEffectsLeaveTheirBordersBlack) {
    const int w = 6, h = 5;
    struct Row {
        const char *name;
        Effect run;
        int blackRight, blackBottom; // black columns and rows at the far edges
    };
    const Row rows[] = {
        {"Sharpening", Sharpening, 2, 2},
        {"Embossing", Embossing, 2, 2},
        {"Softening", Softening, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Picture p(w, h, rgb(90, 90, 90));
        r.run(p.source, p.target, {});
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) {
                // Column 0 and row 0 are black for all three effects. With a far width of 0 the
                // last two conditions are never true, so Softening must fill its right and bottom
                // edges.
                const bool border =
                    x == 0 || y == 0 || x >= w - r.blackRight || y >= h - r.blackBottom;
                if (border)
                    EXPECT_EQ(p.out(x, y), 0) << x << "," << y;
                else
                    EXPECT_NE(p.out(x, y), 0) << x << "," << y;
            }
    }
}

// Samples outside the picture count -1 per channel: three of them at the right edge.
TEST(ImageEffects, SofteningAveragesNineSamples) {
    Picture p(4, 4, rgb(90, 90, 90));
    p.set(1, 1, rgb(180, 0, 9));
    Softening(p.source, p.target, {});
    // Red is (8 * 90 + 180) / 9 = 100, green 720 / 9 = 80 and blue 729 / 9 = 81.
    EXPECT_EQ(p.out(2, 2), rgb(100, 80, 81));
    // Six samples of 90 and three of -1 make 537, and 537 / 9 is cut to 59. The corner below has
    // four inside and five outside: 355 / 9 gives 39.
    EXPECT_EQ(p.out(3, 2), rgb(59, 59, 59));
    EXPECT_EQ(p.out(3, 3), rgb(39, 39, 39));
}

TEST(ImageEffects, LightingBrightensTheTopLeftCornerOfAGreyPicture) {
    // The picture has to be tall enough for the light to fall to its floor before the last row.
    Picture p(320, 240, rgb(100, 100, 100));
    Lighting(p.source, p.target, {});
    EXPECT_EQ(p.out(0, 0), rgb(110, 110, 110));
    // Far down a column the added light has reached its floor of 50 / 4.
    EXPECT_EQ(p.out(0, 239), rgb(62, 62, 62));
    // Columns further right start darker.
    EXPECT_LT(GetRed(p.out(300, 0)), GetRed(p.out(0, 0)));
}

TEST(ImageEffects, DiffusingTakesColoursFromAtMostTwoPixelsAway) {
    const int w = 9, h = 7;
    Picture p(w, h);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            p.set(x, y, rgb(10 + x, 20 + y, 30));
    // The source colours carry their own position: (3, 4) holds rgb(13, 24, 30). Blue is 30
    // throughout, so no source pixel is black and a 0 in the target can only mean a sample from
    // outside.
    Diffusing(p.source, p.target, 12345, {});
    int moved = 0;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const std::int32_t c = p.out(x, y);
            if (c == 0) {
                // black only where a sample can fall outside
                EXPECT_TRUE(x < 2 || y < 2 || x >= w - 2 || y >= h - 2) << x << "," << y;
                continue;
            }
            const int sx = GetRed(c) - 10, sy = GetGreen(c) - 20;
            EXPECT_LE(std::abs(sx - x), 2);
            EXPECT_LE(std::abs(sy - y), 2);
            if (sx != x || sy != y) ++moved;
        }
    // Without this, an effect that merely copied the picture would pass the distance checks.
    EXPECT_GT(moved, 0);
    // The same seed gives the same picture.
    cDIBSection again;
    ASSERT_TRUE(again.Create(w, h));
    // The random sequence has to restart from the seed at each call, not run on from the call
    // before.
    Diffusing(p.source, again, 12345, {});
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            EXPECT_EQ(readPixel(again, x, y), p.out(x, y));
}

TEST(ImageEffects, RotateHalfATurnTurnsThePictureOver) {
    Picture p(5, 3);
    p.set(0, 0, rgb(255, 0, 0));
    Rotate(p.source, p.target, 180, {});
    // Half a turn sends (x, y) to (4 - x, 2 - y) in a 5 by 3 picture.
    EXPECT_EQ(p.out(4, 2), rgb(255, 0, 0));
}

TEST(ImageEffects, ProgressIsReportedTwentyTimesOnAWidePicture) {
    Picture p(320, 2);
    QStringList lines;
    Inverting(p.source, p.target, [&](const QString &line) { lines << line; });
    // Has to be fatal, because front() and back() need a list that is not empty.
    ASSERT_EQ(lines.size(), 20);
    EXPECT_EQ(lines.front(), "Inverting... 0%");
    // One report every 320 / 20 = 16 columns puts the last at column 304, and 304 * 100 / 319 is
    // cut to 95.
    EXPECT_EQ(lines.back(), "Inverting... 95%");
    EXPECT_EQ(progressText("Grayscaling...", 16, 319), "Grayscaling... 5%");
}

// Pictures too small for twenty progress steps, one pixel wide or high included.
TEST(ImageEffects, EveryEffectCompletesOnTinyPictures) {
    // The widths are all below 20, so width / 20 is 0 in whole numbers; an effect must not divide
    // by such a step.
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 5}, {5, 1}, {2, 2}, {3, 3}, {11, 4}, {12, 2}};
    for (const auto &[w, h] : sizes)
        for (const auto &[name, run] : allEffects()) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(w) + "x" + std::to_string(h));
            Picture p(w, h, rgb(100, 150, 200));
            int reports = 0;
            EXPECT_NO_THROW(run(p.source, p.target, [&](const QString &) { ++reports; }));
            // At most one report for each column, however small the picture.
            EXPECT_LE(reports, w);
        }
}
