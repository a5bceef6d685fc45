// AutoUpdate, the update window of the Sorbeck library, shown modally by the Update control:
// fetches the application's update list, compares versions, fetches the installer's
// signature, downloads the installer through its downloader www and starts it once the
// signature holds. It tells the user each step in its Message line and ends with "Exit" when
// it cannot go on. A download that is cancelled or fails leaves no installer behind.
#pragma once

#include "platform/com/ControlExport.h"

#include <QByteArray>
#include <QDialog>

class QLabel;
class QPushButton;
class ctlWSDownloader;

namespace ui {
class Label;
class Timer;
} // namespace ui

class MORVANEL_CONTROL_EXPORT AutoUpdate : public QDialog {
    Q_OBJECT
public:
    explicit AutoUpdate(QWidget *parent = nullptr);
    ~AutoUpdate() override;

    void Form_Load();
    void ProcessStringURL(QString &URL);

    ui::Label *Message;
    ui::Label *lblVersion;
    QPushButton *CancelButton;
    QString CancelButtonTag;
    QLabel *Image1;
    ui::Timer *Timed;
    ctlWSDownloader *www;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    enum class Download { NotStarted, Running, Failed, Completed };

    void Form_Activate();
    void UpdateCheck();
    void CancelButton_Click();
    void Timed_Timer();
    void www_DownloadStart();
    void www_DownloadCompleted();
    void www_DownloadError();
    void showDownloadError();
    void endWith(const QString &message);
    bool fetchSignature(const QString &installerUrl);
    void removePartialInstaller();

    bool activated_ = false;
    QString dots_ = QStringLiteral("...");
    QString downloadText_;
    QByteArray signature_;
    QByteArray publicKey_;
    Download download_ = Download::NotStarted;
};
