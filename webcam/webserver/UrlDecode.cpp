/*
 * Decodes in a single pass, so what an escape yields is not decoded again: "%2541" becomes "%41".
 */
#include "webcam/webserver/UrlDecode.h"

namespace webserver {

namespace {

int hexDigitValue(QChar c) {
    const char16_t code = c.unicode();
    if (code >= '0' && code <= '9') return code - '0';
    if (code >= 'a' && code <= 'f') return code - 'a' + 10;
    if (code >= 'A' && code <= 'F') return code - 'A' + 10;
    return -1;
}

// The leading hexadecimal number of the (at most two) characters after a "%".
int escapedCode(const QString &text, qsizetype percentAt) {
    int code = 0;
    for (qsizetype i = percentAt + 1; i <= percentAt + 2 && i < text.size(); ++i) {
        const int digit = hexDigitValue(text[i]);
        // A bad second digit leaves the first as the whole number: "%4G" gives code 4.
        if (digit < 0) break;
        code = code * 16 + digit;
    }
    return code;
}

} // namespace

QString UrlDecode(const QString &text) {
    QString decoded;
    decoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('+')) {
            decoded += QLatin1Char(' ');
        } else if (c == QLatin1Char('%')) {
            // Each escape gives one character of code 0 to 255, so "%C3%A9" becomes two
            // characters, not one.
            decoded += QChar(escapedCode(text, i));
            // With the loop's own step this passes three characters; at a cut-off "%4" it merely
            // ends the loop.
            i += 2;
        } else {
            decoded += c;
        }
    }
    return decoded;
}

} // namespace webserver
