// Window sizes and positions are kept in twips, 15 to a pixel on every screen here.
#pragma once

namespace basic {

constexpr int TwipsPerPixel = 15;

constexpr int pixelsToTwips(int pixels) {
    return pixels * TwipsPerPixel;
}
constexpr int twipsToPixels(int twips) {
    return twips / TwipsPerPixel;
}

} // namespace basic
