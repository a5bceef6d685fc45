// The studio's options dialog: movie viewer pop-up and autoplay, snapshot sounds, hanging up
// after an upload, the motion detector's tolerance, the overwrite question and the JPEG
// quality. Three options live in StudioGlobals until the main window closes; OK writes the
// other four to the settings store. Shown modally; OK or Cancel unloads it.
#pragma once

#include "platform/ui/CheckBox.h"
#include "platform/ui/DefaultInstance.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace studio {

class Preferences : public QDialog, public ui::DefaultInstance<Preferences> {
    Q_OBJECT
public:
    Preferences();

    void Form_Load();

    ui::CheckBox *PopUpViewer;
    ui::CheckBox *Autoplay;
    ui::CheckBox *ESounds;
    ui::CheckBox *HangUp;
    ui::CheckBox *OverwriteQuestion;
    QSlider *JpegCompression;
    QSlider *Motion;
    QPushButton *ok;
    QPushButton *Cancelar;
    QLabel *Image1; // the banner down the left edge

    void ok_Click();
    void Cancelar_Click();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace studio
