/*
 * Shows the window's scaling setting as a check box, read once when the dialog is built. OK hands
 * the box's state back to the window before closing; Cancel leaves the window untouched, since
 * ticking the box alone changes nothing there.
 */
#include "platform/capture/VideoDisplayDialog.h"

#include "platform/capture/CaptureWindow.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace capture {

VideoDisplayDialog::VideoDisplayDialog(CaptureWindow &window)
    : QDialog(&window)
    , scaleToWindow(new QCheckBox(tr("Scale the picture to the window"), this)) {
    setWindowTitle(tr("Video Display"));
    scaleToWindow->setChecked(window.scaled());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scaleToWindow);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this, &window] {
        window.setScaled(scaleToWindow->isChecked());
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

} // namespace capture
