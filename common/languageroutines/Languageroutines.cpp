/*
 * Forwards to the platform's helpers; translations go through one translator, built on the first
 * call and kept for the process.
 */
#include "common/languageroutines/Languageroutines.h"

#include "platform/shell/Folders.h"
#include "platform/translate/TextTranslator.h"

namespace languageroutines {

QString TranslateText(const QString &text, std::int16_t flag) {
    static const translate::TextTranslator translator;
    return translator.translate(text, flag);
}

QString TempFolder() {
    return shell::withTrailingSlash(shell::tempFolder());
}

} // namespace languageroutines
