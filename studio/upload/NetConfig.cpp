/*
 * Copies the FTP target held in Globals into edit boxes and back again. Form_Load fills the boxes;
 * from then on edits live only there until ok_button_Click has checked the port and writes all
 * five fields together. Cancel just unloads, so nothing has to be undone. The port is converted in
 * both directions, because the shared field is a signed 16-bit number while the user sees 0 to
 * 65535.
 */
#include "studio/upload/NetConfig.h"

#include "platform/basic/Numeric.h"
#include "platform/ui/MessageBox.h"
#include "studio/StudioGlobals.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>

namespace studio {

namespace {

constexpr double HighestPort = 65535;

// The port as the box shows it: "#" formatting, so 0 is an empty box. Ports above 32767
// live in the 16-bit field as negative numbers.
QString portText(std::int16_t port) {
    // The unsigned cast undoes the wrap made when OK stored the port: -25536 shows as 40000.
    // Widening the signed value directly would show the negative number.
    const int value = static_cast<std::uint16_t>(port);
    return value == 0 ? QString() : QString::number(value);
}

} // namespace

NetConfig::NetConfig()
    : frmFTP_Address(new QLineEdit(this))
    , frmFTP_Port(new QLineEdit(this))
    , frmFTP_Username(new QLineEdit(this))
    , frmFTP_Password(new QLineEdit(this))
    , frmFTP_Directory(new QLineEdit(this))
    , ok_button(new QPushButton(QStringLiteral("OK"), this))
    , Cancel_button(new QPushButton(QStringLiteral("Cancel"), this)) {
    setWindowTitle(QStringLiteral("Internet Settings"));
    frmFTP_Password->setEchoMode(QLineEdit::Password);

    auto *grid = new QGridLayout(this);
    const std::pair<const char *, QLineEdit *> rows[] = {
        {"Server Address:", frmFTP_Address}, {"Port:", frmFTP_Port},
        {"Username:", frmFTP_Username},      {"Password:", frmFTP_Password},
        {"Directory:", frmFTP_Directory},
    };
    // The loop leaves row at 5, so the hint lands right under the directory box and the buttons on
    // row 6, across both columns.
    int row = 0;
    for (const auto &[caption, box] : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), this), row, 0);
        grid->addWidget(box, row++, 1);
    }
    grid->addWidget(
        new QLabel(QStringLiteral("(Leave blank if you want to save in root directory)"), this),
        row++, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_button);
    buttons->addWidget(Cancel_button);
    grid->addLayout(buttons, row, 0, 1, 2);
    ok_button->setDefault(true);

    connect(ok_button, &QPushButton::clicked, this, [this] { ok_button_Click(); });
    connect(Cancel_button, &QPushButton::clicked, this, [this] { Cancel_button_Click(); });
}

void NetConfig::Form_Load() {
    const FtpTargetSettings &target = Globals.FtpTarget;
    frmFTP_Address->setText(target.URL);
    frmFTP_Username->setText(target.Username);
    frmFTP_Password->setText(target.Password);
    frmFTP_Port->setText(portText(target.Port));
    frmFTP_Directory->setText(target.Directory);
}

void NetConfig::ok_button_Click() {
    const double port = basic::numericValue(frmFTP_Port->text());
    // Checked before the first write, so a refused port leaves the whole target unchanged and the
    // dialog open. The added half lets 65535.4 pass and stops 65535.5.
    if (port < 0 || port >= HighestPort + 0.5) {
        ui::MsgBox(QStringLiteral("The port must be a number from 0 to 65535."), ui::vbExclamation);
        frmFTP_Port->setFocus();
        return;
    }
    FtpTargetSettings &target = Globals.FtpTarget;
    target.URL = frmFTP_Address->text();
    target.Username = frmFTP_Username->text();
    target.Password = frmFTP_Password->text();
    target.Directory = frmFTP_Directory->text();
    // Going through uint16 keeps the bit pattern: 40000 is stored as -25536, which portText turns
    // back.
    target.Port = static_cast<std::int16_t>(static_cast<std::uint16_t>(basic::toInt32(port)));
    unload();
}

void NetConfig::Cancel_button_Click() {
    unload();
}

void NetConfig::closeEvent(QCloseEvent *event) {
    forgetDefaultInstance();
    QDialog::closeEvent(event);
}

} // namespace studio
