/*
 * Each timer tick fetches a frame, boils it down to one number and compares that with the number
 * kept in Globals from the tick before. A large enough difference either takes a shot of a running
 * series or starts the operation. Errors anywhere in this chain come back to MotionDetectorTick,
 * which shuts the detector down.
 */
#include "studio/window/MotionDetector.h"

#include "platform/basic/Numeric.h"
#include "platform/basic/RuntimeError.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/picturebox/PictureBox.h"
#include "studio/StudioGlobals.h"
#include "studio/capture/MultipleImageShot.h"
#include "studio/capture/VideoScreen.h"
#include "studio/window/Master.h"
#include "studio/window/Operations.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace studio {
namespace {

constexpr double HimetricPerInch = 2540;
constexpr double TwipsPerInch = 1440;

// Pure red gives 255 and white 16777215, so blue weighs far more than red; a point off the frame
// gives -1.
std::int32_t colorNumber(const QImage &frame, int x, int y) {
    if (x < 0 || y < 0 || x >= frame.width() || y >= frame.height()) return -1;
    const QRgb c = frame.pixel(x, y);
    return qRed(c) + 256 * qGreen(c) + 65536 * qBlue(c);
}

double screenDotsPerInch() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

void detect() {
    Master &m = Master::instance();
    VideoScreen &screen = VideoScreen::instance();
    screen.ImageOnClipboard();
    const QImage frame = clipboard::frame(clipboard::Target::FrameSlot);
    screen.MotionPicture->setPicture(frame);
    const double average = MotionFigure(frame, screenDotsPerInch());
    Globals.MotionLastAverage = average;
    // The first tick compares the figure with itself, giving 100 per cent and no trigger.
    if (Globals.MotionReference == 0) Globals.MotionReference = average;
    // Leaving here keeps the old reference and spares MotionPercent a division by zero.
    if (average == 0) return;
    const std::int16_t percent = MotionPercent(average, Globals.MotionReference);
    // The reference moves on before the trigger runs, so a slow drift is measured tick by tick and
    // not summed up.
    Globals.MotionReference = average;
    m.StatusString->setCaption(basic::numberText(std::abs(100 - percent), basic::SignSpace::With) +
                               QStringLiteral("% Image changed"));
    if (MotionFires(percent, Globals.MotionSensitivity)) {
        if (Globals.MotionTriggersShot)
            ShootMultipleImage();
        else
            RunOperation(true);
    }
}

} // namespace

double MotionFigure(const QImage &frame, double dotsPerInch) {
    if (frame.isNull()) return 0;
    const double himetricHeight = std::round(frame.height() * HimetricPerInch / dotsPerInch);
    const double himetricWidth = std::round(frame.width() * HimetricPerInch / dotsPerInch);
    const double twipsPerPixel = TwipsPerInch / dotsPerInch;
    // At 96 dots per inch a frame 240 high gives 6350 / 15, a limit of 423 and a step of 42.
    const std::int16_t rowLimit = basic::toInt16(himetricHeight / twipsPerPixel);
    const std::int16_t rowStep = basic::toInt16(himetricHeight / twipsPerPixel / 10);
    const double columnLimit = himetricWidth / twipsPerPixel;
    const double columnStep = himetricHeight / twipsPerPixel / 10; // from the height
    // A row step rounded to 0 would keep the loop below from ending.
    if (rowStep <= 0 || columnStep <= 0) return 0;
    double sum = 0;
    double count = 0;
    for (int y = 1; y <= rowLimit; y += rowStep)
        for (double x = 1; x <= columnLimit; x += columnStep) {
            sum += colorNumber(frame, int(x), y);
            count += 1;
        }
    return count > 0 ? sum / count : sum;
}

std::int16_t MotionPercent(double average, double reference) {
    return basic::toInt16(std::floor(average * 100 / reference));
}

bool MotionFires(std::int16_t percent, std::int16_t sensitivity) {
    // With a sensitivity of 10, 89 and 111 fire while 90 and 110 do not.
    return percent < 100 - sensitivity || percent > 100 + sensitivity;
}

// A failing tick stops the detector and says so; the operation is stopped as a click on the
// record button would.
void MotionDetectorTick() {
    if (basic::resumeNext(detect) == 0) return;
    Master &m = Master::instance();
    RunOperation(false);
    // The caption must come after RunOperation, which blanks the status line when it finds the
    // timer running.
    m.MotionTimer->setEnabled(false);
    m.StatusString->setCaption(QStringLiteral("Motion Detector Error"));
}

} // namespace studio
