// The dialog "Internet Settings": the user edits the studio's one FTP server, FtpTarget
// (address, port, login, password, remote directory). Shown, not modally, from the
// multiple-image panel; OK writes the boxes back, Cancel leaves FtpTarget as it was.
#pragma once

#include "platform/ui/DefaultInstance.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace studio {

class NetConfig : public QDialog, public ui::DefaultInstance<NetConfig> {
    Q_OBJECT
public:
    NetConfig();

    QLineEdit *frmFTP_Address;
    QLineEdit *frmFTP_Port;
    QLineEdit *frmFTP_Username;
    QLineEdit *frmFTP_Password;
    QLineEdit *frmFTP_Directory;
    QPushButton *ok_button;
    QPushButton *Cancel_button;

    void Form_Load();
    void ok_button_Click();
    void Cancel_button_Click();

protected:
    void closeEvent(QCloseEvent *event) override;
};

} // namespace studio
