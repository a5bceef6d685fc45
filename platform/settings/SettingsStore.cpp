#include "platform/settings/SettingsStore.h"

#include "platform/basic/RuntimeError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>
#include <vector>

namespace settings {
namespace {

struct Entry {
    QString key;
    QString value;
};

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
        if (equals < 0 || store.empty()) continue;
        store.back().entries.push_back(
            {unescaped(line.left(equals)), unescaped(line.mid(equals + 1))});
    }
    return store;
}

// A save killed between naming its new copy and renaming it over the store leaves that copy
// (the store's name and six random letters) behind. One untouched for a minute belongs to no
// save still running, so the next write clears it.
void removeStaleCopies(const QString &storeFilePath) {
    const QFileInfo store(storeFilePath);
    const QRegularExpression copyName(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(store.fileName()) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QFileInfoList candidates =
        store.dir().entryInfoList({store.fileName() + QStringLiteral(".*")}, QDir::Files);
    for (const QFileInfo &copy : candidates)
        if (copyName.match(copy.fileName()).hasMatch() && copy.lastModified() < staleBefore)
            QFile::remove(copy.filePath());
}

void writeStore(const QString &application, const Store &store) {
    if (!QDir().mkpath(storeFolder()))
        throw basic::RuntimeError(basic::ErrPathNotFound,
                                  QStringLiteral("Cannot create ") + storeFolder());
    removeStaleCopies(storeFile(application));
    QSaveFile file(storeFile(application));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw basic::RuntimeError(basic::ErrPermissionDenied, file.errorString());
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    for (const Section &section : store) {
        out << '[' << escaped(section.name) << "]\n";
        for (const Entry &entry : section.entries)
            out << escaped(entry.key) << '=' << escaped(entry.value) << '\n';
    }
    out.flush();
    if (!file.commit()) throw basic::RuntimeError(basic::ErrPermissionDenied, file.errorString());
}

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
    return entry ? entry->value : defaultValue;
}

void saveSetting(const QString &application, const QString &section, const QString &key,
                 const QString &value) {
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
    Store store = readStore(application);
    Section *found = findSection(store, section);
    if (!found) return;
    std::erase_if(found->entries, [&](const Entry &entry) { return sameName(entry.key, key); });
    writeStore(application, store);
}

} // namespace settings
