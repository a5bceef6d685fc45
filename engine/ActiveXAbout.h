// The Halvane library's about window: its title, version and legal notice over a picture.
// Any key or mouse button closes it.
#pragma once

#include "platform/com/ControlExport.h"

#include <QDialog>

class QLabel;

class MORVANEL_CONTROL_EXPORT ActiveXAbout : public QDialog {
    Q_OBJECT
public:
    explicit ActiveXAbout(QWidget *parent = nullptr);

    QLabel *Title;
    QLabel *VersionLabel;
    QLabel *Notice;
    QLabel *Picture;

    // "Version 2.3 Build: 328" for the library version 2.3.328.
    static QString versionText(int major, int minor, int revision);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};
