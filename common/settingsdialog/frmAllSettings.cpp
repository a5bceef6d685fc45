/*
 * Builds the tabbed dialog, fills its pages and, on OK, checks and stores what was entered.
 * Configure keeps a copy of the program's setup for the default constructor; the setup's variant
 * then decides whether the fifth page is the web server or the modem, so exactly one of WebServer
 * and Modem is set and the other stays null. Construction only creates the controls, so Form_Load
 * has to run before the pages show stored values. OK passes one SettingsWriter from page to page
 * and closes the dialog only when no write failed. OK and Cancel both end in Unload.
 */
#include "common/settingsdialog/frmAllSettings.h"

#include "common/settingsdialog/DevicePage.h"
#include "common/settingsdialog/FtpServerEditor.h"
#include "common/settingsdialog/ImagePage.h"
#include "common/settingsdialog/ModemPage.h"
#include "common/settingsdialog/PreferencesPage.h"
#include "common/settingsdialog/SettingsWriter.h"
#include "common/settingsdialog/TimerPage.h"
#include "common/settingsdialog/WebServerPage.h"
#include "common/settingsdialog/frmPreview.h"
#include "common/windowsapi/WindowsAPI.h"
#include "platform/basic/RuntimeError.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ScopedDialog.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace settingsdialog {

namespace {

// Empty until Configure runs. Being a function-local static, it is built on first use and does not
// depend on the initialization order of other globals.
std::optional<SettingsDialogSetup> &configuredSetup() {
    static std::optional<SettingsDialogSetup> setup;
    return setup;
}

// Throws instead of reading an empty optional, so the default constructor fails with a clear error
// when Configure has not been called.
const SettingsDialogSetup &requireConfigured() {
    if (!configuredSetup())
        throw basic::RuntimeError(basic::ErrInvalidProcedureCall,
                                  QStringLiteral("The settings dialog has no program set up"));
    return *configuredSetup();
}

// Draws on a 480 by 48 pixmap; the text area starts 12 pixels in from the left, which leaves 468
// pixels for the title.
QPixmap bannerPicture(const QString &title) {
    QPixmap banner(480, 48);
    banner.fill(QColor(32, 64, 112));
    QPainter painter(&banner);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(16);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(banner.rect().adjusted(12, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     title + QStringLiteral(" Settings"));
    return banner;
}

} // namespace

// A later call affects only dialogs built afterwards, since each dialog holds its own copy in
// setup_.
void frmAllSettings::Configure(const SettingsDialogSetup &setup) {
    configuredSetup() = setup;
}

frmAllSettings::frmAllSettings()
    : frmAllSettings(requireConfigured()) {}

frmAllSettings::frmAllSettings(const SettingsDialogSetup &setup, QWidget *parent)
    : QDialog(parent)
    , Image1(new QLabel(this))
    , MasterFolder(new QTabBar(this))
    , Pages(new QStackedWidget(this))
    , Preview_button(new QPushButton(QStringLiteral("Image Preview"), this))
    , OK_Button(new QPushButton(QStringLiteral("OK"), this))
    , Cancel_Button(new QPushButton(QStringLiteral("Cancel"), this))
    , setup_(setup) {
    setModal(true);
    setWindowTitle(ui::applicationTitle());
    Image1->setPixmap(bannerPicture(ui::applicationTitle()));
    // A QLabel does nothing with a mouse press itself; the filter lets eventFilter turn a press on
    // the banner into dragging the window.
    Image1->installEventFilter(this);

    // The pages get the member setup_ and not the parameter: WebServerPage keeps a reference to
    // it, which must stay valid after this constructor returns.
    Device = new DevicePage(setup_, IconBank, Pages);
    Timer = new TimerPage(setup_.Application, Pages);
    Image = new ImagePage(setup_, Pages);
    FtpServers = new FtpServerEditor(setup_.Application, Pages);
    QWidget *fifth = nullptr;
    if (setup_.isWebcam())
        fifth = WebServer = new WebServerPage(setup_, Pages);
    else
        fifth = Modem = new ModemPage(setup_.Application, Pages);
    Preferences = new PreferencesPage(setup_, Pages);
    // The pages enter the stack in this order, so an index into FolderPix is also the index in
    // Pages. The blank widget takes place 0, which makes a page's number its tab index plus 1.
    FolderPix = {new QWidget(Pages), Device, Timer, Image, FtpServers, fifth, Preferences};
    for (QWidget *page : FolderPix)
        Pages->addWidget(page);

    // The order must match FolderPix from index 1 on: the third tab, "Image", has tab index 2 and
    // opens page 3. The second string of each pair is the key of the picture in IconBank.
    const std::pair<const char *, const char *> tabs[] = {
        {"Device", "device"},
        {"Timer", "timer"},
        {"Image", "effects"},
        {setup_.isWebcam() ? "FTP Servers" : "Internet", "internet"},
        {setup_.isWebcam() ? "Web Server" : "Modem", setup_.isWebcam() ? "stream" : "phone"},
        {"Preferences", "preferences"},
    };
    for (const auto &[caption, image] : tabs)
        MasterFolder->addTab(IconBank.image(QLatin1String(image)), QLatin1String(caption));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Preview_button);
    buttons->addStretch();
    buttons->addWidget(OK_Button);
    buttons->addWidget(Cancel_Button);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Image1);
    layout->addWidget(MasterFolder);
    layout->addWidget(Pages, 1);
    layout->addLayout(buttons);
    setMinimumSize(520, 520);

    // Connected after the tabs are added, so the change signalled for the first tab reaches no
    // handler; Form_Load selects the first page instead.
    connect(MasterFolder, &QTabBar::currentChanged, this,
            [this](int index) { MasterFolder_Click(index + 1); });
    connect(Preview_button, &QPushButton::clicked, this, [this] { Preview_button_Click(); });
    connect(OK_Button, &QPushButton::clicked, this, [this] { OK_Button_Click(); });
    connect(Cancel_Button, &QPushButton::clicked, this, [this] { Cancel_Button_Click(); });
}

void frmAllSettings::Form_Load() {
    const QString folder = QDir::currentPath();
    // A step that fails (a host call, a refused value) leaves its controls as they were and
    // the next page still loads.
    if (WebServer) basic::resumeNext([&] { WebServer->Load(); });
    basic::resumeNext([&] { Device->Load(); });
    basic::resumeNext([&] { Timer->Load(QDateTime::currentDateTime()); });
    basic::resumeNext([&] { Image->Load(ui::applicationTitle(), folder); });
    basic::resumeNext([&] { FtpServers->Load(); });
    if (Modem) basic::resumeNext([&] { Modem->Load(); });
    basic::resumeNext([&] { Preferences->Load(); });
    // Brings the stack in line with the tab strip. Without it the blank page 0, added first, would
    // stay in front until the user changed tabs: tab index 0 becomes page 1 here.
    MasterFolder_Click(MasterFolder->currentIndex() + 1);
}

// Accepts 1 to 6 and ignores the rest. A tab strip without a current tab reports -1, which arrives
// as 0 and so cannot bring up the blank page.
void frmAllSettings::MasterFolder_Click(int tab) {
    if (tab >= 1 && tab < static_cast<int>(FolderPix.size())) Pages->setCurrentIndex(tab);
}

bool frmAllSettings::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Image1 && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        windowsapi::DragForm(this, windowsapi::DragCursor::Unchanged);
        // The press is used up here; other events, and presses of other buttons, go on to QDialog.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Takes the stamp options from the Image page's controls, so values not yet stored are previewed.
// Without a preview source the button does nothing.
void frmAllSettings::Preview_button_Click() {
    if (!setup_.Preview) return;
    ui::ScopedDialog<frmPreview>(Image->stampOptions(), *setup_.Preview, this).exec();
}

// Returns the first problem found, the password before the port. Both password switches rely on
// the one APassword box of the Preferences page: with UsePassword at 0 but the modem's
// AskForPassword at 1, an empty box is still refused. A port such as 70000 gives no listeningPort
// and is refused too.
QString frmAllSettings::refusedEntry() const {
    const bool passwordWanted =
        Preferences->UsePassword->Value() == 1 || (Modem && Modem->AskForPassword->Value() == 1);
    if (passwordWanted && Preferences->APassword->text().isEmpty())
        return setup_.shown(QStringLiteral("Please enter a valid password."));
    if (WebServer && !WebServer->listeningPort())
        return setup_.shown(QStringLiteral("Please enter a listening port from 1 to 65535."));
    return {};
}

// Nothing is stored or applied until every entry is one the program can use.
void frmAllSettings::OK_Button_Click() {
    if (const QString refused = refusedEntry(); !refused.isEmpty()) {
        ui::MsgBox(refused, ui::vbExclamation);
        return;
    }
    // One writer serves all pages, so a single check at the end covers the writes of every page.
    SettingsWriter writer(setup_.Application);
    Timer->Store(writer);
    Image->Store(writer);
    // An error raised while storing or applying the web server's values does not keep the
    // Preferences values from being stored.
    if (WebServer) basic::resumeNext([&] { WebServer->Store(writer); });
    if (Modem) {
        // The values are stored before InitializeComm is called, and an error raised by that call
        // does not stop the steps below.
        Modem->Store(writer);
        basic::resumeNext([&] { setup_.Modem->InitializeComm(); });
    }
    Preferences->Store(writer);
    // The Device page has no Store call in this sequence, so its PFR value is written here.
    writer.writeNumber(QStringLiteral("PREF"), QStringLiteral("PFR"), Device->PFR->value());
    if (setup_.CaptureWindow) basic::resumeNext([&] { setup_.CaptureWindow->Resize_Video(); });
    // Looked at only after each page has had its turn; the message names the first failure.
    if (writer.failed()) {
        // The dialog stays open with every value in place, so nothing the user entered is
        // lost and OK can be pressed again.
        ui::MsgBox(setup_.shown(QStringLiteral("Some settings could not be stored:")) +
                       QStringLiteral("\n") + writer.firstFailure(),
                   ui::vbCritical);
        return;
    }
    Unload(Accepted);
}

void frmAllSettings::Cancel_Button_Click() {
    Unload(Rejected);
}

// QDialog calls this for Escape and for the window's close button, so those ways out also pass
// through Unload.
void frmAllSettings::reject() {
    Cancel_Button_Click();
}

// The default instance is forgotten first, so the next use of it builds a new dialog. done must
// come before close: QDialog answers a close event with reject while it is visible, which would
// run Cancel after an OK. Once done has hidden the window, close leaves the result alone.
void frmAllSettings::Unload(int result) {
    forgetDefaultInstance();
    done(result);
    close();
}

} // namespace settingsdialog
