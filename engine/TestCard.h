// The picture that covers the engine while nothing is connected: colour bars with the
// library's name, 454 x 340 pixels. The clipboard gets it too when a still is asked for
// with no device.
#pragma once

#include <QImage>

namespace TestCard {

constexpr int Width = 454;
constexpr int Height = 340;

QImage picture();

} // namespace TestCard
