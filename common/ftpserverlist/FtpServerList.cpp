/*
 * Reads numbered server entries from an application's settings. The list reader takes the count,
 * then reads each entry under keys built from its number. A bad port or unreadable password stops
 * nothing: it leaves an empty optional, which unusableReason puts into words.
 */
#include "common/ftpserverlist/FtpServerList.h"

#include "common/programsettings/ProgramSettings.h"

#include <cmath>

namespace ftpserverlist {

namespace {

const QString Section = QStringLiteral("FTP");

std::optional<int> portOf(const QString &text) {
    // Rounding and the range check happen on the double, so a huge number is rejected before the
    // cast to int could overflow. A half goes to the even neighbour by default: 80.5 gives 80.
    const double port = std::nearbyint(programsettings::LeadingNumber(text));
    if (port < 0 || port > 65535) return std::nullopt;
    return static_cast<int>(port);
}

} // namespace

QString FtpServerEntry::unusableReason() const {
    if (!Port) return QStringLiteral("its port is not between 0 and 65535");
    if (!Password) return QStringLiteral("its stored password cannot be read; enter it again");
    return {};
}

QString EntryKey(const QString &key, int number) {
    // Five digits is a minimum: 12 gives 00012, while 123456 keeps all six.
    return key + QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0'));
}

int ServerCount(const QString &application) {
    return std::max(0, programsettings::LeadingInteger(programsettings::ReadSetting(
                           application, Section, QStringLiteral("SERVERS"), QStringLiteral("0"))));
}

FtpServerEntry ReadFtpServerEntry(const QString &application, int number) {
    const auto read = [&](const char *key, const QString &defaultValue) {
        return programsettings::ReadSetting(application, Section,
                                            EntryKey(QLatin1String(key), number), defaultValue);
    };
    FtpServerEntry entry;
    entry.Number = number;
    entry.Address = read("ADDRESS", {});
    entry.Port = portOf(read("PORT", QStringLiteral("21")));
    entry.Login = read("LOGIN", {});
    entry.Password = programsettings::ReadProtectedSetting(
        application, Section, EntryKey(QStringLiteral("PASSWORD"), number));
    entry.Directory = read("URL", {});
    return entry;
}

// Unusable entries stay in the list, so index 0 holds entry 1.
std::vector<FtpServerEntry> ReadFtpServerList(const QString &application) {
    std::vector<FtpServerEntry> entries;
    const int count = ServerCount(application);
    for (int number = 1; number <= count; ++number)
        entries.push_back(ReadFtpServerEntry(application, number));
    return entries;
}

} // namespace ftpserverlist
