// The baby monitor's motion detector as arithmetic: the average colour value of a sparse grid
// of a frame, compared with the average of the tick before. The measure is the program's own
// (users tune where they put the camera to it): rows and columns a tenth of the picture height
// apart, each point's colour as red + 256 green + 65536 blue, a still band of 95 to 105 per
// cent. No window, clock or clipboard: the main window feeds it the frames.
#pragma once

#include <QImage>
#include <optional>

namespace monitor {

// The average colour value of the sample grid; a point on the right or bottom edge counts as
// -1, as the program always read it. A frame under 5 pixels high still advances a row at a time.
double SampleAverage(const QImage &frame);

enum class MotionVerdict {
    Reference, // the first usable frame, or the first after switching on
    Still,
    Motion,
    Dark, // an average of 0: nothing to compare
};

class MotionDetector {
public:
    static constexpr int Tolerance = 5;

    // The ratio to the previous average in whole per cent, rounded down; the previous average
    // then becomes this one.
    MotionVerdict Judge(double average);
    // Switching the detector on compares with the next frame, not with one from long ago.
    void TakeFreshReference() { previous_.reset(); }
    std::optional<double> PreviousAverage() const { return previous_; }
    long long LastRatio() const { return lastRatio_; }

private:
    std::optional<double> previous_;
    long long lastRatio_ = 100;
};

} // namespace monitor
