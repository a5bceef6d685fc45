// Per-user protection of stored secrets (the FTP password of parameter files): a byte string
// sealed with a random key that only this user can read (a 0600 key file beside the settings
// store). A value sealed for another user, or damaged, cannot be opened: callers must report
// that, never treat it as an empty secret.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace protect {

// Seals plain for the current user. Throws basic::RuntimeError when the key cannot be made
// or read.
QByteArray protectBytes(const QByteArray &plain);

// The plain bytes, or nothing when the value is not one this user sealed (other user's key,
// damaged or truncated bytes, or no key at all).
std::optional<QByteArray> unprotectBytes(const QByteArray &sealed);

// Where the user's key lives.
QString keyFilePath();

} // namespace protect
