/*
 * Edits the built-in web server's settings and applies them to the running server. Load takes the
 * port, path, index page and state from the live WebServerHost and the rest from the "WWW"
 * section; Store writes everything to that section and passes the server's share on to it. The
 * online button acts at once, while the other edits wait for Store. The setup is held by reference
 * and its WebServer pointer is used without a check, so both must stay valid for as long as the
 * page is used.
 */
#include "common/settingsdialog/WebServerPage.h"

#include "common/programsettings/ProgramSettings.h"
#include "common/settingsdialog/ControlValues.h"
#include "common/settingsdialog/SettingsHost.h"
#include "common/settingsdialog/SettingsWriter.h"
#include "common/windowsapi/WindowsAPI.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Label.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace settingsdialog {

namespace {

const QString Section = QStringLiteral("WWW");
constexpr int HttpPort = 80;

// The address label opens the address it shows when clicked.
class ClickFilter : public QObject {
public:
    ClickFilter(QObject *parent, std::function<void()> clicked)
        : QObject(parent)
        , clicked_(std::move(clicked)) {}
    // Returning false lets the label handle the event as usual. The button is not looked at, so
    // releasing any mouse button counts as a click.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonRelease) clicked_();
        return false;
    }

private:
    std::function<void()> clicked_;
};

} // namespace

WebServerPage::WebServerPage(const SettingsDialogSetup &setup, QWidget *parent)
    : QWidget(parent)
    , ServerDescription(new QLineEdit(this))
    , Publisher(new QLineEdit(this))
    , PublishMorvanelNet(new ui::CheckBox(QString(), this))
    , LiveDirectory(new QLineEdit(this))
    , EnableServer(new QPushButton(this))
    , StreamPort(new QLineEdit(this))
    , wwwpath(new QPushButton(this))
    , wwwIndexPage(new QLineEdit(this))
    , StreamURL(new ui::Label(QString(), this))
    , setup_(setup) {
    // Slot 0 is skipped, so the indexes match the 1 to 5 used in the layout and in Load; code that
    // walks Labels must start at 1 as well.
    for (size_t index = 1; index < Labels.size(); ++index)
        Labels[index] = new ui::Label(QString(), this);
    Labels[4]->setWordWrap(true);
    StreamURL->setCursor(Qt::PointingHandCursor);
    // The page is the filter's parent and deletes it, so the captured this does not outlive the
    // page.
    StreamURL->installEventFilter(new ClickFilter(this, [this] { StreamURL_Click(); }));

    auto *layout = new QGridLayout(this);
    layout->addWidget(Labels[1], 0, 0);
    layout->addWidget(ServerDescription, 0, 1, 1, 2);
    layout->addWidget(Labels[2], 1, 0);
    layout->addWidget(Publisher, 1, 1, 1, 2);
    layout->addWidget(PublishMorvanelNet, 2, 0, 1, 2);
    layout->addWidget(LiveDirectory, 2, 2);
    layout->addWidget(Labels[3], 3, 0);
    layout->addWidget(StreamPort, 3, 1);
    layout->addWidget(EnableServer, 3, 2);
    layout->addWidget(Labels[5], 4, 0);
    layout->addWidget(wwwIndexPage, 4, 1);
    layout->addWidget(wwwpath, 4, 2);
    layout->addWidget(StreamURL, 5, 0, 1, 3);
    layout->addWidget(Labels[4], 6, 0, 1, 3);
    layout->setRowStretch(7, 1);

    connect(EnableServer, &QPushButton::clicked, this, [this] { EnableServer_Click(); });
    connect(wwwpath, &QPushButton::clicked, this, [this] { wwwpath_Click(); });
    connect(LiveDirectory, &QLineEdit::textChanged, this, [this] { showPublishCaption(); });
}

void WebServerPage::Load() {
    Labels[1]->setCaption(setup_.shown(QStringLiteral("WebCam Description:")));
    Labels[2]->setCaption(setup_.shown(QStringLiteral("Publisher:")));
    Labels[3]->setCaption(setup_.shown(QStringLiteral("Listening port:")));
    Labels[4]->setCaption(setup_.shown(QStringLiteral(
        "The stream server ables you to make a live webcam without using any auxiliar server, "
        "all requests are made to this computer and images are sent directly from the video "
        "capture device. A integrated Web server ables you publish web pages without other "
        "special software. With Morvanel Live you can publish your own live camera.")));

    WebServerHost &server = *setup_.WebServer;
    StreamPort->setText(QString::number(server.Port()));
    showServerState();
    wwwpath->setText(setup_.shown(QStringLiteral("Server Path")));
    // The button's text is fixed, so the folder itself is kept in wwwpathTag and shown as a tool
    // tip. Store reads the tag.
    wwwpathTag = server.Path();
    wwwpath->setToolTip(wwwpathTag);
    wwwIndexPage->setText(server.DefaultPage());
    Labels[5]->setCaption(setup_.shown(QStringLiteral("Index Page:")));

    QString address = QStringLiteral("http://") + server.LocalIp();
    // Port 80 is what http assumes, so it is left out; 8080 would add ":8080". The address comes
    // from the server's port, so a number typed into the port box does not change it before the
    // next Load.
    if (server.Port() != HttpPort) address += QLatin1Char(':') + QString::number(server.Port());
    StreamURL->setCaption(address + QLatin1Char('/'));

    const auto read = [this](const char *key, const QString &defaultValue) {
        return programsettings::ReadSetting(setup_.Application, Section, QLatin1String(key),
                                            defaultValue);
    };
    // The box's present text is the default, so an absent key leaves it as it is.
    ServerDescription->setText(read("Description", ServerDescription->text()));
    Publisher->setText(read("Publisher", Publisher->text()));
    // The comparison is exact: any stored text but "Yes" clears the box, while an absent key ticks
    // it.
    PublishMorvanelNet->setValue(read("Publish", QStringLiteral("Yes")) == QLatin1String("Yes"));
    LiveDirectory->setPlaceholderText(setup_.shown(QStringLiteral("Live directory host")));
    LiveDirectory->setText(read("Directory", QString()));
    // Called directly because textChanged stays silent when the text does not change: with no
    // directory stored and the box already empty, the caption would never be set.
    showPublishCaption();
}

// A ticked option with no directory to tell would announce nothing; the option says so.
void WebServerPage::showPublishCaption() {
    QString caption = setup_.shown(QStringLiteral("Publish this webcam on Morvanel Live"));
    if (LiveDirectory->text().trimmed().isEmpty())
        caption += QLatin1Char(' ') + setup_.shown(QStringLiteral("(no live directory is set)"));
    PublishMorvanelNet->setText(caption);
}

void WebServerPage::showServerState() {
    EnableServer->setText(setup_.shown(setup_.WebServer->Online() ? QStringLiteral("Go Offline")
                                                                  : QStringLiteral("Go Online")));
}

void WebServerPage::EnableServer_Click() {
    WebServerHost &server = *setup_.WebServer;
    server.setOnline(!server.Online());
    // Asks the server again instead of assuming success, so a server that did not come up still
    // offers "Go Online".
    showServerState();
}

void WebServerPage::wwwpath_Click() {
    const QString chosen = windowsapi::BrowseForFolder(
        window(), setup_.shown(QStringLiteral("Choose the Web server path")),
        windowsapi::BrowseStyle::NewStyle);
    // An empty result means no folder was chosen, and the earlier path is kept.
    if (chosen.isEmpty()) return;
    wwwpathTag = chosen;
    wwwpath->setToolTip(chosen);
}

void WebServerPage::StreamURL_Click() {
    windowsapi::ShellOpen(StreamURL->Caption());
}

// Gives the typed port when it is a whole number from 1 to 65535, and otherwise nothing. Comparing
// with the leading number turns away fractions such as 80.5, whose whole number differs from what
// was typed. The test for a missing number comes first, as the others dereference it.
std::optional<int> WebServerPage::listeningPort() const {
    const double value = programsettings::LeadingNumber(StreamPort->text());
    const std::optional<int> port = wholeNumber(StreamPort->text());
    if (!port || *port != value || *port < 1 || *port > 65535) return std::nullopt;
    return port;
}

void WebServerPage::Store(SettingsWriter &writer) const {
    WebServerHost &server = *setup_.WebServer;
    // A server that failed to listen stays meant to: a new port is the user's way out of that.
    const bool online = server.MeantToListen();
    writer.write(Section, QStringLiteral("Online"),
                 online ? QStringLiteral("Yes") : QStringLiteral("No"));
    // An unusable entry falls back to the server's current port, which is then stored, so a typing
    // mistake does not reach the settings.
    const int port = listeningPort().value_or(server.Port());
    writer.write(Section, QStringLiteral("Port"), QString::number(port));
    // Setting the port restarts the server, so the wanted state is read before this call and
    // compared after it. The server is switched just when the restart left it in another state.
    server.setPort(port);
    if (server.Online() != online) server.setOnline(online);
    writer.write(Section, QStringLiteral("Publisher"), Publisher->text());
    writer.write(Section, QStringLiteral("Description"), ServerDescription->text());
    writer.write(Section, QStringLiteral("Publish"),
                 PublishMorvanelNet->Value() == 1 ? QStringLiteral("Yes") : QStringLiteral("No"));
    writer.write(Section, QStringLiteral("Directory"), LiveDirectory->text().trimmed());
    writer.write(Section, QStringLiteral("Path"), wwwpathTag);
    writer.write(Section, QStringLiteral("DefaultPage"), wwwIndexPage->text());
    // The writer notes a refused key without throwing, so the running server gets the new path and
    // page even when they could not be stored.
    server.setPath(wwwpathTag);
    server.setDefaultPage(wwwIndexPage->text());
}

} // namespace settingsdialog
