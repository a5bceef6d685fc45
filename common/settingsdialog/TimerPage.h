// The Timer page of the settings dialog: a single publication at a fixed date and time, or
// one every interval of up to two units (the second smaller than the first). Section
// "UPDATE" of the linking program's tree, stored by the dialog's OK.
#pragma once

#include <QWidget>
#include <array>

class QDateTimeEdit;
class QRadioButton;

namespace ui {
class ComboBox;
class Label;
class UpDown;
} // namespace ui

namespace settingsdialog {

class SettingsWriter;

class TimerPage : public QWidget {
    Q_OBJECT
public:
    TimerPage(QString application, QWidget *parent = nullptr);

    std::array<QRadioButton *, 2> UpdateType;
    QDateTimeEdit *FixedDate;
    ui::UpDown *PartIControl;
    ui::Label *PartIDisplay;
    ui::ComboBox *PartIUnit;
    ui::Label *DoisPontos;
    ui::UpDown *PartIIControl;
    ui::Label *PartIIDisplay;
    ui::ComboBox *PartIIUnit;
    ui::Label *Label14;

    void Load(const QDateTime &now);
    void Store(SettingsWriter &writer) const;

    void PartIUnit_Click();
    void PartIIUnit_Click();
    void PartIControl_Change();

private:
    QString read(const char *key, const QString &defaultValue) const;
    void loadFixedDate(const QDateTime &now);

    QString application_;
};

} // namespace settingsdialog
