// The application object of every program: a run-time error that no handler caught inside an
// event handler is reported in a message box titled with the program's title, and the
// program goes on, instead of ending. A window closed while a handler is under way (one that
// lets events run, or waits in a modal box) is deleted only once every handler has returned:
// the window takes its children along, and the handler under way may belong to one of them.
// A program that cannot open a display says in one line that it needs one and ends with
// status 1, instead of Qt's abort and its advice to reinstall.
#pragma once

#include <QApplication>
#include <QList>
#include <QPointer>

namespace ui {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

private:
    bool deliver(QObject *receiver, QEvent *event);
    bool holdsDeletionOf(QObject *receiver, QEvent *event) const;
    void releaseHeldDeletions();

    int handlersUnderWay_ = 0;
    QList<QPointer<QObject>> heldDeletions_;
};

} // namespace ui
