// The setup dialog of a frame-grabber board: every control applies its value to the live
// board at once, OK stores them as the board's BoardSettings. One shared window of the
// library, loaded when first touched and unloaded by OK; its Tag holds the board number.
#pragma once

#include "platform/com/ControlExport.h"

#include <QDialog>
#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabWidget;

class MORVANEL_CONTROL_EXPORT IDS_Setup : public QDialog {
    Q_OBJECT
public:
    // The dialog's one window, loaded on first use.
    static IDS_Setup &instance();
    static bool isLoaded();

    QString Tag; // the board number as decimal text

    QTabWidget *Tabs;
    std::array<QLabel *, 14> Label;
    QComboBox *VideoInput;
    QComboBox *VideoStandard;
    QCheckBox *AGC;
    std::array<QRadioButton *, 2> SyncLevel;
    QScrollBar *Contrast;
    QScrollBar *Brightness;
    QScrollBar *SatU;
    QScrollBar *SatV;
    QScrollBar *Hue;
    QCheckBox *Mirror;
    std::array<QRadioButton *, 3> DisplayMode;
    std::array<QRadioButton *, 5> ColMode;
    QComboBox *Resolution;
    QLineEdit *BoardSerial;
    QLineEdit *BoardModel;
    QLineEdit *BoardVersion;
    QLineEdit *BoardDate;
    QLineEdit *BoardID;
    QPushButton *ButtonOk;
    QPushButton *Default;

    // Shows what the board reports now; runs each time the dialog becomes active.
    void Form_Activate();
    void ButtonOk_Click();
    void Default_Click();

protected:
    bool event(QEvent *event) override;

private:
    explicit IDS_Setup(QWidget *parent = nullptr);
    void Form_Load();
    QWidget *sourcePage();
    QWidget *displayPage();
    QWidget *formatPage();
    QWidget *infoPage();
    std::int32_t board() const;
    void Saturation_Change();
    void store(const char *key, int value);

    std::int32_t lastResult_ = 0;
};
