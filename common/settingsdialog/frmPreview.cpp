/*
 * Shows one frame as it looks after stamping and JPEG compression. The constructor runs the whole
 * chain through Form_Load: the frame is fetched, put in the picture box, stamped, compressed by
 * CompressToJpeg and decoded again for display. A null frame ends the chain before the window is
 * sized.
 */
#include "common/settingsdialog/frmPreview.h"

#include "common/settingsdialog/SettingsHost.h"
#include "platform/jpeg/JpegEncoder.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/ui/MessageBox.h"

#include <QKeyEvent>
#include <algorithm>

namespace settingsdialog {

namespace {

constexpr int ExtraWidthPixels = 40;
constexpr int ExtraHeightPixels = 60;
constexpr int RaisePixels = 20;

} // namespace

QByteArray CompressToJpeg(const QImage &picture, int quality) {
    // The encoder is given raw BGR bytes, so whatever format the picture has is converted first.
    // The pixels structure only points into this image, which must therefore live until encode
    // returns.
    const QImage bgr = picture.convertToFormat(QImage::Format_BGR888);
    jpeg::Encoder encoder;
    // The row length is passed separately because QImage pads rows to 4 bytes: a picture 33 pixels
    // wide has 99 bytes of colour in a row of 100.
    const jpeg::BgrPicture pixels{bgr.constBits(), bgr.width(), bgr.height(),
                                  static_cast<int>(bgr.bytesPerLine()), jpeg::RowOrder::TopDown};
    // Outside 1 to 100 the encoder refuses outright; the nearest quality is what was meant.
    const int kept = std::clamp(quality, jpeg::MinQuality, jpeg::MaxQuality);
    if (encoder.initStatus() != jpeg::Ok || encoder.encode(pixels, kept) != jpeg::Ok) return {};
    const auto bytes = encoder.compressed();
    // Copies the bytes, since the encoder that produced them ends with this function.
    return QByteArray(reinterpret_cast<const char *>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

frmPreview::frmPreview(const imagestamp::ImageStampOptions &entered, PreviewSource &source,
                       QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowCloseButtonHint)
    , MasterPic(new PictureBox(this)) {
    setWindowTitle(QStringLiteral("Preview"));
    setModal(true);
    // Keys pressed while the picture box has the focus go to the box, not to this window; the
    // filter catches them.
    MasterPic->installEventFilter(this);
    Form_Load(entered, source);
}

void frmPreview::Form_Load(const imagestamp::ImageStampOptions &entered, PreviewSource &source) {
    const QImage frame = source.CurrentFrame();
    if (frame.isNull()) return;
    MasterPic->setPicture(frame);
    // Reads the box's size, so it has to follow setPicture.
    fitWindowToPicture();
    MasterPic->setAutoRedraw(true);
    MasterPic->BackColor = entered.Back;
    MasterPic->FontTransparent = entered.Transparent;
    // The time is read once, so the expanded text and the stamp cannot show different moments.
    const QDateTime now = source.Now();
    imagestamp::StampPicture(*MasterPic, entered, source.ExpandTextMacros(entered.TextString, now),
                             now);
    compressed_ = CompressToJpeg(MasterPic->Image(), entered.Quality);
    // An empty array decodes to a null image, so a failed compression and an unreadable result
    // both end in the branch below.
    const QImage reloaded = QImage::fromData(compressed_, "JPG");
    if (reloaded.isNull()) {
        compressed_.clear();
        // The window then shows the stamped frame as it is, which is not what would be
        // published: say so.
        ui::MsgBox(QStringLiteral("Failed to save to JPG"), ui::vbExclamation);
        return;
    }
    MasterPic->setPicture(reloaded);
}

// A 320 by 240 picture gives a 360 by 300 window with the box at x 20 and y 10: centring gives 30,
// raised by 20, which leaves 50 pixels below it.
void frmPreview::fitWindowToPicture() {
    const QSize picture = MasterPic->size();
    setFixedSize(picture.width() + ExtraWidthPixels, picture.height() + ExtraHeightPixels);
    MasterPic->move((width() - picture.width()) / 2,
                    (height() - picture.height()) / 2 - RaisePixels);
}

void frmPreview::keyPressEvent(QKeyEvent *) {
    close();
}

bool frmPreview::eventFilter(QObject *watched, QEvent *event) {
    if (watched == MasterPic && event->type() == QEvent::KeyPress) {
        close();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace settingsdialog
