/*
 * Shows a picture box in a child window of the main window's MDI area and keeps that child sized
 * to the picture. Form_Load wraps the widget in its sub-window once, Show brings it to the front,
 * and each activation fits the size again.
 */
#include "studio/MultiImage.h"

#include "platform/picturebox/PictureBox.h"
#include "studio/Master.h"

#include <QCloseEvent>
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
    // Adding the widget to the area makes the sub-window its parent, so a parent of that type
    // means the wrapping is already done.
    if (subWindow()) return;
    QMdiSubWindow *child = Master::instance().ClientArea->addSubWindow(
        this, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                  Qt::WindowCloseButtonHint);
    child->setOption(QMdiSubWindow::RubberBandResize, false);
    connect(child, &QMdiSubWindow::aboutToActivate, this, [this] { Form_Activate(); });
    Show();
}

QMdiSubWindow *MultiImage::subWindow() const {
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

void MultiImage::Show() {
    QMdiSubWindow *child = subWindow();
    // Form_Load calls back into Show once the sub-window exists, so the two don't loop.
    if (!child) return Form_Load();
    show();
    child->show();
    Master::instance().ClientArea->setActiveSubWindow(child);
    Form_Activate();
}

void MultiImage::closeEvent(QCloseEvent *event) {
    // Forgotten before the window goes, so that this closing one is no longer the default
    // instance.
    forgetDefaultInstance();
    event->accept();
    // The surrounding sub-window would stay behind as an empty frame. Its close is queued to run
    // after this event has been handled.
    if (QMdiSubWindow *child = subWindow(); child && !child->isHidden())
        QMetaObject::invokeMethod(child, &QWidget::close, Qt::QueuedConnection);
}

// No minimum size: 20 pixels around the picture besides the frame and caption.
void MultiImage::Form_Activate() {
    QMdiSubWindow *child = subWindow();
    if (!child || child->isMinimized() || child->isMaximized()) return;
    // What the sub-window adds around its content. A 320 by 240 picture gives a content of 340 by
    // 260, and the frame comes on top.
    const QSize frame = child->size() - size();
    MasterImage->move(PictureLeftPx, PictureTopPx);
    child->setFixedSize(MasterImage->size() + QSize(MarginsPx, MarginsPx) + frame);
}

} // namespace studio
