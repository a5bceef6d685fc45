#include "studio/stills/MultiImage.h"

#include "platform/picturebox/PictureBox.h"

#include <QMdiSubWindow>

namespace studio {
namespace {

constexpr int PictureLeftPx = 8;
constexpr int PictureTopPx = 10;
constexpr int MarginsPx = 20; // added to the picture's width and height

} // namespace

MultiImage::MultiImage()
    : MasterImage(new PictureBox(this)) {
    setWindowTitle(QStringLiteral(" "));
    setBackgroundRole(QPalette::Dark); // the desktop's workspace colour
    setAutoFillBackground(true);
    MasterImage->move(PictureLeftPx, PictureTopPx);
}

MultiImage::~MultiImage() = default;

void MultiImage::Form_Load() {
    if (subWindow()) return;
    placeInClientArea();
    Show();
}

void MultiImage::Show() {
    if (!subWindow()) return Form_Load();
    showAsActiveChild();
}

void MultiImage::closeEvent(QCloseEvent *event) {
    forgetDefaultInstance();
    ChildForm::closeEvent(event);
}

// No minimum size: 20 pixels around the picture besides the frame and caption.
void MultiImage::Form_Activate() {
    QMdiSubWindow *child = subWindow();
    if (!child || child->isMinimized() || child->isMaximized()) return;
    const QSize frame = child->size() - size();
    MasterImage->move(PictureLeftPx, PictureTopPx);
    child->setFixedSize(MasterImage->size() + QSize(MarginsPx, MarginsPx) + frame);
}

} // namespace studio
