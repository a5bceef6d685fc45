#include "studio/window/ChildForm.h"

#include "studio/window/Master.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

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
    moveIntoSight();
}

QSize ChildForm::clientAreaInSight() const {
    const QMdiArea *area = subWindow() ? subWindow()->mdiArea() : nullptr;
    if (!area || !area->isVisible()) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    return area->viewport()->size();
}

// A window larger than the client area would hide its lower part, and with it the status line
// whose messages the user must read, until the main window is enlarged.
QSize ChildForm::fitChildWindow(QSize wanted) {
    QMdiSubWindow *child = subWindow();
    const QSize given = wanted.boundedTo(clientAreaInSight());
    child->setFixedSize(given);
    moveIntoSight();
    return given;
}

// The area places a new child where it overlaps the others least, which for a child taller or
// wider than the free room is along the far edge, with little more than its caption in sight.
void ChildForm::moveIntoSight() {
    QMdiSubWindow *child = subWindow();
    if (!child) return;
    const QSize room = clientAreaInSight();
    child->move(std::clamp(child->x(), 0, std::max(0, room.width() - child->width())),
                std::clamp(child->y(), 0, std::max(0, room.height() - child->height())));
}

// The child window goes with the form, so the next use of a default instance starts afresh.
void ChildForm::closeEvent(QCloseEvent *event) {
    event->accept();
    if (QMdiSubWindow *child = subWindow(); child && !child->isHidden())
        QMetaObject::invokeMethod(child, &QWidget::close, Qt::QueuedConnection);
}

} // namespace studio
