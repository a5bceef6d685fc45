// The motion detector's measure: each frame shrinks to a 100 x 100 work picture, the grey
// levels of the watched rectangle are averaged, and only the fraction of that mean, the
// motion value, is compared from tick to tick as a ratio folded into a change of 0 to 100.
// The fraction jumps on any real change of the picture and stays put on a still one, which
// is what lets the webcam's sensitivity of 5 fire on ordinary motion.
#pragma once

#include "platform/com/ControlExport.h"

#include <QImage>
#include <QVariant>
#include <cstdint>
#include <functional>

namespace MORVANEL_CONTROL_EXPORT motion {

constexpr int WorkSize = 100;

// The rectangle in work-picture pixels, each bound from 1 to 100.
struct AreaBounds {
    int x1 = 1;
    int x2 = 1;
    int y1 = 1;
    int y2 = 1;
};

// Bounds from the edges in per cent: the whole part of each (empty counts as 0), then
// each above 100 brought down to 100 and each below 1 up to 1. An edge that is not a
// number gives 1.
AreaBounds areaBounds(const QVariant &x1, const QVariant &x2, const QVariant &y1, std::int32_t y2);

// The grey level of a colour laid out as &HBBGGRR; -1 (no colour) gives 0.
std::int32_t ColorToGray(std::int32_t colour);

// The frame scaled to the 100 x 100 work picture.
QImage workPicture(const QImage &frame);

// The fraction of the mean grey level over the bounds' points (0 when there are none); a
// point beyond the work picture reads as no colour. yield runs three times before and after
// each point and three times after each row, so the host's events run during a long measure.
double MotionValue(const QImage &work, const AreaBounds &bounds,
                   const std::function<void()> &yield = {});

// The whole part of current x 100 / previous; 0 when that is no 32-bit number.
std::int32_t changeRatio(double current, double previous);
// The ratio folded into 0 to 100, and its distance from 100: the change.
std::int32_t changeAlpha(std::int32_t ratio);

} // namespace motion
