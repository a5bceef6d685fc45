#include "platform/ui/Application.h"

#include "platform/basic/RuntimeError.h"
#include "platform/ui/MessageBox.h"

#include <QWidget>
#include <utility>

namespace ui {

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event) {
    if (holdsDeletionOf(receiver, event)) {
        heldDeletions_.append(receiver);
        return true;
    }
    struct UnderWay {
        Application &application;
        explicit UnderWay(Application &app)
            : application(app) {
            ++application.handlersUnderWay_;
        }
        ~UnderWay() {
            if (--application.handlersUnderWay_ == 0 && !application.heldDeletions_.isEmpty())
                application.releaseHeldDeletions();
        }
    } underWay(*this);
    return deliver(receiver, event);
}

bool Application::deliver(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const basic::RuntimeError &error) {
        MsgBox(QStringLiteral("Run-time error '%1':\r\n\r\n%2")
                   .arg(error.number())
                   .arg(error.description()),
               vbCritical);
    } catch (const std::exception &error) {
        MsgBox(QString::fromLocal8Bit(error.what()), vbCritical);
    }
    return false;
}

bool Application::holdsDeletionOf(QObject *receiver, QEvent *event) const {
    return event->type() == QEvent::DeferredDelete && handlersUnderWay_ > 0 &&
           receiver->isWidgetType() && static_cast<QWidget *>(receiver)->isWindow();
}

void Application::releaseHeldDeletions() {
    // Posted again rather than deleted here: this is still inside the last handler's event.
    const QList<QPointer<QObject>> held = std::exchange(heldDeletions_, {});
    for (const QPointer<QObject> &window : held)
        if (window) window->deleteLater();
}

} // namespace ui
