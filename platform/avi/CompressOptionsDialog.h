// The compression-options dialog: the user picks the compressor of a movie (full frames or
// one of this machine's encoders), its quality and, when the caller lets them, the key-frame
// interval and the data rate. Options never chosen before start at the default quality. The
// dialog seam answers it in tests: a four-character code ("" for full frames) or a cancel.
#pragma once

#include "platform/avi/AviRecords.h"

#include <QDialog>

class QCheckBox;
class QListWidget;
class QSpinBox;

namespace avi {

class CompressOptionsDialog : public QDialog {
    Q_OBJECT
public:
    CompressOptionsDialog(QWidget *owner, std::uint32_t chooseFlags,
                          const AVICOMPRESSOPTIONS &current);

    // The options as the user left them.
    AVICOMPRESSOPTIONS options() const;

    // Shows the dialog (or takes the seam's answer); true when the user chose, with the
    // choice in options.
    static bool ask(QWidget *owner, std::uint32_t chooseFlags, AVICOMPRESSOPTIONS &options);

    QListWidget *compressorList;
    QSpinBox *qualityPercent;
    QCheckBox *keyFrameCheck;
    QSpinBox *keyFrameEvery;
    QCheckBox *dataRateCheck;
    QSpinBox *dataRateKBytes;

private:
    AVICOMPRESSOPTIONS current_;
    std::uint32_t chooseFlags_;
};

} // namespace avi
