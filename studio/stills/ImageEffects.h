// The image window's pixel effects: two flips, grey scale, negative, soften, sharpen,
// diffuse, emboss, a lighting gradient, solarize and a rotation. Each reads every pixel of
// a source DIB section and writes its result into a target section of the same size that
// starts black; pixels an effect does not reach stay black. The image window (Image.h)
// makes the two sections from its drawing, runs one effect and paints the target back.
// Progress goes to a callback about twenty times per effect.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

class cDIBSection;

namespace studio::effects {

// The callback that shows a progress line (the image window's ProgressMessage).
using ProgressMessage = std::function<void(const QString &)>;

// A colour is 32-bit RGB, red in the low byte; a pixel read outside the picture is the
// invalid colour -1, whose three channels are -1 each.
constexpr std::int32_t InvalidColor = -1;
std::int32_t GetRed(std::int32_t color);
std::int32_t GetGreen(std::int32_t color);
std::int32_t GetBlue(std::int32_t color);

// Pixel (x, y) counted from the top-left corner of the upright picture.
std::int32_t readPixel(const cDIBSection &section, std::int32_t x, std::int32_t y);
// Writes nothing outside the picture.
void writePixel(cDIBSection &section, std::int32_t x, std::int32_t y, std::int32_t color);

// The progress line of one column: "Grayscaling... 5%". Pictures too narrow for twenty
// steps report at every column; a picture one pixel wide reports 0 per cent.
bool reportsProgressAt(std::int32_t x, std::int32_t lastColumn);
QString progressText(const QString &text, std::int32_t x, std::int32_t lastColumn);

void Grayscaling(const cDIBSection &source, cDIBSection &target, const ProgressMessage &progress);
// Mirrors top and bottom.
void FlipHorizontal(const cDIBSection &source, cDIBSection &target,
                    const ProgressMessage &progress);
// Mirrors left and right.
void FlipVertical(const cDIBSection &source, cDIBSection &target, const ProgressMessage &progress);
// Turns the picture about its centre by the angle (degrees, clockwise on screen).
void Rotate(const cDIBSection &source, cDIBSection &target, std::int16_t angleDegrees,
            const ProgressMessage &progress);
void Inverting(const cDIBSection &source, cDIBSection &target, const ProgressMessage &progress);
void Softening(const cDIBSection &source, cDIBSection &target, const ProgressMessage &progress);
void Lighting(const cDIBSection &source, cDIBSection &target, const ProgressMessage &progress);
void Sharpening(const cDIBSection &source, cDIBSection &target, const ProgressMessage &progress);
void Solarizing(const cDIBSection &source, cDIBSection &target, const ProgressMessage &progress);
void Embossing(const cDIBSection &source, cDIBSection &target, const ProgressMessage &progress);
// Each pixel takes the colour of a neighbour up to two pixels away, drawn from a generator
// seeded with the given number (the image window passes the seconds since midnight).
void Diffusing(const cDIBSection &source, cDIBSection &target, std::uint32_t seed,
               const ProgressMessage &progress);

} // namespace studio::effects
