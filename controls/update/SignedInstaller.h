// The check a downloaded installer passes before it runs: a pure Ed25519 signature (libsodium)
// of the whole file by the publisher's key. The file is first copied into a folder only this
// user can reach, and it is the copy that is checked, made executable and started, so what
// runs is exactly what was checked. A signature covers the bytes alone: any installer the
// publisher ever signed passes, an older one too.
#pragma once

#include "platform/com/ControlExport.h"

#include <QByteArray>
#include <QString>
#include <optional>

class MORVANEL_CONTROL_EXPORT SignedInstaller {
public:
    static constexpr qsizetype SignatureBytes = 64;
    static constexpr qsizetype PublicKeyBytes = 32;

    // The key of a base64 text; nothing for an empty or malformed one.
    static std::optional<QByteArray> decodePublicKey(const QString &base64);

    // The absolute path of a checked, executable copy of file; nothing, and no copy left,
    // when the file cannot be read or copied or its signature does not hold.
    static std::optional<QString> verifiedCopy(const QString &file, const QByteArray &signature,
                                               const QByteArray &publicKey);
    // Removes a copy and its private folder.
    static void removeCopy(const QString &copy);

    // Where the private folders are made: $XDG_CACHE_HOME/morvanel (a temporary folder is
    // often mounted without the right to run programs).
    static QString copiesFolder();
};
