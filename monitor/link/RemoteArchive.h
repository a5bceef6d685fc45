// The answering side's image archive as the far side may see it: the "*.jpg" and "*.bmp"
// files directly in the archive folder, and one of them opened for a transfer. A name from
// the line is served only when it is such a file's plain name: no folder part, no link
// followed, no control character, a regular file of at least one byte.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace remotelink {

class ArchiveFile {
public:
    ArchiveFile(int descriptor, qint64 size);
    ~ArchiveFile();
    ArchiveFile(const ArchiveFile &) = delete;
    ArchiveFile &operator=(const ArchiveFile &) = delete;

    qint64 size() const { return size_; }
    qint64 blocks() const;
    // Block number (from 1) as it goes on the line: 1024 bytes, past the file's end zeros.
    QByteArray block(qint64 number) const;

private:
    int descriptor_;
    qint64 size_;
};

class RemoteArchive {
public:
    explicit RemoteArchive(const QString &folder);

    // Line-text names of the archive's images, sorted without regard to case.
    QList<QByteArray> listing() const;
    std::unique_ptr<ArchiveFile> open(const QByteArray &lineName) const;

    // A name the line may ask for: plain, an image's extension, printable.
    static bool isServableName(const QString &name);

private:
    QString folder_;
};

} // namespace remotelink
