// Translation of user-visible texts: the English text is looked up in the catalog of the
// user's language, a file "<language>.txt" under $XDG_DATA_HOME/morvanel/translations whose
// lines read "English text<TAB>translated text". The language is the first of $LANGUAGE,
// else the system locale ("de_DE", then "de"). A text the catalog lacks is shown as it is.
#pragma once

#include <QHash>
#include <QString>
#include <cstdint>

namespace translate {

class TextTranslator {
public:
    // Reads the catalog of language ("" = the user's language); a missing catalog translates
    // nothing.
    explicit TextTranslator(const QString &language = {});

    // Never empty for a non-empty text: an entry without a translation gives the text back.
    // The flag selects nothing yet; callers pass 0.
    QString translate(const QString &text, std::int16_t flag) const;

    QString language() const { return language_; }

    static QString catalogFolder();
    static QString userLanguage();

private:
    QString language_;
    QHash<QString, QString> catalog_;
};

} // namespace translate
