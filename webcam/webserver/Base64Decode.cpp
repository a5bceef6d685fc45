#include "webcam/webserver/Base64Decode.h"

namespace webserver {

namespace {

int base64Value(QChar c) {
    const char16_t code = c.unicode();
    if (code >= 'A' && code <= 'Z') return code - 'A';
    if (code >= 'a' && code <= 'z') return code - 'a' + 26;
    if (code >= '0' && code <= '9') return code - '0' + 52;
    if (code == '+') return 62;
    if (code == '/') return 63;
    return 0;
}

} // namespace

QString Base64Decode(const QString &text) {
    QString decoded;
    decoded.reserve(text.size() * 3 / 4 + 3);
    for (qsizetype start = 0; start < text.size(); start += 4) {
        const qsizetype present = std::min<qsizetype>(4, text.size() - start);
        int values[4] = {0, 0, 0, 0};
        for (qsizetype i = 0; i < present; ++i)
            values[i] = base64Value(text[start + i]);
        const int bytes[3] = {
            values[0] * 4 + values[1] / 16,
            (values[1] * 16) % 256 + values[2] / 4,
            (values[2] * 64) % 256 + values[3],
        };
        int count = present == 4 ? 3 : static_cast<int>(present) - 1;
        if (present >= 3 && text[start + 2] == QLatin1Char('='))
            count = 1;
        else if (present == 4 && text[start + 3] == QLatin1Char('='))
            count = 2;
        for (int i = 0; i < count; ++i)
            decoded += QChar(bytes[i]);
    }
    return decoded;
}

} // namespace webserver
