/*
 * Builds the link window's face, a caption bar over a picture, and leaves InitializeComm and
 * MakeCall unset, so LinkBuilt() stays false until both are assigned.
 */
#include "monitor/Remote.h"

#include "monitor/MonitorSettings.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace monitor {

Remote::Remote() {
    setWindowTitle(ProgramTitle());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    CaptionToolbar = new ui::Toolbar(this);
    CaptionToolbar->addButton(QStringLiteral("close")).setToolTipText(QStringLiteral("Close"));
    // Ending a call is the link's own work; the button waits for it.
    CaptionToolbar->button(QStringLiteral("close")).setEnabled(false);
    Projector = new QLabel(this);
    Projector->setMinimumSize(160, 120);
    // The picture is stretched to fill the label, so its proportions follow the window's.
    Projector->setScaledContents(true);
    layout->addWidget(CaptionToolbar);
    layout->addWidget(Projector, 1);
}

void Remote::Form_Load() {}

void Remote::closeEvent(QCloseEvent *event) {
    forgetDefaultInstance();
    event->accept();
}

} // namespace monitor
