// The about box of the webcam program and the baby monitor: the program's artwork, its version
// line and credits that scroll upwards without end, closed by "OK" and dragged by any mouse
// button on its surface. The two programs differ in their layout, their versions and whether
// the pointer shows the size-all arrows while the box moves (AboutBoxDesign).
#pragma once

#include "common/windowsapi/WindowsAPI.h"
#include "platform/ui/DefaultInstance.h"

#include <QDialog>
#include <QRect>

class QLabel;
class QPushButton;

namespace ui {
class Label;
class Timer;
} // namespace ui

namespace smallwindows {

struct ProgramVersion {
    int major = 0;
    int minor = 0;
    int revision = 0;
};

// Positions and sizes in twips.
struct AboutBoxDesign {
    QSize client;
    QRect picture1;
    QRect appVersion; // inside Picture1
    QRect textFrame;
    QSize aboutText;
    QRect quitButton;
    windowsapi::DragCursor dragCursor = windowsapi::DragCursor::SizeAll;
    ProgramVersion version;
    QString programTitle;
};

AboutBoxDesign WebcamAboutBox(const QString &programTitle, ProgramVersion version);
AboutBoxDesign MonitorAboutBox(const QString &programTitle, ProgramVersion version);

// "Version: 3.50 Build:139"; a major or revision of 0 prints as nothing.
QString VersionLine(ProgramVersion version);

class frmAbout : public QDialog, public ui::DefaultInstance<frmAbout> {
    Q_OBJECT
public:
    // The program's design, for the default instance.
    static void Configure(const AboutBoxDesign &design);

    frmAbout();
    explicit frmAbout(const AboutBoxDesign &design, QWidget *parent = nullptr);

    void Form_Load();

    QLabel *Picture1;
    ui::Label *AppVersion;
    QWidget *TextFrame;
    QLabel *AboutText;
    ui::Timer *Timer1;
    QPushButton *Quit_button;

    // Where the credits picture stands in TextFrame, in twips.
    int AboutTextTop() const { return aboutTextTop_; }
    int AboutTextLeft() const { return aboutTextLeft_; }

    void Timer1_Timer();
    void Quit_button_Click();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void placeAboutText();

    AboutBoxDesign design_;
    int aboutTextTop_ = 0;
    int aboutTextLeft_ = 0;
};

} // namespace smallwindows
