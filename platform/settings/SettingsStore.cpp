/*
 * Keeps each application's settings in one text file, parsed whole into a list of sections and
 * written back whole. A read goes through readStore to findSection and findEntry. A save or delete
 * does the same under a StoreLock, changes the list in memory and hands it to writeStore, which
 * fills a copy beside the file and renames it into place. Nothing parsed outlives the call, so
 * each call sees the file as it is then.
 */
#include "platform/settings/SettingsStore.h"

#include "platform/basic/RuntimeError.h"
#include "platform/settings/StoreLock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextStream>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace settings {
namespace {

struct Entry {
    QString key;
    QString value;
};

// Entries keep the file's order and hold unescaped text. Lookups take the first match, so a
// duplicate further down is not seen.
struct Section {
    QString name;
    std::vector<Entry> entries;
};

using Store = std::vector<Section>;

bool sameName(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool needsEscape(QChar c) {
    return c == QLatin1Char('\\') || c == QLatin1Char('=') || c == QLatin1Char('[') ||
           c == QLatin1Char(']') || c.unicode() < 0x20;
}

// Escapes what the line format itself uses, so that a value with a line break stays on one line
// and a key may contain "=": "a=b" becomes "a\x3db", and a line feed becomes "\x0a".
QString escaped(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (needsEscape(c))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString unescaped(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape needs all four characters, so one cut short at the end stays as plain text. In
        // "a\x3db" i is 1, the digits "3d" give "=", and i moves by 3 here and by 1 in the loop,
        // on to "b".
        if (text[i] == QLatin1Char('\\') && i + 3 < text.size() &&
            text[i + 1] == QLatin1Char('x')) {
            bool ok = false;
            const ushort code = text.mid(i + 2, 2).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

QString storeFile(const QString &application) {
    // Lower case makes application names match without regard to case, and "_" for "/" keeps the
    // file directly in this folder: "Tools/Edit" gives "tools_edit.ini".
    return QDir(storeFolder())
        .filePath(escaped(application.toLower()).replace(QLatin1Char('/'), QLatin1Char('_')) +
                  QStringLiteral(".ini"));
}

Store readStore(const QString &application) {
    Store store;
    QFile file(storeFile(application));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return store;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            store.push_back({unescaped(line.mid(1, line.size() - 2)), {}});
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Lines without "=" and entries above the first heading are skipped, so the next save
        // drops them from the file.
        if (equals < 0 || store.empty()) continue;
        store.back().entries.push_back(
            {unescaped(line.left(equals)), unescaped(line.mid(equals + 1))});
    }
    return store;
}

// Every save writes the whole file under a name of the store's own beside it ("." and the
// store's name, six random letters or digits, ".morvanel-save") and renames it over the store.
const QString WorkSuffix = QStringLiteral(".morvanel-save");
// Shared by createWorkFile and removeStaleCopies: if the two differed, leftover copies would no
// longer be recognised.
constexpr int WorkLetters = 6;

// A save killed between making its copy and renaming it leaves the copy behind. Only names
// the store makes are ever removed (a person's "velstro.ini.backup" never is), and only once
// untouched for a minute.
void removeStaleCopies(const QString &storeFilePath) {
    const QFileInfo store(storeFilePath);
    const QString prefix = QStringLiteral(".") + store.fileName() + QStringLiteral(".");
    const QRegularExpression copyName(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(prefix) + QStringLiteral("[A-Za-z0-9]{%1}").arg(WorkLetters) +
        QRegularExpression::escape(WorkSuffix)));
    const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addSecs(-60);
    // The wildcard also lets through names with more or fewer than six characters in the middle,
    // so the exact pattern decides below. Hidden is needed because the names start with a dot.
    const QFileInfoList candidates = store.dir().entryInfoList(
        {prefix + QStringLiteral("*") + WorkSuffix}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &copy : candidates)
        if (copyName.match(copy.fileName()).hasMatch() && copy.lastModified() < staleBefore)
            QFile::remove(copy.filePath());
}

// The file a save replaces: a name that is a link keeps its link, and the file it leads to
// is replaced.
QString replacedFile(const QString &storeFilePath) {
    QFileInfo named(storeFilePath);
    // rename() would replace the link itself, so links are followed first. The limit ends a ring
    // of links, and the store's own path is then used.
    for (int depth = 0; depth < 40 && named.isSymLink(); ++depth)
        named.setFile(named.symLinkTarget());
    return named.isSymLink() ? storeFilePath : named.filePath();
}

[[noreturn]] void refuse(const QString &file, int error) {
    throw basic::RuntimeError(basic::ErrPermissionDenied,
                              QStringLiteral("Cannot write ") + file + QStringLiteral(": ") +
                                  QString::fromLocal8Bit(std::strerror(error)));
}

// A new, empty copy beside the store file, mode as a new file gets it.
int createWorkFile(const QString &target, QByteArray &workName) {
    const QFileInfo info(target);
    const QString prefix =
        info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".");
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString random;
        for (int i = 0; i < WorkLetters; ++i)
            random += letters[QRandomGenerator::global()->bounded(letters.size())];
        workName = QFile::encodeName(prefix + random + WorkSuffix);
        // O_EXCL makes open fail on a taken name instead of reusing it, and only that failure
        // draws new letters. Other failures return at once, with errno set for the caller. The
        // umask trims 0666, so 022 gives 0644.
        const int descriptor =
            ::open(workName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST) return descriptor;
    }
    return -1;
}

bool writeAll(int descriptor, const QByteArray &bytes) {
    const char *next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write() may take only part of the bytes: of 10000 it may accept 4096, leaving 5904 for
        // the next round.
        const ssize_t written = ::write(descriptor, next, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        next += written;
        left -= written;
    }
    return true;
}

QByteArray storeText(const Store &store) {
    QString text;
    for (const Section &section : store) {
        text += QLatin1Char('[') + escaped(section.name) + QStringLiteral("]\n");
        for (const Entry &entry : section.entries)
            text +=
                escaped(entry.key) + QLatin1Char('=') + escaped(entry.value) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

// Written whole and on the disk before it takes the store's name, so a crash leaves the old
// store or the new one. The caller holds the store lock.
void writeStore(const QString &application, const Store &store) {
    const QString target = replacedFile(storeFile(application));
    removeStaleCopies(target);
    QByteArray work;
    const int descriptor = createWorkFile(target, work);
    if (descriptor < 0) refuse(target, errno);
    struct stat existing {};
    const bool keepsMode = ::stat(QFile::encodeName(target).constData(), &existing) == 0;
    // fsync comes before the rename below, or the store's name could lead to contents not yet on
    // the disk. The mask drops the file type bits, so 0100600 gives 0600. A first save finds no
    // mode to copy.
    const bool written = writeAll(descriptor, storeText(store)) &&
                         (!keepsMode || ::fchmod(descriptor, existing.st_mode & 07777) == 0) &&
                         ::fsync(descriptor) == 0;
    // close() can overwrite errno, so the reason for a failed write is kept first.
    const int writeError = errno;
    const bool closed = ::close(descriptor) == 0;
    if (written && closed && ::rename(work.constData(), QFile::encodeName(target).constData()) == 0)
        return;
    const int error = written ? errno : writeError;
    ::unlink(work.constData());
    refuse(target, error);
}

// The pointer leads into the vector and is good only until a section is added or removed.
Section *findSection(Store &store, const QString &name) {
    for (Section &section : store)
        if (sameName(section.name, name)) return &section;
    return nullptr;
}

Entry *findEntry(Section &section, const QString &key) {
    for (Entry &entry : section.entries)
        if (sameName(entry.key, key)) return &entry;
    return nullptr;
}

} // namespace

QString storeFolder() {
    const QString overridden = qEnvironmentVariable("MORVANEL_CONFIG_HOME");
    if (!overridden.isEmpty()) return overridden;
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/morvanel");
}

QString getSetting(const QString &application, const QString &section, const QString &key,
                   const QString &defaultValue) {
    Store store = readStore(application);
    Section *found = findSection(store, section);
    if (!found) return defaultValue;
    const Entry *entry = findEntry(*found, key);
    // An entry stored with an empty value returns that, not the default.
    return entry ? entry->value : defaultValue;
}

void saveSetting(const QString &application, const QString &section, const QString &key,
                 const QString &value) {
    // Taken before the read and held until return: a store read earlier could miss another
    // program's save and then overwrite it.
    const StoreLock lock;
    Store store = readStore(application);
    Section *found = findSection(store, section);
    if (!found) {
        store.push_back({section, {}});
        found = &store.back();
    }
    if (Entry *entry = findEntry(*found, key))
        entry->value = value;
    else
        found->entries.push_back({key, value});
    writeStore(application, store);
}

void deleteSetting(const QString &application, const QString &section, const QString &key) {
    const StoreLock lock;
    Store store = readStore(application);
    Section *found = findSection(store, section);
    if (!found) return;
    // Removes every match in the section, as a second entry with the same key would otherwise come
    // to light. A section left empty keeps its heading.
    std::erase_if(found->entries, [&](const Entry &entry) { return sameName(entry.key, key); });
    writeStore(application, store);
}

} // namespace settings
