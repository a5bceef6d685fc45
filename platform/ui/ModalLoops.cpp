#include "platform/ui/ModalLoops.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace ui {
namespace {

bool &endingSlot() {
    static bool ending = false;
    return ending;
}

// Modal windows and menus run loops of their own; a window that is neither is left to the
// program's end.
bool runsALoop(const QWidget *window) {
    return window->isWindow() && (window->isModal() || qobject_cast<const QMenu *>(window));
}

// Closes one window that runs a modal loop: a dialog is cancelled, a menu closed.
void endLoopOf(QWidget *window) {
    if (!window->isVisible()) return;
    if (auto *dialog = qobject_cast<QDialog *>(window))
        dialog->reject();
    else
        window->close();
}

// Ends the loops that open once the end has been asked for. The end is posted: a dialog's
// exec() shows the dialog before its loop runs, and only the loop can be left.
class LateLoopEnder : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *window = static_cast<QWidget *>(watched);
            if (runsALoop(window)) {
                const QPointer<QWidget> late(window);
                QTimer::singleShot(0, this, [late] {
                    if (late) endLoopOf(late);
                });
            }
        }
        return false;
    }
};

} // namespace

void endModalLoops() {
    if (!endingSlot()) {
        endingSlot() = true;
        if (QCoreApplication *application = QCoreApplication::instance())
            application->installEventFilter(new LateLoopEnder(application));
    }
    // Menus first: a menu may sit over a dialog, and a dialog's end would not reach it.
    for (int open = 0; QApplication::activePopupWidget() && open < 64; ++open)
        QApplication::activePopupWidget()->close();
    QList<QPointer<QWidget>> windows;
    for (QWidget *window : QApplication::topLevelWidgets())
        windows.append(window);
    for (const QPointer<QWidget> &window : windows)
        if (window && runsALoop(window)) endLoopOf(window);
}

bool modalLoopsEnding() {
    return endingSlot();
}

} // namespace ui
