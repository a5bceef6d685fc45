#include "monitor/MotionDetector.h"

#include "platform/basic/Numeric.h"

#include <algorithm>
#include <cmath>

namespace monitor {

namespace {

double colourValue(const QImage &frame, double x, double y) {
    const int px = static_cast<int>(x);
    const int py = static_cast<int>(y);
    if (px < 0 || py < 0 || px >= frame.width() || py >= frame.height()) return -1;
    const QRgb rgb = frame.pixel(px, py);
    return qRed(rgb) + 256.0 * qGreen(rgb) + 65536.0 * qBlue(rgb);
}

} // namespace

double SampleAverage(const QImage &frame) {
    if (frame.isNull()) return 0;
    const double heightPixels = frame.height();
    const int rows = frame.height();
    // Rounded half to even as the program always did; under 5 pixels that gives 0, which would
    // never advance, so the step is at least one row.
    const int rowStep = std::max(1, static_cast<int>(std::nearbyint(heightPixels / 10.0)));
    const double columnStep = heightPixels / 10.0;
    const double width = frame.width();
    double sum = 0;
    double count = 0;
    for (int y = 1; y <= rows; y += rowStep)
        for (double x = 1; x <= width; x += columnStep) {
            sum += colourValue(frame, x, y);
            count += 1;
        }
    return count > 0 ? sum / count : sum;
}

MotionVerdict MotionDetector::Judge(double average) {
    if (!previous_ || *previous_ == 0) {
        previous_ = average;
        if (average == 0) return MotionVerdict::Dark;
        lastRatio_ = 100;
        return MotionVerdict::Reference;
    }
    if (average == 0) return MotionVerdict::Dark;
    // Held wider than the program's 16 bits, so a bright frame after a nearly black one is
    // motion rather than an overflow that switched the detector off.
    lastRatio_ = static_cast<long long>(std::floor(100.0 * average / *previous_));
    previous_ = average;
    if (lastRatio_ >= 100 - Tolerance && lastRatio_ <= 100 + Tolerance) return MotionVerdict::Still;
    return MotionVerdict::Motion;
}

} // namespace monitor
