// The driver's display dialog: how the live picture fills the capture window.
#pragma once

#include <QDialog>

class QCheckBox;

namespace capture {

class CaptureWindow;

class VideoDisplayDialog : public QDialog {
    Q_OBJECT
public:
    explicit VideoDisplayDialog(CaptureWindow &window);

    QCheckBox *scaleToWindow;
};

} // namespace capture
