/*
 * Runs an update check as one blocking call: the arguments go into the shared Ulma::Check()
 * values, the AutoUpdate window works from them, and the outcome is read back from the same place
 * once the window has closed. Calls from a host arrive through invoke and the member table, and
 * the shorter CheckForUpdate ends in CheckForUpdateV2 with no language.
 */
#include "controls/update/Update.h"

#include "controls/update/AutoUpdate.h"
#include "controls/update/Ulma.h"
#include "platform/ui/ScopedDialog.h"

#include <QPainter>
#include <QPointer>
#include <QStyle>

namespace {

const com::MemberTable<Update> &memberTable() {
    using Control = Update;
    static const auto table =
        com::MemberTable<Control>()
            .method(Control::DispCheckForUpdate, 3,
                    [](Control &c, QVariantList &arguments) {
                        c.CheckForUpdate(arguments[0].toString(), arguments[1].toDouble(),
                                         arguments[2].toString());
                        return QVariant();
                    })
            .method(Control::DispCheckForUpdateV2, 3, 4, [](Control &c, QVariantList &arguments) {
                // The language is the one optional argument; a call with three passes an empty
                // string for it.
                c.CheckForUpdateV2(arguments[0].toString(), arguments[1].toDouble(),
                                   arguments[2].toString(),
                                   arguments.size() > 3 ? arguments[3].toString() : QString());
                return QVariant();
            });
    return table;
}

} // namespace

Update::Update(QWidget *parent)
    : QWidget(parent) {
    // The control keeps its size whatever its host asks.
    setFixedSize(SizePixels, SizePixels);
}

QVariant Update::invoke(com::DispId member, com::InvokeKind kind, QVariantList &arguments) {
    return memberTable().invoke(*this, member, kind, arguments);
}

void Update::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    style()->standardIcon(QStyle::SP_BrowserReload).paint(&painter, rect());
}

void Update::CheckForUpdate(const QString &ApplicationName, double VersionCode,
                            const QString &Filename) {
    CheckForUpdateV2(ApplicationName, VersionCode, Filename, QString());
}

// Padding keeps the parts in fixed columns, so codes compare like versions only while minor stays
// below 100 and revision below 10000. For 2.5.37 the text is "02050037", and the conversion drops
// the leading zero.
double Update::VersionCode(int major, int minor, int revision) {
    return QStringLiteral("%1%2%3")
        .arg(major, 2, 10, QLatin1Char('0'))
        .arg(minor, 2, 10, QLatin1Char('0'))
        .arg(revision, 4, 10, QLatin1Char('0'))
        .toDouble();
}

void Update::CheckForUpdateV2(const QString &ApplicationName, double VersionCode,
                              const QString &Filename, const QString &Language) {
    Ulma::CheckValues &check = Ulma::Check();
    // Clears everything first, above all InstallerStarted, or a success from an earlier check
    // would raise ExitApplication again.
    check = Ulma::CheckValues{};
    check.ApplicationName = ApplicationName;
    check.VersionText = Ulma::versionText(VersionCode);
    check.InstallerFile = Filename;
    check.Language = Language;

    // The modal window runs an event loop in which the host may delete this control, so self is
    // tested before the signal is raised.
    QPointer<Update> self(this);
    {
        // The inner block destroys the window before ExitApplication goes out. A hidden control
        // gives the window no parent.
        ui::ScopedDialog<AutoUpdate> updateWindow(isVisible() ? window() : nullptr);
        updateWindow->Form_Load();
        updateWindow.exec();
    }
    if (self && Ulma::Check().InstallerStarted) Q_EMIT ExitApplication();
}
