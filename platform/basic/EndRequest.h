// Whether the process has been asked to end from outside (platform/shell/Termination.h notes
// it). Waits that hold the program in a loop of their own without being a dialog (a network
// answer awaited, an exclusive capture) watch it and stop as a user's cancel would stop them,
// so the program's own end is not held up behind them. Qt Core only: every platform module
// may watch it.
#pragma once

#include <QMetaObject>
#include <functional>

class QObject;

namespace basic {

// Safe in a signal handler, so a wait that holds the GUI thread sees the request at once.
void noteEndRequested();
bool endRequested();
// On the GUI thread: notes the request and, the first time, runs every action waiting for it.
void announceEndRequested();
// action runs on the GUI thread when the request is announced, as long as context lives.
QMetaObject::Connection whenEndRequested(const QObject *context, std::function<void()> action);

} // namespace basic
