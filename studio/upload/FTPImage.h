// The upload window "File Upload": shown modally, it uploads one still to FtpTarget from
// start to end (connection, directory, transfer, disconnection, optional dial-up hang-up),
// shows the progress module Internet leaves behind every 500 ms, and closes itself when done.
// Every wait for the server lets events run, so the window stays drawn; Cancel (and the
// program's end, as a Cancel) closes the connection, and the running upload then ends and
// closes the window itself.
#pragma once

#include "platform/animation/Animation.h"
#include "platform/ui/DefaultInstance.h"
#include "platform/ui/Label.h"
#include "platform/ui/Timer.h"

#include <QDialog>
#include <QProgressBar>
#include <QPushButton>

namespace studio {

class FTPImage : public QDialog, public ui::DefaultInstance<FTPImage> {
    Q_OBJECT
public:
    FTPImage();

    // The upload request: the local file, and the remote name used when the path has no
    // folder part.
    QString UploadFilePath;
    QString UploadRemoteName;

    static constexpr int StatusIntervalMs = 500;
    static inline const QString AnimationFile = QStringLiteral("qn2kua.iva");

    ui::Label *Label1;
    ui::Label *Remotefile;
    ui::Label *Status;
    QProgressBar *ProgressBar;
    animation::Animation *Animation1;
    ui::Timer *StatusTimer;
    QPushButton *Command1;

    void Form_Load();
    void Form_Activate();
    void StatusTimer_Timer();
    void Command1_Click();

    bool uploadRunning() const { return uploadRunning_; }

public Q_SLOTS:
    void reject() override;

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool upload();
    void finish(bool uploaded);

    bool uploadStarted_ = false;
    bool uploadRunning_ = false;
    bool cancelled_ = false;
};

} // namespace studio
