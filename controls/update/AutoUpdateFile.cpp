/*
 * Reads the update list as plain lines, by position for the header, version and defaults and by a
 * four-character prefix for the languages, and splits the addresses it names. Lines past the end
 * read as empty, so a short list fails the tests instead of needing its own check.
 */
#include "controls/update/AutoUpdateFile.h"

#include "platform/basic/Numeric.h"

namespace {

constexpr int LanguageCodeLength = 4;

// Refuses line breaks along with other control characters, so none can enter a request built from
// the address.
bool hasControlOrBlank(const QString &text) {
    for (QChar c : text)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f) return true;
    return false;
}

std::optional<int> portNumber(const QString &text) {
    // Five characters at most keep toInt within range; "65536" still has to be refused below.
    if (text.isEmpty() || text.size() > 5) return std::nullopt;
    // isDigit also accepts digits of other scripts, so the second test limits them to ASCII.
    for (QChar c : text)
        if (!c.isDigit() || c.unicode() > 0x7f) return std::nullopt;
    const int port = text.toInt();
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
}

} // namespace

AutoUpdateFile::AutoUpdateFile(const QString &text)
    : lines_(text.split(QStringLiteral("\r\n"))) {}

bool AutoUpdateFile::isListOf(const QString &applicationName) const {
    return line(0).toLower() == applicationName.toLower() + QStringLiteral(" autoupdate file");
}

bool AutoUpdateFile::hasVersionKey() const {
    return line(1).section(QLatin1Char('='), 0, 0) == QStringLiteral("VERSION");
}

double AutoUpdateFile::newestVersion() const {
    return basic::numericValue(line(1).section(QLatin1Char('='), 1, 1));
}

std::optional<qsizetype> AutoUpdateFile::languageEntry(const QString &code) const {
    // The first match wins, and letter case counts.
    for (qsizetype i = 1; i < lines_.size(); ++i)
        if (lines_[i].left(LanguageCodeLength) == code) return i;
    return std::nullopt;
}

QString AutoUpdateFile::languageCode(const QString &language) {
    // "EN" becomes "EN" and two blanks; "ENGLISH" becomes "ENGL".
    return language.size() >= LanguageCodeLength
               ? language.left(LanguageCodeLength)
               : language.leftJustified(LanguageCodeLength, QLatin1Char(' '));
}

std::optional<InstallerAddress> parseInstallerAddress(QString url) {
    url.remove(QStringLiteral("http://"));
    if (hasControlOrBlank(url)) return std::nullopt;
    const qsizetype slash = url.indexOf(QLatin1Char('/'));
    // Refuses an address with no slash and one whose host is empty.
    if (slash <= 0) return std::nullopt;
    InstallerAddress address;
    address.host = url.left(slash);
    address.path = url.mid(slash + 1);
    // "https:" or "ftp:" before the first "/" reads as a host with no port: refused like any
    // other port that is not one.
    const qsizetype colon = address.host.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        const auto port = portNumber(address.host.mid(colon + 1));
        if (!port || colon == 0) return std::nullopt;
        address.port = *port;
        address.host = address.host.left(colon);
    }
    return address;
}
