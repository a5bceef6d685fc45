#include "common/password/frmPassword.h"

#include "common/programsettings/ProgramSettings.h"
#include "common/windowsapi/WindowsAPI.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ScopedDialog.h"

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

bool PasswordAccepted = false;

namespace {

std::optional<QString> storedPassword(const QString &application) {
    return programsettings::ReadProtectedSetting(application, QStringLiteral("PREF"),
                                                 QStringLiteral("PASSWORD"));
}

// The password was sealed for another user account or the key file was replaced: no entry
// can match it, and the user can only get back in by switching the prompt off by hand.
QString unreadablePasswordText(const QString &application) {
    return QStringLiteral("The stored password cannot be read by this user account, so no "
                          "password is accepted.\n\nTo reset it, close the program, set USEPASS "
                          "to 0 and remove the PASSWORD line in the [PREF] section of the "
                          "settings file of %1 in %2, then choose a new password in the "
                          "settings.")
        .arg(application, QDir::toNativeSeparators(settings::storeFolder()));
}

} // namespace

frmPassword::frmPassword(const QString &application, QWidget *parent)
    : QDialog(parent)
    , Label1(new QLabel(QStringLiteral("Enter password to continue:"), this))
    , Passw(new QLineEdit(this))
    , application_(application) {
    setModal(true);
    setWindowTitle(ui::applicationTitle());
    Passw->setEchoMode(QLineEdit::Password);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Passw);
    connect(Passw, &QLineEdit::textChanged, this, [this] { Passw_Change(); });
    PasswordAccepted = false;
}

bool frmPassword::Ask(const QString &application, QWidget *parent) {
    // The parent may be closed while the prompt or its "Incorrect Password." box waits.
    ui::ScopedDialog<frmPassword>(application, parent).exec();
    return PasswordAccepted;
}

bool frmPassword::matchesStoredPassword() const {
    const std::optional<QString> stored = storedPassword(application_);
    return stored && Passw->text() == *stored;
}

void frmPassword::Passw_Change() {
    PasswordAccepted = matchesStoredPassword();
}

void frmPassword::Passw_Enter() {
    // Judged again here, so that an empty stored password opens on an untouched entry.
    PasswordAccepted = matchesStoredPassword();
    if (!PasswordAccepted) {
        if (storedPassword(application_))
            ui::MsgBox(QStringLiteral("Incorrect Password."), ui::vbCritical);
        else
            ui::MsgBox(unreadablePasswordText(application_), ui::vbCritical);
    }
    done(PasswordAccepted ? Accepted : Rejected);
}

void frmPassword::reject() {
    PasswordAccepted = false;
    QDialog::reject();
}

void frmPassword::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Passw_Enter();
        return;
    }
    QDialog::keyPressEvent(event); // Escape rejects
}

void frmPassword::mousePressEvent(QMouseEvent *) {
    windowsapi::DragForm(this, windowsapi::DragCursor::Unchanged);
}
