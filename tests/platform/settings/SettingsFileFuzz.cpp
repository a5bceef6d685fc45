// Any bytes as a settings file: reading never fails, and a save rewrites the file so that
// what was read before reads the same after, beside the value just saved.
#include "platform/settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct Probe {
    const char *section;
    const char *key;
};

// Names the seeds use, in the letter cases callers write them.
constexpr Probe Probes[] = {{"S", "K"},        {"s", "other"}, {"Jpeg", "Compression"},
                            {"Sec]tion", "k"}, {"", ""},       {"MD", "SENSE"}};

QString storeFile() {
    static const QTemporaryDir folder;
    static const bool placed = qputenv("MORVANEL_CONFIG_HOME", folder.path().toUtf8());
    if (!placed) std::abort();
    return QDir(folder.path()).filePath(QStringLiteral("fuzz.ini"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    QFile file(storeFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size)) !=
            static_cast<qint64>(size))
        std::abort();
    file.close();

    const QString absent = QStringLiteral("\x01absent");
    QStringList before;
    for (const Probe &probe : Probes)
        before << settings::getSetting("Fuzz", probe.section, probe.key, absent);
    settings::saveSetting("Fuzz", "Saved", "Value", "a=b [c]\\x41\n");
    if (settings::getSetting("Fuzz", "Saved", "Value") != QStringLiteral("a=b [c]\\x41\n"))
        std::abort();
    for (qsizetype i = 0; i < before.size(); ++i)
        if (settings::getSetting("Fuzz", Probes[i].section, Probes[i].key, absent) != before[i])
            std::abort();
    return 0;
}
