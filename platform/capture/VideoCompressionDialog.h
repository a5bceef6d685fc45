// The compressor choice: full uncompressed frames first, then every encoder of this machine
// whose pictures an AVI file can hold.
#pragma once

#include <QDialog>

class QListWidget;

namespace capture {

class CaptureWindow;

class VideoCompressionDialog : public QDialog {
    Q_OBJECT
public:
    explicit VideoCompressionDialog(CaptureWindow &window);

    QListWidget *compressorList;
};

} // namespace capture
