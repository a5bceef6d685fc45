/*
 * Offers picture sizes and a frame rate, starting from the window's current format. The sizes are
 * read from the camera or taken from a fixed list, and each entry carries its QSize as item data,
 * which apply() reads back instead of parsing the label. Nothing reaches the window until OK, and
 * the dialog closes only if the window takes the new format.
 */
#include "platform/capture/VideoFormatDialog.h"

#include "platform/capture/CaptureWindow.h"
#include "platform/capture/V4l2Controls.h"
#include "platform/ui/ScopedDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMessageBox>
#include <QSpinBox>
#include <cmath>

namespace capture {
namespace {

const QSize CommonSizes[] = {{160, 120}, {176, 144}, {320, 240}, {352, 288}, {640, 480},
                             {720, 576}, {768, 576}, {800, 600}, {1280, 720}};

// The camera's own sizes win; no driver, another kind of driver or a camera with an empty list
// falls back to the common sizes.
std::vector<QSize> offeredSizes(const CaptureWindow &window) {
    const CaptureDriver *driver = window.driver();
    if (driver && driver->kind == CaptureDriver::Kind::Camera) {
        std::vector<QSize> sizes = readV4l2FrameSizes(driver->devicePath);
        if (!sizes.empty()) return sizes;
    }
    return {std::begin(CommonSizes), std::end(CommonSizes)};
}

} // namespace

VideoFormatDialog::VideoFormatDialog(CaptureWindow &window)
    : QDialog(&window)
    , sizeList(new QComboBox(this))
    , frameRate(new QSpinBox(this))
    , window_(window) {
    setWindowTitle(tr("Video Format"));
    const VideoFormat current = window.videoFormat();
    for (const QSize &size : offeredSizes(window))
        sizeList->addItem(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()), size);
    const int index = sizeList->findData(QSize(current.width, current.height));
    // A current size outside the list is appended and selected, so pressing OK does not silently
    // change it: 1920 x 1080 after the nine common sizes gets index 9.
    if (index < 0)
        sizeList->addItem(QStringLiteral("%1 x %2").arg(current.width).arg(current.height),
                          QSize(current.width, current.height));
    sizeList->setCurrentIndex(index < 0 ? sizeList->count() - 1 : index);
    // Set before the value, which the spin box clamps to its range; a rate of 29.97 shows as 30.
    frameRate->setRange(1, 60);
    frameRate->setValue(static_cast<int>(std::lround(current.framesPerSecond)));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *layout = new QFormLayout(this);
    layout->addRow(tr("Image size:"), sizeList);
    layout->addRow(tr("Frames per second:"), frameRate);
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &VideoFormatDialog::apply);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void VideoFormatDialog::apply() {
    // Starts from the present format so that fields without a widget here, such as the pattern,
    // survive.
    VideoFormat format = window_.videoFormat();
    const QSize size = sizeList->currentData().toSize();
    format.width = size.width();
    format.height = size.height();
    format.framesPerSecond = frameRate->value();
    if (!window_.changeVideoFormat(format)) {
        ui::ScopedDialog<QMessageBox>(QMessageBox::Warning, windowTitle(), window_.lastError(),
                                      QMessageBox::Ok, this)
            .exec();
        // Stays open after a refusal, so another size or rate can be tried.
        return;
    }
    accept();
}

} // namespace capture
