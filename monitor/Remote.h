// The modem link window, loaded hidden right after the main window so that its serial port
// can be open for the whole run. Only its face and its two entry points are here: the link
// itself (port, dialling, answering, the protocol's sessions) fills InitializeComm and MakeCall
// in; until then the main window's "call" command stays disabled.
#pragma once

#include "platform/ui/DefaultInstance.h"
#include "platform/ui/Toolbar.h"

#include <QLabel>
#include <QWidget>
#include <functional>

namespace monitor {

class Remote : public QWidget, public ui::DefaultInstance<Remote> {
    Q_OBJECT
public:
    Remote();

    void Form_Load();

    // Applies the port settings; dials a number and runs the call.
    std::function<void()> InitializeComm;
    std::function<void(const QString &number)> MakeCall;
    bool LinkBuilt() const { return InitializeComm && MakeCall; }

    QLabel *Projector;
    ui::Toolbar *CaptionToolbar;

protected:
    void closeEvent(QCloseEvent *event) override;
};

} // namespace monitor
