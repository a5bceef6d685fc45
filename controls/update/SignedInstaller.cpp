/*
 * Turns a downloaded installer into a private copy that may be run, provided its signature holds.
 * verifiedCopy opens the source once, copies it into a fresh folder, checks the copy and then
 * makes it executable. The check reads the copy, so a later change to the downloaded file does not
 * alter the bytes that were checked. A returned path belongs to the caller, who gives it to
 * removeCopy if it is not used.
 */
#include "controls/update/SignedInstaller.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sodiumReady() {
    // Runs sodium_init once and remembers the outcome; it returns 1 when the library was already
    // initialised, which counts as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Closes a descriptor when it goes.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// The rest of the bytes through a buffer of this process, from where both files stand.
bool copyThroughBuffer(int from, int to, off_t remaining) {
    char buffer[64 * 1024];
    while (remaining > 0) {
        const ssize_t got =
            ::read(from, buffer, static_cast<size_t>(std::min<off_t>(remaining, sizeof buffer)));
        if (got < 0 && errno == EINTR) continue;
        // No bytes while some are still due means the source became shorter than its recorded
        // size.
        if (got <= 0) return false;
        // A write may take only part of the buffer, so the loop goes on from where it stopped.
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(to, buffer + written, static_cast<size_t>(got - written));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            written += put;
        }
        remaining -= got;
    }
    return true;
}

// The system copies only within one file system (and not on every kind); an installer saved
// on another one, a download folder in memory say, goes through this process instead.
bool systemCannotCopy(int error) {
    return error == EXDEV || error == ENOSYS || error == EOPNOTSUPP || error == EINVAL;
}

// Null offsets make each call advance both file positions, so the fallback can take over midway:
// after 10 of 100 bytes it copies the other 90.
bool copyAll(int from, int to, off_t size) {
    off_t copied = 0;
    while (copied < size) {
        const ssize_t moved =
            ::copy_file_range(from, nullptr, to, nullptr, static_cast<size_t>(size - copied), 0);
        if (moved < 0 && errno == EINTR) continue;
        if (moved < 0 && systemCannotCopy(errno)) return copyThroughBuffer(from, to, size - copied);
        if (moved <= 0) return false;
        copied += moved;
    }
    return true;
}

// The signature of the bytes of descriptor, read through a mapping of the file.
bool signatureHolds(int descriptor, off_t size, const QByteArray &signature,
                    const QByteArray &publicKey) {
    const auto *sig = reinterpret_cast<const unsigned char *>(signature.constData());
    const auto *key = reinterpret_cast<const unsigned char *>(publicKey.constData());
    // mmap refuses a length of 0, so an empty file is checked without a mapping.
    if (size == 0) return crypto_sign_verify_detached(sig, nullptr, 0, key) == 0;
    void *bytes = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (bytes == MAP_FAILED) return false;
    ::madvise(bytes, static_cast<size_t>(size), MADV_SEQUENTIAL);
    const bool holds = crypto_sign_verify_detached(sig, static_cast<const unsigned char *>(bytes),
                                                   static_cast<unsigned long long>(size), key) == 0;
    ::munmap(bytes, static_cast<size_t>(size));
    return holds;
}

std::optional<QString> makePrivateFolder() {
    const QString parent = SignedInstaller::copiesFolder();
    if (!QDir().mkpath(parent)) return std::nullopt;
    QByteArray pattern = QFile::encodeName(parent + QStringLiteral("/installer-XXXXXX"));
    // mkdtemp writes the chosen name into pattern itself and creates the folder with access for
    // its owner alone.
    if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
    return QFile::decodeName(pattern);
}

} // namespace

QString SignedInstaller::copiesFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/morvanel");
}

std::optional<QByteArray> SignedInstaller::decodePublicKey(const QString &base64) {
    // Aborts at a foreign character instead of skipping it, so a damaged key is refused and not
    // decoded into another one.
    const auto decoded = QByteArray::fromBase64Encoding(base64.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != PublicKeyBytes) return std::nullopt;
    return decoded.decoded;
}

std::optional<QString> SignedInstaller::verifiedCopy(const QString &file,
                                                     const QByteArray &signature,
                                                     const QByteArray &publicKey) {
    // libsodium reads a fixed number of bytes from the signature and the key and is told no
    // length, so shorter ones must be stopped here.
    if (!sodiumReady() || signature.size() != SignatureBytes || publicKey.size() != PublicKeyBytes)
        return std::nullopt;
    Descriptor source{::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC)};
    struct stat status {};
    // The checks use the open descriptor, not the path, so they concern the very file that is
    // copied.
    if (source.fd < 0 || ::fstat(source.fd, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const auto folder = makePrivateFolder();
    if (!folder) return std::nullopt;
    const QString copy = *folder + QLatin1Char('/') + QFileInfo(file).fileName();
    Descriptor target{::open(QFile::encodeName(copy).constData(),
                             O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600)};
    // The order counts: the copy stays at mode 0600 until its signature holds, and then gets 0700.
    const bool checked = target.fd >= 0 && copyAll(source.fd, target.fd, status.st_size) &&
                         signatureHolds(target.fd, status.st_size, signature, publicKey) &&
                         ::fchmod(target.fd, 0700) == 0;
    if (!checked) {
        // Also clears the new folder when the copy itself could not be created.
        removeCopy(copy);
        return std::nullopt;
    }
    // Both descriptors close on return. Linux refuses to run a file that is open for writing, so
    // the copy must not be started earlier.
    return copy;
}

void SignedInstaller::removeCopy(const QString &copy) {
    // The file goes first, because rmdir removes only an empty folder.
    QFile::remove(copy);
    QDir().rmdir(QFileInfo(copy).path());
}
