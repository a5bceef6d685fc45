/*
 * Fills a list with the available compressors, each row carrying its encoder name as item data,
 * and makes the window's present compressor the current row. The window is changed only when OK is
 * pressed, with the name stored in the current row.
 */
#include "platform/capture/VideoCompressionDialog.h"

#include "platform/avi/Compressors.h"
#include "platform/capture/CaptureWindow.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

namespace capture {

VideoCompressionDialog::VideoCompressionDialog(CaptureWindow &window)
    : QDialog(&window)
    , compressorList(new QListWidget(this)) {
    setWindowTitle(tr("Video Compression"));
    // Full frames come first, with no encoder.
    for (const avi::Compressor &compressor : avi::availableCompressors()) {
        auto *item = new QListWidgetItem(compressor.caption, compressorList);
        item->setData(Qt::UserRole, QString::fromLatin1(compressor.encoder));
    }
    // Matched by encoder name, not caption; when no row matches, none is made current here.
    for (int row = 0; row < compressorList->count(); ++row)
        if (compressorList->item(row)->data(Qt::UserRole).toString() == window.compressor())
            compressorList->setCurrentRow(row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(compressorList);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this, &window] {
        // Without a current row the window keeps its compressor and the dialog still closes.
        if (QListWidgetItem *item = compressorList->currentItem())
            window.setCompressor(item->data(Qt::UserRole).toString());
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

} // namespace capture
