#include "platform/ui/Application.h"

#include "platform/basic/RuntimeError.h"
#include "platform/ui/MessageBox.h"

namespace ui {

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event) {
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

} // namespace ui
