// The driver's format dialog: picture size and frame rate (and nothing a driver could not
// deliver; a camera settles on its nearest size).
#pragma once

#include <QDialog>

class QComboBox;
class QSpinBox;

namespace capture {

class CaptureWindow;

class VideoFormatDialog : public QDialog {
    Q_OBJECT
public:
    explicit VideoFormatDialog(CaptureWindow &window);

    QComboBox *sizeList;
    QSpinBox *frameRate;

private:
    void apply();
    CaptureWindow &window_;
};

} // namespace capture
