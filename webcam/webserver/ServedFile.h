// A regular file below the web root, opened once: the access decisions read the real path of
// what was opened, and the answer is read from the same descriptor, piece by piece, so a link
// swapped in meanwhile changes nothing and no file is ever held in memory whole.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace webserver {

class ServedFile {
public:
    // The file relativeName names below realRoot, when it is a regular file whose real path
    // (every link followed) lies below realRoot; null for anything else. realRoot is a real
    // path without a trailing "/"; relativeName holds no ".." segment.
    static std::unique_ptr<ServedFile> open(const QString &realRoot, const QString &relativeName);
    ~ServedFile();
    ServedFile(const ServedFile &) = delete;
    ServedFile &operator=(const ServedFile &) = delete;

    // The size when it was opened.
    qint64 size() const { return size_; }
    // Its real path below the root, without a leading "/".
    const QString &pathBelowRoot() const { return pathBelowRoot_; }
    // Appends up to maxBytes of what follows to piece; false when the read failed (failure()).
    // Nothing is appended at the end of the file.
    bool readInto(QByteArray &piece, qsizetype maxBytes);
    const QString &failure() const { return failure_; }

private:
    ServedFile(int descriptor, qint64 size, QString pathBelowRoot);

    int descriptor_ = -1;
    qint64 size_ = 0;
    QString pathBelowRoot_;
    QString failure_;
};

} // namespace webserver
