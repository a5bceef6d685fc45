#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace testing_support {

TempFolder::TempFolder() {
    EXPECT_TRUE(dir_.isValid());
}

QString buildDir() { return QStringLiteral(MORVANEL_BUILD_DIR); }
QString sourceDir() { return QStringLiteral(MORVANEL_SOURCE_DIR); }
QString programPath(const QString &program) {
    return buildDir() + QStringLiteral("/bin/") + program;
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void isolateSettings() {
    static QTemporaryDir folder;
    qputenv("MORVANEL_CONFIG_HOME", folder.path().toUtf8());
}

} // namespace testing_support
