#include "studio/window/ChildForm.h"

#include "studio/window/Master.h"

#include <QCloseEvent>
#include <QMdiSubWindow>

namespace studio {

QMdiSubWindow *ChildForm::subWindow() const {
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

void ChildForm::placeInClientArea() {
    if (subWindow()) return;
    QMdiSubWindow *child = Master::instance().ClientArea->addSubWindow(
        this, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                  Qt::WindowCloseButtonHint);
    child->setOption(QMdiSubWindow::RubberBandResize, false);
    connect(child, &QMdiSubWindow::aboutToActivate, this, [this] { Form_Activate(); });
}

void ChildForm::showAsActiveChild() {
    QMdiSubWindow *child = subWindow();
    show();
    child->show();
    Master::instance().ClientArea->setActiveSubWindow(child);
    Form_Activate();
}

// The child window goes with the form, so the next use of a default instance starts afresh.
void ChildForm::closeEvent(QCloseEvent *event) {
    event->accept();
    if (QMdiSubWindow *child = subWindow(); child && !child->isHidden())
        QMetaObject::invokeMethod(child, &QWidget::close, Qt::QueuedConnection);
}

} // namespace studio
