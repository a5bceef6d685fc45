/*
 * Lets the user edit a copy of the compression options and hands back a changed record only when
 * the choice was accepted. The constructor fills the widgets from the given record, options()
 * builds a new record from them, and ask() joins the two or takes a test's answer instead. The
 * record keeps quality in hundredths of a percent and the data rate in bytes per second, while the
 * widgets show whole percents and KB, so values are converted on the way in and again on the way
 * out.
 */
#include "platform/avi/CompressOptionsDialog.h"

#include "platform/avi/Compressors.h"
#include "platform/avi/EncoderSettings.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/ScopedDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>

namespace avi {
namespace {

// Options the dialog never filled hold no quality yet.
std::uint32_t qualityOf(const AVICOMPRESSOPTIONS &options) {
    // The cap holds an oversized stored value, say 20000, at 10000.
    return options.dwFlags & AVICOMPRESSF_VALID ? std::min(options.dwQuality, MaxQuality)
                                                : DefaultQuality;
}

} // namespace

CompressOptionsDialog::CompressOptionsDialog(QWidget *owner, std::uint32_t chooseFlags,
                                             const AVICOMPRESSOPTIONS &current)
    : QDialog(owner)
    , compressorList(new QListWidget(this))
    , qualityPercent(new QSpinBox(this))
    , keyFrameCheck(new QCheckBox(tr("Key Frame Every"), this))
    , keyFrameEvery(new QSpinBox(this))
    , dataRateCheck(new QCheckBox(tr("Data Rate (KB/sec)"), this))
    , dataRateKBytes(new QSpinBox(this))
    , current_(current)
    , chooseFlags_(chooseFlags) {
    setWindowTitle(tr("Video Compression"));
    // No entry is made current here when the stored code matches none of the list; options() keeps
    // that code as long as none is.
    for (const Compressor &compressor : availableCompressors()) {
        auto *item = new QListWidgetItem(compressor.caption, compressorList);
        item->setData(Qt::UserRole, compressor.fourCC);
        // A record holding "DIB " must select the full-frames entry as well, whose own code is 0,
        // so comparing the codes alone is not enough.
        if (compressor.fourCC == current.fccHandler ||
            (isFullFrames(current.fccHandler) && compressor.fourCC == 0))
            compressorList->setCurrentItem(item);
    }
    qualityPercent->setRange(0, 100);
    qualityPercent->setSuffix(QStringLiteral(" %"));
    // The division drops the hundredths: a stored 7550 shows as 75 and comes back from options()
    // as 7500.
    qualityPercent->setValue(static_cast<int>(qualityOf(current) / 100));
    keyFrameEvery->setRange(1, 1000);
    // Zero counts as never set and starts the box at 15.
    keyFrameEvery->setValue(current.dwKeyFrameEvery > 0 ? static_cast<int>(current.dwKeyFrameEvery)
                                                        : 15);
    keyFrameCheck->setChecked(current.dwFlags & AVICOMPRESSF_KEYFRAMES);
    dataRateKBytes->setRange(1, 100000);
    // 307200 bytes per second show as 300; a rate under 1024 divides to 0, which the box raises to
    // its minimum of 1.
    dataRateKBytes->setValue(
        current.dwBytesPerSecond > 0 ? static_cast<int>(current.dwBytesPerSecond / 1024) : 300);
    dataRateCheck->setChecked(current.dwFlags & AVICOMPRESSF_DATARATE);
    const bool chooseKeyFrames = chooseFlags & ICMF_CHOOSE_KEYFRAME;
    const bool chooseDataRate = chooseFlags & ICMF_CHOOSE_DATARATE;
    keyFrameCheck->setVisible(chooseKeyFrames);
    keyFrameEvery->setVisible(chooseKeyFrames);
    dataRateCheck->setVisible(chooseDataRate);
    dataRateKBytes->setVisible(chooseDataRate);

    // Full frames and lossless compressors keep the whole picture: no quality to choose.
    const auto showQualityOf = [this](const QListWidgetItem *item) {
        // With no current entry, or a code compressorOf does not find, chosen is null and the
        // quality box is disabled too.
        const Compressor *chosen = item ? compressorOf(item->data(Qt::UserRole).toUInt()) : nullptr;
        qualityPercent->setEnabled(chosen && takesQuality(chosen->encoder));
    };
    // The selection above was made before the connection below exists, so the first state is set
    // by hand.
    showQualityOf(compressorList->currentItem());
    connect(compressorList, &QListWidget::currentItemChanged, this,
            [showQualityOf](const QListWidgetItem *item) { showQualityOf(item); });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Compressor:"), this), 0, 0, 1, 2);
    grid->addWidget(compressorList, 1, 0, 1, 2);
    grid->addWidget(new QLabel(tr("Compression Quality:"), this), 2, 0);
    grid->addWidget(qualityPercent, 2, 1);
    grid->addWidget(keyFrameCheck, 3, 0);
    grid->addWidget(keyFrameEvery, 3, 1);
    grid->addWidget(dataRateCheck, 4, 0);
    grid->addWidget(dataRateKBytes, 4, 1);
    grid->addWidget(buttons, 5, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Starting from the record passed in keeps the fields the dialog does not show, and the old
// interval and rate when their boxes are unchecked.
AVICOMPRESSOPTIONS CompressOptionsDialog::options() const {
    AVICOMPRESSOPTIONS chosen = current_;
    chosen.fccType = streamtypeVIDEO;
    if (const QListWidgetItem *item = compressorList->currentItem())
        chosen.fccHandler = item->data(Qt::UserRole).toUInt();
    // Assigned, not added: the flags of the earlier record are dropped, so an unchecked or
    // unoffered option ends up off even though its number stays.
    chosen.dwFlags = AVICOMPRESSF_VALID;
    chosen.dwQuality = static_cast<std::uint32_t>(qualityPercent->value()) * 100;
    // The caller's flags say which of these the user was offered: the boxes are no longer
    // visible once the dialog has closed.
    if ((chooseFlags_ & ICMF_CHOOSE_KEYFRAME) && keyFrameCheck->isChecked()) {
        chosen.dwFlags |= AVICOMPRESSF_KEYFRAMES;
        chosen.dwKeyFrameEvery = static_cast<std::uint32_t>(keyFrameEvery->value());
    }
    if ((chooseFlags_ & ICMF_CHOOSE_DATARATE) && dataRateCheck->isChecked()) {
        chosen.dwFlags |= AVICOMPRESSF_DATARATE;
        chosen.dwBytesPerSecond = static_cast<std::uint32_t>(dataRateKBytes->value()) * 1024;
    }
    return chosen;
}

bool CompressOptionsDialog::ask(QWidget *owner, std::uint32_t chooseFlags,
                                AVICOMPRESSOPTIONS &options) {
    if (auto answer = ui::DialogSeam::ask(ui::DialogKind::Compressor,
                                          QStringLiteral("Video Compression"), QString())) {
        if (answer->cancelled) return false;
        options.fccType = streamtypeVIDEO;
        options.fccHandler = fourCCFromText(answer->value.toString());
        // qualityOf reads dwFlags, so it must run before they are overwritten: with
        // AVICOMPRESSF_VALID set first, a quality never filled in would count as chosen.
        options.dwQuality = qualityOf(options);
        options.dwFlags = AVICOMPRESSF_VALID;
        return true;
    }
    ui::ScopedDialog<CompressOptionsDialog> dialog(owner, chooseFlags, options);
    // The caller's record is written only after acceptance; a cancel leaves it as it was.
    if (dialog.exec() != QDialog::Accepted || !dialog) return false;
    options = dialog->options();
    return true;
}

} // namespace avi
