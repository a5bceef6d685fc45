#include "platform/ui/Application.h"

#include "platform/basic/RuntimeError.h"
#include "platform/ui/MessageBox.h"

#include <QByteArray>
#include <QFileInfo>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace ui {
namespace {

// Qt's messages while the application object opens the display are held until it has: when it
// cannot, Qt's lines (the display refused, the plugin not loaded, reinstalling, the list of
// plugins) say nothing the user can act on, and one line of ours takes their place.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

struct DisplayOpening {
    std::mutex lock;
    std::vector<HeldMessage> held;
    QtMessageHandler previousHandler = nullptr;
    QByteArray program;
};

DisplayOpening &displayOpening() {
    static DisplayOpening opening;
    return opening;
}

[[noreturn]] void endForWantOfADisplay() {
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray which =
        display.isEmpty() ? QByteArray("DISPLAY is not set") : "DISPLAY is \"" + display + '"';
    std::fprintf(stderr, "%s needs an X11 or Wayland display and could not open one (%s).\n",
                 displayOpening().program.constData(), which.constData());
    std::fflush(stderr);
    // Nothing of the half-made application object may run on the way out.
    std::_Exit(1);
}

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    // The only fatal error while the application object is made is the display's.
    if (type == QtFatalMsg) endForWantOfADisplay();
    DisplayOpening &opening = displayOpening();
    const std::lock_guard<std::mutex> guard(opening.lock);
    opening.held.push_back({type, QByteArray(context.category), text});
}

// Runs before the application object is made (it hands argc on to it).
int &holdMessagesWhileTheDisplayOpens(int &argc, char **argv) {
    DisplayOpening &opening = displayOpening();
    opening.program = argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toLocal8Bit()
                               : QByteArray("This program");
    opening.previousHandler = qInstallMessageHandler(&holdMessage);
    return argc;
}

void releaseHeldMessages() {
    DisplayOpening &opening = displayOpening();
    qInstallMessageHandler(opening.previousHandler);
    std::vector<HeldMessage> held;
    {
        const std::lock_guard<std::mutex> guard(opening.lock);
        held = std::exchange(opening.held, {});
    }
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
}

} // namespace

Application::Application(int &argc, char **argv)
    : QApplication(holdMessagesWhileTheDisplayOpens(argc, argv), argv) {
    releaseHeldMessages();
}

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
