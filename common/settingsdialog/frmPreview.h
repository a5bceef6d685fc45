// The stamp preview: the current frame with the stamps and the JPEG quality entered in the
// settings dialog, not yet stored, so the user sees the published picture, compression
// artefacts included, before anything is saved. The picture is compressed and read back in
// memory: no work file in the user's folder, nothing on the clipboard. Any key closes it.
#pragma once

#include "common/imagestamp/ImageStamp.h"

#include <QByteArray>
#include <QDialog>

class PictureBox;

namespace settingsdialog {

class PreviewSource;

class frmPreview : public QDialog {
    Q_OBJECT
public:
    // Builds the preview at once, as the form's loading does; a step that fails leaves the
    // window with what was built so far.
    frmPreview(const imagestamp::ImageStampOptions &entered, PreviewSource &source,
               QWidget *parent = nullptr);

    PictureBox *MasterPic;

    // The compressed picture shown, empty when compression failed.
    const QByteArray &compressed() const { return compressed_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load(const imagestamp::ImageStampOptions &entered, PreviewSource &source);
    void fitWindowToPicture();

    QByteArray compressed_;
};

// The picture as the JPEG writer compresses it at that quality (kept to 1 to 100); empty when
// the encoder fails.
QByteArray CompressToJpeg(const QImage &picture, int quality);

} // namespace settingsdialog
