/*
 * Runs each effect as one walk over a source section, working out one colour per pixel and storing
 * it in a separate target section. All effects but Lighting hand a small function to forEachPixel,
 * which drives the loops and the progress calls; Lighting has its own loop because it carries
 * values from row to row. Colours travel as packed integers, and effects that alter them split
 * them into signed channels, then clamp and pack the result. Source and target must not share
 * pixels, since neighbours and mirrored pixels are still read after others have been written.
 */
#include "studio/stills/ImageEffects.h"

#include "common/dibsection/cDIBSection.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace studio::effects {
namespace {

// Signed and wider than a byte, because the channels also hold sums (up to 9 * 255 in Softening),
// values past 255 and the -1 of a pixel outside the picture.
struct Channels {
    std::int32_t red, green, blue;
};

Channels channelsOf(std::int32_t color) {
    return {GetRed(color), GetGreen(color), GetBlue(color)};
}

std::int32_t clampChannel(std::int32_t value) {
    return std::clamp(value, 0, 255);
}

// Every effect but the flips and the rotation keeps each channel within 0 to 255.
std::int32_t composeClamped(Channels c) {
    // Clamping comes before packing: an unclamped 256 in red would carry into green, and a
    // negative channel would borrow from the next one up.
    return clampChannel(c.red) + 256 * clampChannel(c.green) + 65536 * clampChannel(c.blue);
}

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4,
// where std::round would give 3 and 4.
std::int32_t roundHalfEven(double value) {
    return static_cast<std::int32_t>(std::lrint(value));
}

// Rounds towards minus infinity, unlike a plain cast: -0.5 gives -1, not 0. GetGreen and GetBlue
// depend on this for the invalid colour.
std::int32_t floorToInt(double value) {
    return static_cast<std::int32_t>(std::floor(value));
}

// Where the pixel's blue byte lies in the section's bottom-up rows; -1 outside the picture
// or when the section holds none.
std::ptrdiff_t pixelOffset(const cDIBSection &section, std::int32_t x, std::int32_t y) {
    if (!section.DIBSectionBitsPtr() || x < 0 || y < 0 || x >= section.Width() ||
        y >= section.Height())
        return -1;
    // Rows are stored bottom-up, so y = 0 of a picture 4 rows high is row 3 in memory. The row
    // step is the section's own scan line length, not 3 * width, as rows may carry padding.
    return static_cast<std::ptrdiff_t>(section.Height() - 1 - y) *
               static_cast<std::ptrdiff_t>(section.BytesPerScanLine()) +
           static_cast<std::ptrdiff_t>(3 * x);
}

// Both ends are included; a last below first is an empty range, so a picture too small for an
// effect is simply not visited.
struct Span {
    std::int32_t first, last;
};

// The columns of the effect, outer loop, each column's rows inside it; progress after each
// column.
template <typename PixelFn>
void forEachPixel(const cDIBSection &source, Span columns, Span rows, const QString &text,
                  const ProgressMessage &progress, PixelFn &&pixel) {
    // Progress is measured against the picture's last column, not the span's, so an effect that
    // stops short of the right edge ends below 100 per cent.
    const std::int32_t lastColumn = source.Width() - 1;
    for (std::int32_t x = columns.first; x <= columns.last; ++x) {
        for (std::int32_t y = rows.first; y <= rows.last; ++y)
            pixel(x, y);
        if (progress && reportsProgressAt(x, lastColumn))
            progress(progressText(text, x, lastColumn));
    }
}

Span allColumns(const cDIBSection &s) {
    return {0, s.Width() - 1};
}
Span allRows(const cDIBSection &s) {
    return {0, s.Height() - 1};
}

} // namespace

std::int32_t GetRed(std::int32_t color) {
    return color % 256; // the remainder takes the sign of the colour
}

std::int32_t GetGreen(std::int32_t color) {
    // For the invalid colour -1, floor(-1 / 256.0) is -1 and the remainder keeps it -1. Integer
    // division would truncate to 0 and make green differ from red and blue.
    return floorToInt(color / 256.0) % 256;
}

std::int32_t GetBlue(std::int32_t color) {
    return floorToInt(color / 65536.0);
}

std::int32_t readPixel(const cDIBSection &section, std::int32_t x, std::int32_t y) {
    const std::ptrdiff_t at = pixelOffset(section, x, y);
    if (at < 0) return InvalidColor;
    const std::uint8_t *p = section.DIBSectionBitsPtr() + at;
    // The bytes lie in memory as blue, green, red, while the packed colour has red lowest, hence
    // the reversed indices.
    return p[2] + 256 * p[1] + 65536 * p[0];
}

void writePixel(cDIBSection &section, std::int32_t x, std::int32_t y, std::int32_t color) {
    const std::ptrdiff_t at = pixelOffset(section, x, y);
    if (at < 0) return;
    std::uint8_t *p = section.DIBSectionBitsPtr() + at;
    // Works on the unsigned bit pattern and does no clamping: the invalid colour -1 would be
    // stored as 255 in all three bytes, which is white.
    const auto c = static_cast<std::uint32_t>(color);
    p[2] = static_cast<std::uint8_t>(c & 0xFF);
    p[1] = static_cast<std::uint8_t>((c >> 8) & 0xFF);
    p[0] = static_cast<std::uint8_t>((c >> 16) & 0xFF);
}

bool reportsProgressAt(std::int32_t x, std::int32_t lastColumn) {
    // With a last column of 639 the step is 32, giving 20 reports from column 0 to 608. With a
    // last column of 10 or less it rounds to 0, and the test for that must come first, or x % step
    // would divide by zero.
    const std::int32_t step = roundHalfEven(lastColumn / 20.0);
    return step <= 0 || x % step == 0;
}

QString progressText(const QString &text, std::int32_t x, std::int32_t lastColumn) {
    const std::int32_t percent = lastColumn > 0 ? floorToInt(double(x) / lastColumn * 100) : 0;
    return text + QLatin1Char(' ') + QString::number(percent) + QLatin1Char('%');
}

void Grayscaling(const cDIBSection &source, cDIBSection &target, const ProgressMessage &progress) {
    forEachPixel(source, allColumns(source), allRows(source), QStringLiteral("Grayscaling..."),
                 progress, [&](std::int32_t x, std::int32_t y) {
                     const Channels c = channelsOf(readPixel(source, x, y));
                     // The plain mean, rounded down: 10, 20 and 31 give 20.
                     const std::int32_t v = floorToInt((c.red + c.green + c.blue) / 3.0);
                     writePixel(target, x, y, composeClamped({v, v, v}));
                 });
}

void FlipHorizontal(const cDIBSection &source, cDIBSection &target,
                    const ProgressMessage &progress) {
    const std::int32_t lastRow = source.Height() - 1;
    forEachPixel(source, allColumns(source), allRows(source), QStringLiteral("Flip Horizontal..."),
                 progress, [&](std::int32_t x, std::int32_t y) {
                     writePixel(target, x, lastRow - y, readPixel(source, x, y));
                 });
}

void FlipVertical(const cDIBSection &source, cDIBSection &target, const ProgressMessage &progress) {
    const std::int32_t lastColumn = source.Width() - 1;
    forEachPixel(source, allColumns(source), allRows(source), QStringLiteral("Flip Vertical..."),
                 progress, [&](std::int32_t x, std::int32_t y) {
                     writePixel(target, lastColumn - x, y, readPixel(source, x, y));
                 });
}

// Each target pixel takes the source pixel that the turn brings onto it (nearest
// neighbour), so the result has no holes; corners that come from outside stay black.
void Rotate(const cDIBSection &source, cDIBSection &target, std::int16_t angleDegrees,
            const ProgressMessage &progress) {
    // The mapping runs backwards, from target to source. At 90 degrees in a 3 by 3 picture, target
    // (1, 0) has dx = 0 and dy = -1 and reads source (0, 1): the left middle moves to the top, a
    // clockwise turn.
    const double radians = angleDegrees * M_PI / 180.0;
    const double cosA = std::cos(radians);
    const double sinA = std::sin(radians);
    // The centre lies between two pixels when a side is even: a width of 4 gives 1.5.
    const double cx = (source.Width() - 1) / 2.0;
    const double cy = (source.Height() - 1) / 2.0;
    forEachPixel(source, allColumns(source), allRows(source), QStringLiteral("Rotate..."), progress,
                 [&](std::int32_t x, std::int32_t y) {
                     const double dx = x - cx;
                     const double dy = y - cy;
                     const auto sx = roundHalfEven(cx + dx * cosA + dy * sinA);
                     const auto sy = roundHalfEven(cy - dx * sinA + dy * cosA);
                     const std::int32_t color = readPixel(source, sx, sy);
                     // Without this test, corners that come from outside would turn white, since
                     // writePixel stores the invalid colour as 255 in every channel.
                     if (color != InvalidColor) writePixel(target, x, y, color);
                 });
}

void Inverting(const cDIBSection &source, cDIBSection &target, const ProgressMessage &progress) {
    forEachPixel(
        source, allColumns(source), allRows(source), QStringLiteral("Inverting..."), progress,
        [&](std::int32_t x, std::int32_t y) {
            const Channels c = channelsOf(readPixel(source, x, y));
            writePixel(target, x, y, composeClamped({255 - c.red, 255 - c.green, 255 - c.blue}));
        });
}

void Softening(const cDIBSection &source, cDIBSection &target, const ProgressMessage &progress) {
    // Column 0 and row 0 are left out, but the last column and row are included; their neighbours
    // outside the picture count as -1 per channel.
    forEachPixel(source, {1, source.Width() - 1}, {1, source.Height() - 1},
                 QStringLiteral("Softening..."), progress, [&](std::int32_t x, std::int32_t y) {
                     Channels sum{0, 0, 0};
                     for (std::int32_t i = -1; i <= 1; ++i)
                         for (std::int32_t j = -1; j <= 1; ++j) {
                             const Channels c = channelsOf(readPixel(source, x + i, y + j));
                             sum.red += c.red;
                             sum.green += c.green;
                             sum.blue += c.blue;
                         }
                     // The sum can be negative: in the bottom right corner of a black picture five
                     // of the nine reads are outside, so -5 / 9.0 floors to -1 and is clamped to
                     // 0.
                     writePixel(
                         target, x, y,
                         composeClamped({floorToInt(sum.red / 9.0), floorToInt(sum.green / 9.0),
                                         floorToInt(sum.blue / 9.0)}));
                 });
}

// Each column starts brighter the further left it lies; the added brightness falls down the
// column along a quarter sine and stays at its floor once it reaches it.
void Lighting(const cDIBSection &source, cDIBSection &target, const ProgressMessage &progress) {
    const std::int32_t lastColumn = source.Width() - 1;
    const std::int32_t lastRow = source.Height() - 1;
    for (std::int32_t x = 0; x <= lastColumn; ++x) {
        // Equals the picture's height minus x, so it may be negative in a picture wider than it is
        // high.
        std::int32_t light = lastRow + 1 - x;
        std::int32_t angle = 0;
        for (std::int32_t y = 0; y <= lastRow; ++y) {
            // The angle grows by a rounded step per row: 2 degrees with a last column of 180.
            angle = roundHalfEven(angle + lastColumn / 90.0);
            // As light is whole, rounding makes it drop by 1 or not at all: it holds while the
            // sine is below a half, up to 30 degrees, and then loses 1 per row.
            light = roundHalfEven(light - std::sin(angle * 3.14 / 180.0));
            const Channels c = channelsOf(readPixel(source, x, y));
            // Half the channel plus a quarter of the light: 100 under a light of 400 becomes 150.
            const auto lit = [light](std::int32_t v) { return floorToInt(v / 2.0 + light * 0.25); };
            writePixel(target, x, y, composeClamped({lit(c.red), lit(c.green), lit(c.blue)}));
            // Both limits are applied after the pixel is written, so they take effect from the
            // next row on.
            light = std::max(light, 50);
            angle = std::min(angle, 90);
        }
        if (progress && reportsProgressAt(x, lastColumn))
            progress(progressText(QStringLiteral("Lighting..."), x, lastColumn));
    }
}

void Sharpening(const cDIBSection &source, cDIBSection &target, const ProgressMessage &progress) {
    // Leaves the first column and row and the last two of each untouched; with a width of 3 the
    // range is 1 to 0 and nothing is written.
    forEachPixel(source, {1, source.Width() - 3}, {1, source.Height() - 3},
                 QStringLiteral("Sharpening..."), progress, [&](std::int32_t x, std::int32_t y) {
                     const Channels c = channelsOf(readPixel(source, x, y));
                     const Channels n = channelsOf(readPixel(source, x - 1, y - 1));
                     const auto sharpen = [](std::int32_t v, std::int32_t v2) {
                         // Pushes the value away from its upper left neighbour by half their
                         // difference: 100 beside 60 becomes 120, while 250 beside 200 gives 275
                         // and is clamped to 255.
                         return roundHalfEven(v + 0.5 * (v - v2));
                     };
                     writePixel(target, x, y,
                                composeClamped({sharpen(c.red, n.red), sharpen(c.green, n.green),
                                                sharpen(c.blue, n.blue)}));
                 });
}

// Red and green below the middle and blue away from it are turned over; the other values
// stay as they are, so every channel of every pixel gets a value of its own.
void Solarizing(const cDIBSection &source, cDIBSection &target, const ProgressMessage &progress) {
    forEachPixel(source, allColumns(source), allRows(source), QStringLiteral("Solarizing..."),
                 progress, [&](std::int32_t x, std::int32_t y) {
                     const Channels c = channelsOf(readPixel(source, x, y));
                     // Red and green thus end at 128 or above: 100 becomes 155, and 200 stays.
                     const auto belowMiddle = [](std::int32_t v) { return v < 128 ? 255 - v : v; };
                     const std::int32_t blue = c.blue != 128 ? 255 - c.blue : c.blue;
                     writePixel(target, x, y,
                                composeClamped({belowMiddle(c.red), belowMiddle(c.green), blue}));
                 });
}

void Embossing(const cDIBSection &source, cDIBSection &target, const ProgressMessage &progress) {
    forEachPixel(source, {1, source.Width() - 3}, {1, source.Height() - 3},
                 QStringLiteral("Embossing..."), progress, [&](std::int32_t x, std::int32_t y) {
                     const Channels c = channelsOf(readPixel(source, x, y));
                     const Channels n = channelsOf(readPixel(source, x + 1, y + 1));
                     const auto emboss = [](std::int32_t v, std::int32_t v2) {
                         // Equal neighbours give the middle grey 128. The absolute value folds
                         // strong negative differences back: 0 against 255 gives -127 and so 127,
                         // where clamping alone would give 0.
                         return std::abs(v - v2 + 128);
                     };
                     writePixel(target, x, y,
                                composeClamped({emboss(c.red, n.red), emboss(c.green, n.green),
                                                emboss(c.blue, n.blue)}));
                 });
}

void Diffusing(const cDIBSection &source, cDIBSection &target, std::uint32_t seed,
               const ProgressMessage &progress) {
    // The same seed and picture size repeat the same offsets. A seed of 0 works too, as this
    // engine then starts from 1.
    std::minstd_rand generator(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto offset = [&] {
        double u = unit(generator);
        if (u >= 1.0) u = 0.0; // the distribution may round up to its upper bound
        // Gives -2 to 2, the two ends half as likely as the values between: only u up to 0.125
        // rounds to -2.
        return roundHalfEven(4 * u - 2);
    };
    forEachPixel(source, allColumns(source), allRows(source), QStringLiteral("Diffusing..."),
                 progress, [&](std::int32_t x, std::int32_t y) {
                     // Two separate statements fix the order of the draws; as arguments of one
                     // call their order would be unspecified.
                     const std::int32_t dx = offset();
                     const std::int32_t dy = offset();
                     const Channels c = channelsOf(readPixel(source, x + dx, y + dy));
                     // A read outside the picture has channels of -1, which the clamping turns
                     // into black.
                     writePixel(target, x, y, composeClamped(c));
                 });
}

} // namespace studio::effects
