/*
 * Runs the update check of a dialog. The first show queues Form_Activate, UpdateCheck fetches and
 * judges the list, ProcessStringURL fetches the signature and starts the download, and the signals
 * of www carry control on from there. signature_ and publicKey_ wait in the window until
 * www_DownloadCompleted checks the file against them, and download_ tells done whether a download
 * must be cancelled. Form_Load has to run first, since it sets the tag the button depends on.
 * Where events may run in between, a QPointer and isVisible tell whether the window is still there
 * to go on with.
 */
#include "controls/update/AutoUpdate.h"

#include "common/languageroutines/Languageroutines.h"
#include "controls/update/AutoUpdateFile.h"
#include "controls/update/SignedInstaller.h"
#include "controls/update/Ulma.h"
#include "controls/update/ctlWSDownloader.h"
#include "platform/basic/Numeric.h"
#include "platform/inet/HttpGet.h"
#include "platform/shell/Programs.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Timer.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

using languageroutines::TranslateText;

namespace {

constexpr int TimedIntervalMs = 1000;
// On reaching 21 dots Timed_Timer falls back to one, so the message shows between 1 and 20 of
// them.
constexpr int DotsLimit = 21;
constexpr int MessageWidthPixels = 360;
constexpr int PicturePixels = 48;

// Serves the list and the signature requests alike; the installer goes through www, which is not
// passed these options.
inet::HttpGetOptions requestOptions() {
    inet::HttpGetOptions options;
    options.connectTimeoutMs = Ulma::connectTimeoutMs();
    options.inactivityTimeoutMs = Ulma::receiveTimeoutMs();
    options.userAgent =
        QStringLiteral("Morvanel AutoUpdate%1").arg(Ulma::libraryRevision()).toUtf8();
    // The request blocks the window and its host until it ends.
    options.whileWaiting = inet::WhileWaiting::Block;
    return options;
}

QString addressOf(const InstallerAddress &address) {
    const QString port = address.port == 80 ? QString() : QStringLiteral(":%1").arg(address.port);
    return QStringLiteral("http://") + address.host + port + QLatin1Char('/') + address.path;
}

} // namespace

// The child widgets have the dialog as their Qt parent and are deleted with it, which is why the
// destructor has nothing to do. Texts are left empty here and filled in by Form_Load.
AutoUpdate::AutoUpdate(QWidget *parent)
    : QDialog(parent)
    , Message(new ui::Label(QString(), this))
    , lblVersion(new ui::Label(QString(), this))
    , CancelButton(new QPushButton(this))
    , Image1(new QLabel(this))
    , Timed(new ui::Timer(this, TimedIntervalMs, false))
    , www(new ctlWSDownloader(this)) {
    Image1->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(PicturePixels));
    Message->setWordWrap(true);
    Message->setMinimumWidth(MessageWidthPixels);
    lblVersion->setWordWrap(true);
    auto *layout = new QGridLayout(this);
    layout->addWidget(Image1, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(Message, 0, 1);
    layout->addWidget(www, 1, 1);
    layout->addWidget(lblVersion, 2, 0, 1, 2);
    layout->addWidget(CancelButton, 3, 1, Qt::AlignRight);
    Timed->Tick = [this] { Timed_Timer(); };
    connect(CancelButton, &QPushButton::clicked, this, &AutoUpdate::CancelButton_Click);
    connect(www, &ctlWSDownloader::DownloadStart, this, &AutoUpdate::www_DownloadStart);
    connect(www, &ctlWSDownloader::DownloadCompleted, this, &AutoUpdate::www_DownloadCompleted);
    connect(www, &ctlWSDownloader::DownloadError, this, &AutoUpdate::www_DownloadError);
}

AutoUpdate::~AutoUpdate() = default;

void AutoUpdate::Form_Load() {
    lblVersion->setCaption(TranslateText(QStringLiteral("Version")) + QLatin1Char(' ') +
                           Ulma::libraryVersion() + QStringLiteral(" - ") + Ulma::companyName() +
                           QLatin1Char('\n') + Ulma::legalTrademarks());
    CancelButton->setText(TranslateText(QStringLiteral("Cancel")));
    // CancelButton_Click compares this tag, not the translated caption, so the button does nothing
    // until it is set and works the same in any language.
    CancelButtonTag = QStringLiteral("CANCEL");
    setWindowTitle(Ulma::libraryTitle());
    Message->setCaption(TranslateText(QStringLiteral("Connecting to Morvanel Network")) +
                        QStringLiteral("..."));
    // Comes after the captions are set, because the size is worked out from them.
    adjustSize();
}

void AutoUpdate::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // The check starts once the window is up, so the user sees it while the request blocks.
    QTimer::singleShot(0, this, &AutoUpdate::Form_Activate);
}

// A dialog that is hidden and shown again gets another show event; activated_ keeps that from
// starting a second check.
void AutoUpdate::Form_Activate() {
    if (std::exchange(activated_, true)) return;
    UpdateCheck();
}

// Ends the check with a last message. The button's tag stays "CANCEL", so a click on "Exit" still
// closes the window.
void AutoUpdate::endWith(const QString &message) {
    Message->setCaption(message);
    CancelButton->setText(TranslateText(QStringLiteral("Exit")));
}

void AutoUpdate::UpdateCheck() {
    QPointer<AutoUpdate> self(this);
    Ulma::CheckValues &check = Ulma::Check();
    Message->setCaption(
        TranslateText(QStringLiteral("Searching for updates in Morvanel Website...")));
    // Lets the new message be painted before the request blocks. The same call can also handle a
    // click that closes the window, hence the test after it.
    QCoreApplication::processEvents();
    // A window the user closed meanwhile asks nothing more of the server.
    if (!self || !isVisible()) return;

    const QString host = Ulma::updateHost();
    if (host.isEmpty()) return endWith(TranslateText(QStringLiteral("No update server is set.")));
    // The list is named after the application in lower case: "Foo" asks for "/autoupdate/foo.auf".
    const auto answer =
        inet::httpGet(QStringLiteral("http://") + host + QStringLiteral("/autoupdate/") +
                          check.ApplicationName.toLower() + QStringLiteral(".auf"),
                      requestOptions());
    // A server's error page is an answer too: it is read as a list and found wanting.
    const QString text = answer.answered ? QString::fromUtf8(answer.body) : QString();
    // Reached both when no answer came and when the answer had an empty body.
    if (text.isEmpty())
        return endWith(TranslateText(QStringLiteral("There is a problem on socket:")) +
                       QLatin1Char('\n'));

    const AutoUpdateFile list(text);
    Message->setCaption(TranslateText(QStringLiteral("Information received.")));
    if (!list.isListOf(check.ApplicationName))
        return endWith(
            TranslateText(QStringLiteral("There is no information about this application.")) +
            QLatin1Char('\n') + TranslateText(QStringLiteral("Contact support: ")) +
            Ulma::supportAddress() + QStringLiteral(" or  ") + Ulma::webAddress());

    Message->setCaption(TranslateText(QStringLiteral("Checking version...")));
    if (!list.hasVersionKey())
        return endWith(TranslateText(QStringLiteral(
                           "There is a problem in Morvanel Network, please contact: ")) +
                       Ulma::supportAddress());
    // Versions compare as numbers, and an equal one counts as current: 2.5 against "VERSION=2.5"
    // ends here, against "VERSION=2.6" it goes on.
    if (basic::numericValue(check.VersionText) >= list.newestVersion())
        return endWith(TranslateText(
            QStringLiteral("This application is updated, there is no newer version available.")));

    Message->setCaption(
        TranslateText(QStringLiteral("There is a newer version of this software.")) +
        QLatin1Char('\n') + TranslateText(QStringLiteral("Preparing for download...")));
    // The first tick adds a dot to these three, so the animation opens with four.
    dots_ = QStringLiteral("...");
    downloadText_ = list.line(2);

    if (check.Language.isEmpty()) {
        ui::MsgBox(QStringLiteral("S"), ui::vbOKOnly, Ulma::libraryTitle());
        if (!self || !isVisible()) return;
        QString address = list.line(3);
        return ProcessStringURL(address);
    }
    // The four-character form is stored back into the shared check values, where Timed_Timer later
    // looks at its fourth character.
    check.Language = AutoUpdateFile::languageCode(check.Language);
    const auto entry = list.languageEntry(check.Language);
    if (!entry) {
        QString address = list.line(3);
        return ProcessStringURL(address);
    }
    if (list.line(*entry + 1) != QStringLiteral("%0")) downloadText_ = list.line(*entry + 1);
    QString address = list.line(*entry).mid(4);
    ui::MsgBox(address, ui::vbOKOnly, Ulma::libraryTitle());
    if (self && isVisible()) ProcessStringURL(address);
}

// Starts the download of one installer. The signature is fetched first, so an installer without a
// usable one is not downloaded at all.
void AutoUpdate::ProcessStringURL(QString &URL) {
    // Nothing the list names runs without the publisher's key: without one, nothing is fetched.
    const auto key = SignedInstaller::decodePublicKey(Ulma::publisherKey());
    const auto address = parseInstallerAddress(URL);
    // The order of the tests matters: a missing key or a refused address ends here before any
    // request is sent.
    if (!key || !address || !fetchSignature(addressOf(*address))) return showDownloadError();
    publicKey_ = *key;
    QPointer<AutoUpdate> self(this);
    // Set before the call, so that a close during it finds a running download, and a result
    // signalled within it is not overwritten afterwards.
    download_ = Download::Running;
    www->DownloadFile(address->host, address->port, address->path, Ulma::Check().InstallerFile,
                      QStringLiteral("Morvanel AutoUpdate%1").arg(Ulma::libraryRevision()));
    if (self) QApplication::beep();
}

// Asks for the installer's own address with ".sig" added, and fills signature_ only when the
// answer is good.
bool AutoUpdate::fetchSignature(const QString &installerUrl) {
    const auto answer = inet::httpGet(installerUrl + QStringLiteral(".sig"), requestOptions());
    // Status and exact size are both required, so an error page is not taken for a signature.
    if (!answer.answered || answer.statusCode != 200 ||
        answer.body.size() != SignedInstaller::SignatureBytes)
        return false;
    signature_ = answer.body;
    return true;
}

// Serves failures before the download as well as after it, so it leaves download_ and the files to
// its callers.
void AutoUpdate::showDownloadError() {
    Message->setCaption(TranslateText(QStringLiteral("Download Error.")) + QLatin1Char('\n') +
                        TranslateText(QStringLiteral("Please try again.")));
    CancelButton->setText(TranslateText(QStringLiteral("Exit")));
}

void AutoUpdate::www_DownloadStart() {
    Timed->setEnabled(true);
}

void AutoUpdate::www_DownloadCompleted() {
    Timed->setEnabled(false);
    // Must precede close(): done would otherwise see a running download, cancel it and delete the
    // installer.
    download_ = Download::Completed;
    Message->setCaption(TranslateText(QStringLiteral("Installing new version...")));
    const QString installer = Ulma::Check().InstallerFile;
    // From here on the verified copy counts, not the downloaded file: the copy is what gets
    // started.
    const auto copy = SignedInstaller::verifiedCopy(installer, signature_, publicKey_);
    if (!copy) {
        // A file that fails the check is never started, and not left for someone to start.
        QFile::remove(installer);
        return showDownloadError();
    }
    // If the program cannot be started, the copy goes but the downloaded file stays, since its
    // signature did hold.
    if (!shell::startProgram(*copy)) {
        SignedInstaller::removeCopy(*copy);
        return showDownloadError();
    }
    // The copy stays: the installer, or its interpreter, reads it after this process is gone.
    Ulma::Check().InstallerStarted = true;
    // Closing a visible dialog leads through reject to done, which finds Completed and removes
    // nothing.
    close();
}

// The state changes to Failed, so closing the window later does not cancel or delete a second
// time.
void AutoUpdate::www_DownloadError() {
    Timed->setEnabled(false);
    download_ = Download::Failed;
    removePartialInstaller();
    showDownloadError();
}

void AutoUpdate::removePartialInstaller() {
    QFile::remove(Ulma::Check().InstallerFile);
}

void AutoUpdate::CancelButton_Click() {
    if (CancelButtonTag == QStringLiteral("CANCEL")) close();
}

void AutoUpdate::done(int result) {
    // However the window goes (button, close box, Escape), a download it leaves unfinished
    // leaves no installer behind.
    Timed->setEnabled(false);
    // The download is cancelled before its file is removed, so the file is not taken away under a
    // running transfer.
    if (download_ == Download::Running) {
        www->CancelDownload();
        removePartialInstaller();
        download_ = Download::Failed;
    }
    QDialog::done(result);
}

// Redraws the progress message at each tick, with a second line chosen by the number of dots. From
// the initial 3 dots, the 17th tick shows 20 and the 18th starts over at 1.
void AutoUpdate::Timed_Timer() {
    dots_ += QLatin1Char('.');
    if (dots_.size() >= DotsLimit) dots_ = QStringLiteral(".");
    const qsizetype n = dots_.size();
    QString second;
    if (n < 7) {
        // A code padded to four characters, such as "ENG ", has a blank in fourth place and gets
        // the thanks line; a full four-character code, or no language, gets the download text.
        second = Ulma::Check().Language.mid(3, 1) != QStringLiteral(" ")
                     ? downloadText_
                     : TranslateText(QStringLiteral("Thank you for using Morvanel Software"));
    } else if (n >= 8 && n <= 13) {
        second = TranslateText(QStringLiteral("Visit ")) + Ulma::webAddress();
    } else if (n >= 15 && n <= 20) {
        second = downloadText_;
    } else {
        return; // 7 and 14 leave the message as it is
    }
    Message->setCaption(TranslateText(QStringLiteral("Downloading")) + QLatin1Char(' ') + dots_ +
                        QLatin1Char('\n') + second);
}
