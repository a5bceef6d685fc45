/*
 * Turns a frame and the area's edges into a motion value, and two such values into a change
 * figure. MotionValue takes the picture from workPicture and the rectangle from areaBounds,
 * reading each point through colourAt and ColorToGray. changeRatio then compares two motion values
 * and changeAlpha folds its result. Nothing is remembered between calls, so the caller must keep
 * the previous value.
 */
#include "engine/MotionMeasure.h"

#include <climits>
#include <cmath>
#include <optional>

namespace motion {
namespace {

// The per-cent edge as a number: empty is 0, text counts when it is a number as a whole.
std::optional<double> edgeNumber(const QVariant &edge) {
    if (!edge.isValid() || edge.isNull()) return 0.0;
    bool ok = false;
    const double value = edge.typeId() == QMetaType::QString
                             ? edge.toString().trimmed().toDouble(&ok)
                             : edge.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

int bound(const QVariant &edge) {
    const std::optional<double> value = edgeNumber(edge);
    if (!value) return 1;
    // An edge of 12.7 gives pixel 12. The limits are applied while the value is still a double, so
    // a huge edge cannot overflow the cast to int.
    const double whole = std::floor(*value * WorkSize / 100.0);
    if (whole > 100) return 100;
    if (whole < 1) return 1;
    return static_cast<int>(whole);
}

std::int32_t colourAt(const QImage &work, int x, int y) {
    // A bound of 100 lies one past the last pixel, 99, so this check keeps the read inside the
    // picture.
    if (x < 0 || y < 0 || x >= work.width() || y >= work.height()) return -1;
    const QRgb pixel = reinterpret_cast<const QRgb *>(work.constScanLine(y))[x];
    return qRed(pixel) + 256 * qGreen(pixel) + 65536 * qBlue(pixel);
}

} // namespace

AreaBounds areaBounds(const QVariant &x1, const QVariant &x2, const QVariant &y1, std::int32_t y2) {
    return AreaBounds{bound(x1), bound(x2), bound(y1), bound(QVariant(y2))};
}

std::int32_t ColorToGray(std::int32_t colour) {
    // Colour 1971210 splits into blue 30, green 20 and red 10, giving grey 20. For -1 the
    // divisions truncate to blue 0, green 0 and red -1, and -1 / 3 is 0.
    const std::int32_t blue = colour / 256 / 256;
    const std::int32_t green = (colour - 65536 * blue) / 256;
    const std::int32_t red = colour - 65536 * blue - 256 * green;
    return (red + green + blue) / 3;
}

QImage workPicture(const QImage &frame) {
    if (frame.isNull()) return {};
    const QImage::Format format = frame.format();
    const bool threeBytes = format == QImage::Format_RGB888 || format == QImage::Format_BGR888;
    const bool fourBytes = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
    if (!threeBytes && !fourBytes)
        return frame.scaled(WorkSize, WorkSize, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .convertToFormat(QImage::Format_RGB32);
    // The nearest source pixel for each work pixel: only 10000 of the frame's pixels are
    // read, whatever its size.
    QImage work(WorkSize, WorkSize, QImage::Format_RGB32);
    const bool blueFirst = format == QImage::Format_BGR888;
    for (int y = 0; y < WorkSize; ++y) {
        const uchar *source = frame.constScanLine(y * frame.height() / WorkSize);
        auto *target = reinterpret_cast<QRgb *>(work.scanLine(y));
        for (int x = 0; x < WorkSize; ++x) {
            // Truncation keeps the index inside the row: in a 640-pixel row, x 99 reads pixel 633.
            const int sourceX = x * frame.width() / WorkSize;
            if (fourBytes) {
                target[x] = reinterpret_cast<const QRgb *>(source)[sourceX] | 0xFF000000u;
                continue;
            }
            const uchar *pixel = source + 3 * sourceX;
            target[x] =
                blueFirst ? qRgb(pixel[2], pixel[1], pixel[0]) : qRgb(pixel[0], pixel[1], pixel[2]);
        }
    }
    return work;
}

double MotionValue(const QImage &work, const AreaBounds &bounds,
                   const std::function<void()> &yield) {
    const auto yieldThrice = [&] {
        if (!yield) return;
        yield();
        yield();
        yield();
    };
    double sum = 0;
    double count = 0;
    // Both ends are included, so equal edges still measure one line. Reversed edges leave no
    // points, and the result is 0.
    for (int y = bounds.y1; y <= bounds.y2; ++y) {
        for (int x = bounds.x1; x <= bounds.x2; ++x) {
            yieldThrice();
            sum += ColorToGray(colourAt(work, x, y));
            count += 1;
            yieldThrice();
        }
        yieldThrice();
    }
    if (count <= 0) return 0;
    const double mean = sum / count;
    // A mean of 87.25 gives 0.25.
    return mean - std::trunc(mean);
}

std::int32_t changeRatio(double current, double previous) {
    const double ratio = std::floor(current * 100 / previous);
    // A previous value of 0 makes the ratio infinite or NaN, which becomes 0 here and a change of
    // 100 in changeAlpha.
    if (!std::isfinite(ratio) || ratio < INT32_MIN || ratio > INT32_MAX) return 0;
    return static_cast<std::int32_t>(ratio);
}

std::int32_t changeAlpha(std::int32_t ratio) {
    // The 64-bit copy lets the lowest 32-bit ratio be negated without overflow.
    std::int64_t folded = ratio;
    if (folded < 0) {
        folded = -folded;
        if (folded < 0) folded += 100;
        if (folded < 0) folded = 1;
    }
    // A ratio of 130 folds to 30, a change of 70; 250 folds to 150, then to 1, a change of 99.
    if (folded > 100) {
        folded -= 100;
        if (folded > 100) folded = 1;
    }
    return static_cast<std::int32_t>(std::llabs(100 - folded));
}

} // namespace motion
