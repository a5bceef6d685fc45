// Each program started without a display it can open: one line that says what it needs and
// names DISPLAY, status 1, and nothing of Qt's advice to reinstall.
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// A display number no X server of this machine answers on.
QString unservedDisplay() {
    int number = 4000;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) ||
           QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
        ++number;
    return QStringLiteral(":%1").arg(number);
}

TEST(Programs, WithoutADisplaySayWhatTheyNeedInOneLineAndEndWithStatus1) {
    struct Row {
        QString display; // empty: DISPLAY is not set
        QString named;
    };
    const QString unserved = unservedDisplay();
    const Row rows[] = {
        {QString(), QStringLiteral("(DISPLAY is not set)")},
        {unserved, QStringLiteral("(DISPLAY is \"%1\")").arg(unserved)},
    };
    for (const char *program : {"rivo2", "tovin", "lunet", "Pemrick"}) {
        for (const Row &row : rows) {
            SCOPED_TRACE(QStringLiteral("%1 with %2").arg(program, row.named).toStdString());
            testing_support::TempFolder folder;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                environment.remove(QString::fromLatin1(name));
            if (!row.display.isEmpty()) environment.insert(QStringLiteral("DISPLAY"), row.display);
            environment.insert(QStringLiteral("MORVANEL_CONFIG_HOME"), folder.path());
            QProcess process;
            process.setProcessEnvironment(environment);
            process.setWorkingDirectory(folder.path());
            process.start(testing_support::programPath(QString::fromLatin1(program)));
            ASSERT_TRUE(process.waitForFinished(60000));
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), 1);
            EXPECT_EQ(process.readAllStandardOutput(), QByteArray());
            EXPECT_EQ(QString::fromLocal8Bit(process.readAllStandardError()),
                      QStringLiteral("%1 needs an X11 or Wayland display and could not open one "
                                     "%2.\n")
                          .arg(QString::fromLatin1(program), row.named));
        }
    }
}

} // namespace
