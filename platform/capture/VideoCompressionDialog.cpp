#include "platform/capture/VideoCompressionDialog.h"

#include "platform/capture/CaptureWindow.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace capture {
namespace {

struct Compressor {
    const char *encoder;
    const char *caption;
};
const Compressor AviCompressors[] = {{"mjpeg", "Motion JPEG"},
                                     {"huffyuv", "Huffman YUV (lossless)"},
                                     {"ffv1", "FFV1 (lossless)"},
                                     {"mpeg4", "MPEG-4 Part 2"},
                                     {"msmpeg4v2", "Microsoft MPEG-4 V2"},
                                     {"msmpeg4", "Microsoft MPEG-4 V3"},
                                     {"wmv2", "Windows Media Video 8"}};

} // namespace

VideoCompressionDialog::VideoCompressionDialog(CaptureWindow &window)
    : QDialog(&window)
    , compressorList(new QListWidget(this)) {
    setWindowTitle(tr("Video Compression"));
    auto *uncompressed = new QListWidgetItem(tr("Full Frames (Uncompressed)"), compressorList);
    uncompressed->setData(Qt::UserRole, QString());
    for (const Compressor &compressor : AviCompressors) {
        if (!avcodec_find_encoder_by_name(compressor.encoder)) continue;
        auto *item = new QListWidgetItem(tr(compressor.caption), compressorList);
        item->setData(Qt::UserRole, QString::fromLatin1(compressor.encoder));
    }
    for (int row = 0; row < compressorList->count(); ++row)
        if (compressorList->item(row)->data(Qt::UserRole).toString() == window.compressor())
            compressorList->setCurrentRow(row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(compressorList);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this, &window] {
        if (QListWidgetItem *item = compressorList->currentItem())
            window.setCompressor(item->data(Qt::UserRole).toString());
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

} // namespace capture
