/*
 * Loads one tab-separated catalog into a hash when a translator is constructed; translate answers
 * from that hash alone, so a catalog file changed later is seen only by a new translator.
 */
#include "platform/translate/TextTranslator.h"

#include "platform/shell/Folders.h"

#include <QFile>
#include <QLocale>
#include <QStringConverter>
#include <QTextStream>

namespace translate {

namespace {

QHash<QString, QString> readCatalog(const QString &fileName) {
    QHash<QString, QString> catalog;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return catalog;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // Without a tab the index is -1, with a leading tab 0: both lines are skipped, so no entry
        // has an empty key.
        if (tab <= 0) continue;
        const QString translation = line.mid(tab + 1);
        // An untranslated entry stays out, so translate falls back to the English text; of
        // repeated keys the later line wins.
        if (!translation.isEmpty()) catalog.insert(line.left(tab), translation);
    }
    return catalog;
}

} // namespace

TextTranslator::TextTranslator(const QString &language)
    : language_(language.isEmpty() ? userLanguage() : language) {
    const QString folder = catalogFolder() + QLatin1Char('/');
    catalog_ = readCatalog(folder + language_ + QStringLiteral(".txt"));
    const qsizetype underscore = language_.indexOf(QLatin1Char('_'));
    // For "de_DE" the underscore is at 2, so a missing or empty de_DE.txt leads to de.txt, while
    // language_ stays "de_DE".
    if (catalog_.isEmpty() && underscore > 0)
        catalog_ = readCatalog(folder + language_.left(underscore) + QStringLiteral(".txt"));
}

QString TextTranslator::translate(const QString &text, std::int16_t) const {
    return catalog_.value(text, text);
}

QString TextTranslator::catalogFolder() {
    return shell::windowsFolder() + QStringLiteral("/translations");
}

QString TextTranslator::userLanguage() {
    const QString listed = qEnvironmentVariable("LANGUAGE").section(QLatin1Char(':'), 0, 0);
    if (!listed.isEmpty()) return listed;
    return QLocale::system().name();
}

} // namespace translate
