// The driver's source dialog: the test card's picture, or a camera's picture controls,
// which take effect as they are moved.
#pragma once

#include <QDialog>

class QComboBox;
class QFormLayout;

namespace capture {

class CaptureWindow;

class VideoSourceDialog : public QDialog {
    Q_OBJECT
public:
    explicit VideoSourceDialog(CaptureWindow &window);

    QComboBox *patternList = nullptr; // the test card only

private:
    void addTestCardControls(QFormLayout *layout);
    void addCameraControls(QFormLayout *layout, const QString &devicePath);
    void choosePattern();
    CaptureWindow &window_;
};

} // namespace capture
