#include "webcam/webserver/CanonicalPath.h"

#include <QStringList>

namespace webserver {

QString canonicalRequestPath(const QString &path) {
    QString slashed = path;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool endsAsFolder = slashed.endsWith(QLatin1Char('/')) ||
                              slashed.endsWith(QStringLiteral("/.")) ||
                              slashed.endsWith(QStringLiteral("/..")) ||
                              slashed == QStringLiteral(".") || slashed == QStringLiteral("..");
    QStringList kept;
    for (const QString &segment : slashed.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QStringLiteral(".")) continue;
        if (segment == QStringLiteral("..")) {
            if (!kept.isEmpty()) kept.removeLast();
            continue;
        }
        kept.append(segment);
    }
    QString canonical = kept.join(QLatin1Char('/'));
    if (endsAsFolder && !canonical.isEmpty()) canonical += QLatin1Char('/');
    return canonical;
}

} // namespace webserver
