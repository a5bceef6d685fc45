/*
 * Serves the pictures of one folder to the link: listing() gives their names as line text, and
 * open() turns such a name back into an ArchiveFile, read in blocks of fixed size. Both apply
 * isServableName and accept regular files only, which leaves out folders, symbolic links and
 * devices. The folder is read anew on each call, so a listed file may be gone by the time it is
 * opened.
 */
#include "monitor/link/RemoteArchive.h"

#include "monitor/link/RemoteLinkProtocol.h"

#include <QDir>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace remotelink {

// Takes over the descriptor, which the destructor closes; the size does not follow later growth of
// the file.
ArchiveFile::ArchiveFile(int descriptor, qint64 size)
    : descriptor_(descriptor)
    , size_(size) {}

ArchiveFile::~ArchiveFile() {
    ::close(descriptor_);
}

qint64 ArchiveFile::blocks() const {
    return blockCount(size_);
}

QByteArray ArchiveFile::block(qint64 number) const {
    QByteArray bytes(BlockSize, '\0');
    // Blocks count from 1: number 1 starts at offset 0, number 2 at BlockSize.
    const off_t offset = off_t((number - 1) * BlockSize);
    qint64 filled = 0;
    while (filled < BlockSize) {
        // Each pread names its own offset, so blocks can be read in any order or again; after a
        // short read the loop fetches the rest.
        const ssize_t n = ::pread(descriptor_, bytes.data() + filled, size_t(BlockSize - filled),
                                  offset + off_t(filled));
        if (n <= 0) break; // past the end: the rest is filler
        filled += n;
    }
    return bytes;
}

RemoteArchive::RemoteArchive(const QString &folder)
    : folder_(folder) {}

bool RemoteArchive::isServableName(const QString &name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c.category() == QChar::Other_Control)
            return false;
    // listing() dereferences toLineText without a test and relies on this check.
    if (!toLineText(name)) return false;
    return name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive);
}

QList<QByteArray> RemoteArchive::listing() const {
    QStringList names;
    const QDir folder(folder_);
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!isServableName(name)) continue;
        struct stat info {};
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        // lstat looks at the entry itself, so a symbolic link does not pass as a regular file.
        if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        names << name;
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QList<QByteArray> lines;
    for (const QString &name : names)
        lines << *toLineText(name);
    return lines;
}

std::unique_ptr<ArchiveFile> RemoteArchive::open(const QByteArray &lineName) const {
    const QString name = fromLineText(lineName);
    if (!isServableName(name)) return nullptr;
    const int folder =
        ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return nullptr;
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from waiting on a named
    // pipe that has no writer.
    const int file = ::openat(folder, QFile::encodeName(name).constData(),
                              O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    ::close(folder);
    if (file < 0) return nullptr;
    struct stat info {};
    // The test is on the opened descriptor, so it holds for the very file that is read even if the
    // name changes hands meanwhile. An empty file is refused.
    if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 1) {
        ::close(file);
        return nullptr;
    }
    return std::make_unique<ArchiveFile>(file, qint64(info.st_size));
}

} // namespace remotelink
