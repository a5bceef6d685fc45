/*
 * Shows the general preferences and the settings password, and moves them between the controls and
 * the "PREF" section. The two program variants share the page: isWebcam picks the start-up caption
 * and decides whether the sound box exists, and Load and Store both test that pointer before using
 * it. Load also records whether the stored password could be opened, and Store relies on that flag
 * to decide whether the password may be written, so Load must come first. Flags are stored as
 * numbers, while the password goes through the separate protected read and write.
 */
#include "common/settingsdialog/PreferencesPage.h"

#include "common/programsettings/ProgramSettings.h"
#include "common/settingsdialog/SettingsHost.h"
#include "common/settingsdialog/SettingsWriter.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Label.h"

#include <QGridLayout>
#include <QLineEdit>

namespace settingsdialog {

namespace {

const QString Section = QStringLiteral("PREF");
constexpr int PasswordLength = 10;

} // namespace

// The page keeps a reference to the setup, not a copy, and Load reads Application through it, so
// the setup must outlive the page.
PreferencesPage::PreferencesPage(const SettingsDialogSetup &setup, QWidget *parent)
    : QWidget(parent)
    , WindowsStart(new ui::CheckBox(setup.isWebcam()
                                        ? QStringLiteral("Load Webcam Morvanel when Windows Start")
                                        : QStringLiteral("Load Morvanel Nidora when Windows Start"),
                                    this))
    , AutoHangUp(new ui::CheckBox(
          QStringLiteral("Auto HangUp after update (for Dial-Up Networking only)."), this))
    , AutoRun(new ui::CheckBox(QStringLiteral("Auto Run when application start"), this))
    , UsePassword(new ui::CheckBox(
          QStringLiteral("Do not allow to change settings without a Password."), this))
    , APassword(new QLineEdit(this))
    , Label4(new ui::Label(QStringLiteral("Password:"), this))
    , Label16(new ui::Label(
          QStringLiteral("If you want to protect all this settings enable a password, Hang-Up "
                         "the phone after Upload a image is only if you use a phone line to "
                         "connect to internet."),
          this))
    , setup_(setup) {
    APassword->setEchoMode(QLineEdit::Password);
    // The limit also cuts text set by code, so what Load puts in the box is held to 10 characters
    // as well.
    APassword->setMaxLength(PasswordLength);
    Label16->setWordWrap(true);
    auto *layout = new QGridLayout(this);
    // Rows are counted as they are filled because the sound box is optional. With it the four
    // shared boxes take rows 1 to 4 and the password row 5; without it everything moves up by one
    // and leaves no gap.
    int row = 0;
    if (!setup.isWebcam()) {
        Upsound = new ui::CheckBox(QStringLiteral("Upload sound alert"), this);
        layout->addWidget(Upsound, row++, 0, 1, 2);
    }
    for (ui::CheckBox *box : {WindowsStart, AutoHangUp, AutoRun, UsePassword})
        layout->addWidget(box, row++, 0, 1, 2);
    layout->addWidget(Label4, row, 0);
    layout->addWidget(APassword, row++, 1);
    layout->addWidget(Label16, row++, 0, 1, 2);
    layout->setRowStretch(row, 1);
}

QString PreferencesPage::read(const char *key, const QString &defaultValue) const {
    return programsettings::ReadSetting(setup_.Application, Section, QLatin1String(key),
                                        defaultValue);
}

void PreferencesPage::Load() {
    // Reduces a stored value to the 0 or 1 that a check box takes. An absent key gives the
    // default, so AHANGUP starts ticked and the others clear; a stored 2 counts as clear.
    const auto flag = [this](const char *key, const char *defaultValue) {
        return programsettings::LeadingNumber(read(key, QLatin1String(defaultValue))) == 1 ? 1 : 0;
    };
    UsePassword->setValue(flag("USEPASS", "0"));
    if (Upsound) Upsound->setValue(flag("BEEP", "0"));
    AutoRun->setValue(flag("ARUN", "0"));
    AutoHangUp->setValue(flag("AHANGUP", "1"));
    // No value means the stored password could not be read, which is different from an empty one.
    // The flag is set anew on each Load, so a later successful read lifts the block on storing an
    // empty box.
    const std::optional<QString> password = programsettings::ReadProtectedSetting(
        setup_.Application, Section, QStringLiteral("PASSWORD"));
    passwordUnreadable_ = !password;
    APassword->setText(password.value_or(QString()));
    // The placeholder is cleared on success too, or a reload would keep showing the old warning in
    // an empty box.
    APassword->setPlaceholderText(
        password ? QString() : QStringLiteral("stored password unreadable: type a new one"));
    WindowsStart->setValue(flag("WINDOWSSTART", "0"));
}

void PreferencesPage::Store(SettingsWriter &writer) const {
    // The box is null in the webcam variant, and its key is then left untouched.
    if (Upsound) writer.writeNumber(Section, QStringLiteral("BEEP"), Upsound->Value());
    writer.writeNumber(Section, QStringLiteral("USEPASS"), UsePassword->Value());
    writer.writeNumber(Section, QStringLiteral("ARUN"), AutoRun->Value());
    writer.writeNumber(Section, QStringLiteral("AHANGUP"), AutoHangUp->Value());
    // An unreadable password is not replaced by an empty box the user never touched.
    if (!(passwordUnreadable_ && APassword->text().isEmpty()))
        writer.writeProtected(Section, QStringLiteral("PASSWORD"), APassword->text());
    writer.writeNumber(Section, QStringLiteral("WINDOWSSTART"), WindowsStart->Value());
}

} // namespace settingsdialog
