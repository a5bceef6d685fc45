// The "; Created" line of a capture parameter file is the one line that changes from save to
// save; tests that compare files with the golden ones mask it first.
#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

inline QByteArray maskCreatedLine(const QByteArray &bytes) {
    static const QRegularExpression created(
        QStringLiteral("^; Created [0-9]{2}-[0-9]{2}-[0-9]{4}  [0-9]{2}:[0-9]{2}:[0-9]{2}\r$"),
        QRegularExpression::MultilineOption);
    return QString::fromLatin1(bytes)
        .replace(created, QStringLiteral("; Created MM-DD-YYYY  HH:MM:SS\r"))
        .toLatin1();
}
