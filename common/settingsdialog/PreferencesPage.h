// The Preferences page of the settings dialog: starting with the desktop session, running the
// schedule at start, hanging up dial-up links after an upload, the password that guards the
// settings (and, in the baby monitor, incoming modem calls) and the baby monitor's upload
// sound. Section "PREF" of the linking program's tree, stored by the dialog's OK; the password
// is stored sealed for the user.
#pragma once

#include <QWidget>

class QLineEdit;

namespace ui {
class CheckBox;
class Label;
} // namespace ui

namespace settingsdialog {

class SettingsWriter;
struct SettingsDialogSetup;

class PreferencesPage : public QWidget {
    Q_OBJECT
public:
    PreferencesPage(const SettingsDialogSetup &setup, QWidget *parent = nullptr);

    ui::CheckBox *WindowsStart;
    ui::CheckBox *AutoHangUp;
    ui::CheckBox *AutoRun;
    ui::CheckBox *UsePassword;
    QLineEdit *APassword;
    ui::Label *Label4;
    ui::Label *Label16;
    // The baby monitor's only.
    ui::CheckBox *Upsound = nullptr;

    void Load();
    void Store(SettingsWriter &writer) const;

    // The stored password could not be opened by this user: the box starts empty and the
    // stored value is kept unless a new password is typed.
    bool storedPasswordUnreadable() const { return passwordUnreadable_; }

private:
    QString read(const char *key, const QString &defaultValue) const;

    const SettingsDialogSetup &setup_;
    bool passwordUnreadable_ = false;
};

} // namespace settingsdialog
