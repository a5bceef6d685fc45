/*
 * Reads and writes the program's settings under one application name and holds the table of fixed
 * defaults. ReadMonitorKey gets the reading site's default from MonitorDefault, which searches the
 * table, and hands it to ReadMonitorSetting. Numbers and flags build on that same read, so for a
 * missing key the default text is what gets parsed. The password takes its own way through the
 * protected settings and has no default.
 */
#include "monitor/MonitorSettings.h"

#include "common/programsettings/ProgramSettings.h"
#include "monitor/remote/ModemDefaults.h"
#include "platform/basic/RuntimeError.h"

namespace monitor {

using programsettings::LeadingNumber;

QString LegalNotice() {
    return QStringLiteral("Copyright (C) Morvanel. All rights reserved.");
}

QString ReadMonitorSetting(const QString &section, const QString &key,
                           const QString &defaultValue) {
    return programsettings::ReadSetting(MonitorApplication, section, key, defaultValue);
}

void WriteMonitorSetting(const QString &section, const QString &key, const QString &value) {
    // The caller gets no sign of a refused write, so a later read can still give the old value or
    // the default.
    basic::resumeNext(
        [&] { programsettings::WriteSetting(MonitorApplication, section, key, value); });
}

double MonitorNumber(const QString &section, const QString &key, const QString &defaultValue) {
    return LeadingNumber(ReadMonitorSetting(section, key, defaultValue));
}

bool MonitorFlag(const QString &section, const QString &key, const QString &defaultValue) {
    // The parsed number is compared, not the text, so a default passed here has to be a number as
    // well.
    return MonitorNumber(section, key, defaultValue) == 1;
}

const std::vector<KeyDefaults> &MonitorKeyDefaults() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<KeyDefaults> keys = [] {
        const QString title = ProgramTitle();
        const QString white = QStringLiteral("&H00FFFFFF&");
        std::vector<KeyDefaults> list;
        // Gives both sites the same value; the helper after it is for keys whose two sites differ.
        const auto same = [&list](const char *section, const char *key, const QString &value) {
            list.push_back({QLatin1String(section), QLatin1String(key), value, value});
        };
        const auto both = [&list](const char *section, const char *key, const char *dialog,
                                  const char *use) {
            list.push_back({QLatin1String(section), QLatin1String(key), QLatin1String(dialog),
                            QLatin1String(use)});
        };
        same("LOAD", "WIDTH", QStringLiteral("5085"));
        same("LOAD", "HEIGHT", QStringLiteral("4845"));
        same("LOAD", "OVERLAY", QStringLiteral("NO"));
        same("PREF", "ARUN", QStringLiteral("0"));
        same("PREF", "USEPASS", QStringLiteral("0"));
        same("PREF", "WINDOWSSTART", QStringLiteral("0"));
        same("PREF", "AHANGUP", QStringLiteral("1"));
        same("PREF", "PFR", QStringLiteral("12"));
        same("PREF", "BEEP", QStringLiteral("0"));
        same("FT", "FIRSTTIME", QStringLiteral("YES"));
        same("IMAGE", "FILENAME", QStringLiteral("webcam.jpg"));
        same("IMAGE", "COMPRESSION", QStringLiteral("0"));
        // Until a value is stored, the dialog shows 1 here while the code that uses the key reads
        // 0.
        both("IMAGE", "SAVEACOPY", "1", "0");
        for (const char *key : {"TIME", "DATE", "TEXT", "BACK", "TIMEPOS", "DATEPOS", "TEXTPOS"})
            same("IMAGE", key, QStringLiteral("0"));
        for (const char *key : {"TIMECOLOR", "DATECOLOR", "TEXTCOLOR"})
            same("IMAGE", key, white);
        same("IMAGE", "TRANS", QStringLiteral("1"));
        same("IMAGE", "TEXTSTRING", title);
        same("FTP", "UPLOAD", QStringLiteral("0"));
        same("FTP", "SERVERS", QStringLiteral("0"));
        same("FTP", "BEEP", QStringLiteral("YES"));
        same("UPDATE", "TYPE", QStringLiteral("1"));
        same("UPDATE", "PARTI", QStringLiteral("30"));
        same("UPDATE", "UNITI", QStringLiteral("3"));
        same("UPDATE", "PARTII", QStringLiteral("0"));
        same("UPDATE", "UNITII", QStringLiteral("0"));
        same("VFW", "INDEX", QString());
        // A string_view need not end in a null byte, so its length goes along with the pointer.
        const auto text = [](std::string_view value) {
            return QString::fromLatin1(value.data(), qsizetype(value.size()));
        };
        // The modem keys come from the table in ModemDefaults.h; a key added there is listed here
        // too.
        for (const ModemKeyDefault &modem : ModemKeyDefaults)
            list.push_back(
                {QStringLiteral("MODEM"), text(modem.key), text(modem.dialog), text(modem.use)});
        return list;
    }();
    return keys;
}

QString MonitorDefault(const QString &section, const QString &key, ReadSite site) {
    // The first match wins, whatever the case of the letters, so a second row for the same key
    // would never be read. For example, "image" and "saveacopy" give "1" for Dialog and "0" for
    // Use.
    for (const KeyDefaults &entry : MonitorKeyDefaults())
        if (entry.section.compare(section, Qt::CaseInsensitive) == 0 &&
            entry.key.compare(key, Qt::CaseInsensitive) == 0)
            return site == ReadSite::Dialog ? entry.dialog : entry.use;
    return QString();
}

QString ReadMonitorKey(const QString &section, const QString &key, ReadSite site) {
    return ReadMonitorSetting(section, key, MonitorDefault(section, key, site));
}

std::optional<QString> ReadMonitorPassword() {
    return programsettings::ReadProtectedSetting(MonitorApplication, QStringLiteral("PREF"),
                                                 QStringLiteral("PASSWORD"));
}

} // namespace monitor
