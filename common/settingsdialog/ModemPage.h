// The baby monitor's Modem page of the settings dialog: the serial port and line settings of
// the modem, its dial mode, answering and rings, and whether callers are asked for the
// password. Section "MODEM" of the monitor's tree, stored by the dialog's OK; each list stores
// the index of its choice.
#pragma once

#include <QWidget>

class QSlider;

namespace ui {
class CheckBox;
class ComboBox;
class Label;
} // namespace ui

namespace settingsdialog {

class SettingsWriter;

class ModemPage : public QWidget {
    Q_OBJECT
public:
    ModemPage(QString application, QWidget *parent = nullptr);

    ui::ComboBox *ComPort;
    ui::ComboBox *ModemSpeed;
    ui::ComboBox *Parity;
    ui::ComboBox *DataBits;
    ui::ComboBox *StopBits;
    ui::ComboBox *DialMode;
    ui::CheckBox *AutoAnswer;
    QSlider *NoRings;
    ui::Label *Ring_Label;
    ui::CheckBox *AskForPassword;

    void Load();
    void Store(SettingsWriter &writer) const;

    void NoRings_Change();

private:
    QString read(const char *key, const QString &defaultValue) const;

    QString application_;
};

} // namespace settingsdialog
