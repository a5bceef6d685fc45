#include "platform/protect/DataProtection.h"

#include "platform/basic/RuntimeError.h"
#include "platform/settings/SettingsStore.h"
#include "platform/settings/StoreLock.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace protect {
namespace {

constexpr unsigned char FormatVersion = 1;
constexpr size_t KeySize = crypto_secretbox_KEYBYTES;
constexpr size_t NonceSize = crypto_secretbox_NONCEBYTES;
constexpr size_t MacSize = crypto_secretbox_MACBYTES;

void initialiseSodium() {
    if (sodium_init() < 0)
        throw basic::RuntimeError(basic::ErrInvalidProcedureCall,
                                  QStringLiteral("The protection library cannot start"));
}

std::optional<QByteArray> readKey() {
    QFile file(keyFilePath());
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray key = file.readAll();
    if (key.size() != static_cast<qsizetype>(KeySize)) return std::nullopt;
    return key;
}

// Nothing at the key's name, or an empty file there (left by an older build that died before
// it wrote the key): no password can have been sealed with it.
bool holdsNoKey(const QByteArray &path) {
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0) return errno == ENOENT;
    return S_ISREG(status.st_mode) && status.st_size == 0;
}

// Where a new key was written whole, mode 0600, under a name of its own beside the key file;
// nobody else can read it even for a moment.
QByteArray writtenKeyCopy(const QByteArray &key) {
    QByteArray copyPath = QFile::encodeName(keyFilePath()) + ".XXXXXX";
    const int fd = ::mkostemp(copyPath.data(), O_CLOEXEC);
    if (fd < 0)
        throw basic::RuntimeError(basic::ErrPermissionDenied,
                                  QStringLiteral("Cannot create the protection key ") +
                                      keyFilePath());
    const bool written =
        ::write(fd, key.constData(), KeySize) == static_cast<ssize_t>(KeySize) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(copyPath.constData());
        throw basic::RuntimeError(
            basic::ErrDiskFull, QStringLiteral("Cannot write the protection key ") + keyFilePath());
    }
    return copyPath;
}

// A new key, written beside and renamed into place whole, so a program that dies half way
// leaves no key or a whole one. Only under the store's lock: the rename replaces an empty key
// file that another program could be replacing too.
QByteArray createKey(const QByteArray &path) {
    QByteArray key(static_cast<qsizetype>(KeySize), '\0');
    randombytes_buf(key.data(), KeySize);
    const QByteArray copyPath = writtenKeyCopy(key);
    if (::rename(copyPath.constData(), path.constData()) != 0) {
        ::unlink(copyPath.constData());
        throw basic::RuntimeError(basic::ErrPermissionDenied,
                                  QStringLiteral("Cannot create the protection key ") +
                                      keyFilePath());
    }
    return key;
}

// The key, made at the first use. Programs started together all come here at once: one of
// them makes the key while the others wait for the lock, then find it and use the same one,
// so no password is ever sealed with a key that another program then replaces.
QByteArray userKey() {
    if (auto key = readKey()) return *key;
    const settings::StoreLock lock;
    if (auto key = readKey()) return *key;
    const QByteArray path = QFile::encodeName(keyFilePath());
    if (!holdsNoKey(path))
        throw basic::RuntimeError(basic::ErrPermissionDenied,
                                  QStringLiteral("The protection key is unreadable: ") +
                                      keyFilePath());
    return createKey(path);
}

const unsigned char *bytes(const QByteArray &array) {
    return reinterpret_cast<const unsigned char *>(array.constData());
}
unsigned char *bytes(QByteArray &array) {
    return reinterpret_cast<unsigned char *>(array.data());
}

} // namespace

QString keyFilePath() {
    return QDir(settings::storeFolder()).filePath(QStringLiteral("protect.key"));
}

QByteArray protectBytes(const QByteArray &plain) {
    initialiseSodium();
    const QByteArray key = userKey();
    QByteArray sealed(static_cast<qsizetype>(1 + NonceSize + MacSize) + plain.size(), '\0');
    sealed[0] = static_cast<char>(FormatVersion);
    unsigned char *nonce = bytes(sealed) + 1;
    randombytes_buf(nonce, NonceSize);
    crypto_secretbox_easy(nonce + NonceSize, bytes(plain),
                          static_cast<unsigned long long>(plain.size()), nonce, bytes(key));
    return sealed;
}

std::optional<QByteArray> unprotectBytes(const QByteArray &sealed) {
    initialiseSodium();
    if (sealed.size() < static_cast<qsizetype>(1 + NonceSize + MacSize) ||
        static_cast<unsigned char>(sealed[0]) != FormatVersion)
        return std::nullopt;
    const auto key = readKey();
    if (!key) return std::nullopt;
    const unsigned char *nonce = bytes(sealed) + 1;
    const qsizetype cipherSize = sealed.size() - 1 - static_cast<qsizetype>(NonceSize);
    QByteArray plain(cipherSize - static_cast<qsizetype>(MacSize), '\0');
    if (crypto_secretbox_open_easy(bytes(plain), nonce + NonceSize,
                                   static_cast<unsigned long long>(cipherSize), nonce,
                                   bytes(*key)) != 0)
        return std::nullopt;
    return plain;
}

} // namespace protect
