#include "studio/upload/FTPImage.h"

#include "common/windowsapi/WindowsAPI.h"
#include "platform/basic/EndRequest.h"
#include "platform/basic/Numeric.h"
#include "platform/inet/InternetError.h"
#include "studio/StudioGlobals.h"
#include "studio/StudioSettings.h"
#include "studio/upload/Internet.h"
#include "studio/window/Master.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace studio {

namespace {

// A main window closed while the upload waited (the studio ends) is not made again for a text.
void showMainStatus(const QString &text) {
    if (Master::loaded()) Master::instance().StatusString->setCaption(text);
}

// The part of path after its last folder separator, looked for from the second-to-last
// character back; empty when there is none.
QString nameAfterLastSeparator(const QString &path) {
    for (qsizetype i = path.size() - 2; i >= 0; --i)
        if (path[i] == QLatin1Char('/') || path[i] == QLatin1Char('\\')) return path.mid(i + 1);
    return {};
}

// The first line of an error text, for the main window's one-line status.
QString firstLine(const QString &text) {
    return text.section(QLatin1Char('\n'), 0, 0).trimmed();
}

} // namespace

FTPImage::FTPImage()
    : Label1(new ui::Label(QStringLiteral("File Upload"), this))
    , Remotefile(new ui::Label(QStringLiteral("Transfering: "), this))
    , Status(new ui::Label(QStringLiteral("Connecting..."), this))
    , ProgressBar(new QProgressBar(this))
    , Animation1(new animation::Animation(this))
    , StatusTimer(new ui::Timer(this, StatusIntervalMs, false))
    , Command1(new QPushButton(QStringLiteral("Cancel"), this)) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    layout->addWidget(Label1);
    layout->addWidget(Animation1, 0, Qt::AlignCenter);
    layout->addWidget(Remotefile);
    layout->addWidget(Status);
    layout->addWidget(ProgressBar);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    layout->addLayout(buttons);
    ProgressBar->setTextVisible(false);

    StatusTimer->Tick = [this] { StatusTimer_Timer(); };
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    // The program's end cancels the upload as the user's Cancel does.
    basic::whenEndRequested(this, [this] { Command1_Click(); });
}

void FTPImage::Form_Load() {
    ProgressBar->setMinimum(1);
    ProgressBar->setValue(1);
    ProgressBar->setMaximum(100);
    if (!Animation1->Open(Globals.AppFolder + AnimationFile)) Animation1->hide();
    StatusTimer->setEnabled(true);
}

// The upload starts once the window is up. It runs from the event loop rather than inside
// the activation or show handler, so the window is fully shown and its own handlers (Cancel,
// the status timer) work while the transfer lets events run.
bool FTPImage::event(QEvent *event) {
    if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) &&
        !uploadStarted_) {
        uploadStarted_ = true;
        QTimer::singleShot(0, this, [this] { Form_Activate(); });
    }
    return QDialog::event(event);
}

void FTPImage::Form_Activate() {
    uploadRunning_ = true;
    bool uploaded = false;
    try {
        uploaded = upload();
    } catch (const std::exception &) {
        // Any other failure ends the upload the same way: disconnect, hang up, close.
    }
    finish(uploaded);
}

bool FTPImage::upload() {
    const QString name = nameAfterLastSeparator(UploadFilePath);
    if (!name.isEmpty()) UploadRemoteName = name;
    Remotefile->setCaption(QStringLiteral("Uploading ") + UploadRemoteName);
    showMainStatus(QStringLiteral("Uploading Image..."));
    QCoreApplication::processEvents();
    // A Cancel before the transfer has a connection to close: it must still stop the upload,
    // and so must an end of the program asked for before this window came up.
    if (basic::endRequested()) cancelled_ = true;
    if (cancelled_) return false;

    const FtpTargetSettings &target = Globals.FtpTarget;
    Internet::FtpConnectMode = inet::FtpMode::Active;
    Internet::FtpConnect(target.URL, target.Port, target.Username, target.Password);
    // Without a connection the directory change and the upload could only fail, and their
    // texts would hide the reason the connection failed.
    if (cancelled_ || !Internet::FtpConnection) return false;

    if (!target.Directory.isEmpty()) {
        const std::shared_ptr<inet::FtpConnection> connection = Internet::FtpConnection;
        const bool changed = connection->setCurrentDirectory(target.Directory);
        if (cancelled_) return false;
        if (!changed) {
            // Never upload into the login folder instead of the one the user chose.
            Internet::UploadProgressText = QStringLiteral("Can't change directory.");
            Status->setCaption(Internet::UploadProgressText);
            return false;
        }
        Status->setCaption(QStringLiteral("Directory changed"));
    }
    return Internet::FtpUploadFile(UploadFilePath, UploadRemoteName);
}

void FTPImage::finish(bool uploaded) {
    // Whichever step a Cancel stopped, the user reads that it was cancelled.
    if (cancelled_ && !uploaded) Internet::ShowInternetError(inet::ErrInternetOperationCancelled);
    const QString outcome = Internet::UploadProgressText;
    showMainStatus(QStringLiteral("Disconnecting..."));
    Internet::FtpDisconnect();
    if (basic::numericValue(readSetting(StudioSettings::HangUpAfterUpload)) == 1)
        Internet::HangUpDialUp();
    // A failed upload says so; a window that just disappears would pass for a success.
    showMainStatus(uploaded ? QString() : QStringLiteral("Upload failed: ") + firstLine(outcome));
    uploadRunning_ = false;
    StatusTimer->setEnabled(false);
    unload();
}

void FTPImage::StatusTimer_Timer() {
    Status->setCaption(Internet::UploadProgressText);
    const int percent = Internet::UploadPercent;
    if (percent > ProgressBar->minimum() && percent <= ProgressBar->maximum())
        ProgressBar->setValue(percent);
}

void FTPImage::Command1_Click() {
    cancelled_ = true;
    Internet::FtpDisconnect();
    // While the upload runs, it notices the closed connection at its next block and closes
    // the window itself; closing it here would pull the window from under that handler.
    if (!uploadRunning_) unload();
}

// Escape rejects the dialog: while the upload runs it is the Cancel button, and the upload
// then closes the window itself, instead of the window going while the transfer goes on
// unseen and can no longer be cancelled.
void FTPImage::reject() {
    if (uploadRunning_) {
        Command1_Click();
        return;
    }
    QDialog::reject();
}

void FTPImage::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) windowsapi::DragForm(this);
    QDialog::mousePressEvent(event);
}

void FTPImage::closeEvent(QCloseEvent *event) {
    if (uploadRunning_) {
        // The close box acts as Cancel.
        event->ignore();
        Command1_Click();
        return;
    }
    forgetDefaultInstance();
    QDialog::closeEvent(event);
}

} // namespace studio
