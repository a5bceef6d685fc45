// Any server answer as an update list, read the way the update window reads it: the header,
// the version, the language entry and the installer addresses it leads to. Whatever it holds,
// an address that comes out names a plain host, a usable port and no blank or control character.
#include "controls/update/AutoUpdateFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool plainText(const QString &text) {
    for (QChar c : text)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f) return false;
    return true;
}

void checkAddress(const QString &line) {
    const std::optional<InstallerAddress> address = parseInstallerAddress(line);
    if (!address) return;
    if (address->host.isEmpty() || address->host.contains(QLatin1Char(':')) ||
        address->host.contains(QLatin1Char('/')) || !plainText(address->host) ||
        !plainText(address->path) || address->port < 1 || address->port > 65535)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const AutoUpdateFile list(text);
    if (!list.isListOf(QStringLiteral("studio")) && !list.hasVersionKey()) return 0;
    volatile double newest = list.newestVersion();
    (void)newest;
    checkAddress(list.line(3));
    for (const QString &language : {QStringLiteral("deutsch"), QStringLiteral("fr"), QString()}) {
        const std::optional<qsizetype> entry =
            list.languageEntry(AutoUpdateFile::languageCode(language));
        if (!entry) continue;
        if (*entry < 1 || *entry >= list.lineCount()) std::abort();
        checkAddress(list.line(*entry).mid(4));
        volatile qsizetype shown = list.line(*entry + 1).size();
        (void)shown;
    }
    return 0;
}
