/*
 * Builds its rows by the kind of driver: a pattern list for the test card, or a check box or
 * slider for each control read from the camera. Changes go out at once, patterns through the
 * window's video format and camera controls straight to the device, so there is only a Close
 * button and nothing to cancel.
 */
#include "platform/capture/VideoSourceDialog.h"

#include "platform/capture/CaptureWindow.h"
#include "platform/capture/V4l2Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSlider>

namespace capture {
namespace {

// The filter name is what the video format stores; the caption is only shown, after translation.
struct Pattern {
    const char *filter;
    const char *caption;
};
const Pattern Patterns[] = {{"testsrc2", "Moving test picture"},
                            {"testsrc", "Counting test picture"},
                            {"smptebars", "Colour bars"},
                            {"rgbtestsrc", "Red, green and blue"}};

} // namespace

VideoSourceDialog::VideoSourceDialog(CaptureWindow &window)
    : QDialog(&window)
    , window_(window) {
    setWindowTitle(tr("Video Source"));
    auto *layout = new QFormLayout(this);
    const CaptureDriver *driver = window.driver();
    layout->addRow(new QLabel(driver ? driver->name : tr("No driver"), this));
    if (driver && driver->kind == CaptureDriver::Kind::TestCard)
        addTestCardControls(layout);
    else if (driver)
        addCameraControls(layout, driver->devicePath);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    layout->addRow(buttons);
    // Close has the reject role, so the box emits rejected() for it; the dialog ends as accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
}

void VideoSourceDialog::addTestCardControls(QFormLayout *layout) {
    patternList = new QComboBox(this);
    for (const Pattern &pattern : Patterns)
        patternList->addItem(tr(pattern.caption), QString::fromLatin1(pattern.filter));
    // findData gives -1 for a pattern not listed, which becomes row 0.
    patternList->setCurrentIndex(std::max(0, patternList->findData(window_.videoFormat().pattern)));
    layout->addRow(tr("Picture:"), patternList);
    // Connected after the selection is set, so opening the dialog does not itself change the
    // format.
    connect(patternList, &QComboBox::currentIndexChanged, this, &VideoSourceDialog::choosePattern);
}

void VideoSourceDialog::choosePattern() {
    // Size and frame rate are carried over; only the pattern differs.
    VideoFormat format = window_.videoFormat();
    format.pattern = patternList->currentData().toString();
    window_.changeVideoFormat(format);
}

void VideoSourceDialog::addCameraControls(QFormLayout *layout, const QString &devicePath) {
    for (const V4l2Control &control : readV4l2Controls(devicePath)) {
        const unsigned id = control.id;
        if (control.isSwitch) {
            auto *box = new QCheckBox(this);
            box->setChecked(control.value != 0);
            // The path is captured by copy because the parameter is gone by the time the signal
            // fires.
            connect(box, &QCheckBox::toggled, this,
                    [devicePath, id](bool on) { writeV4l2Control(devicePath, id, on ? 1 : 0); });
            layout->addRow(control.name, box);
            continue;
        }
        auto *slider = new QSlider(Qt::Horizontal, this);
        // The range must precede the value: a slider still at its default 0 to 99 would cut 128
        // down to 99.
        slider->setRange(control.minimum, control.maximum);
        slider->setSingleStep(control.step);
        slider->setValue(control.value);
        // Connected last, so setting up the slider writes nothing to the camera; afterwards each
        // change of value is one write, which opens the device anew.
        connect(slider, &QSlider::valueChanged, this,
                [devicePath, id](int value) { writeV4l2Control(devicePath, id, value); });
        layout->addRow(control.name, slider);
    }
}

} // namespace capture
