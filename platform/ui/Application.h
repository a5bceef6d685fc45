// The application object of every program: a run-time error that no handler caught inside an
// event handler is reported in a message box titled with the program's title, and the
// program goes on, instead of ending.
#pragma once

#include <QApplication>

namespace ui {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace ui
