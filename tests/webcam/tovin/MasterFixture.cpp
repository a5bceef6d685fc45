/*
 * Gives each test a temporary current folder with its base settings written before the window
 * exists, so a test can add its own before calling load(). The window reads the fixture's clock
 * through a callback, so a later setClock() takes effect without reinstalling anything.
 */
#include "tests/webcam/tovin/MasterFixture.h"

#include "tests/webcam/tovin/TovinFixture.h"

#include <QCoreApplication>
#include <QDir>

namespace tovin_tests {

void MasterTest::SetUp() {
    qputenv("MORVANEL_CAPTURE_DRIVERS", "testcard");
    previousFolder_ = QDir::currentPath();
    QDir::setCurrent(folder_.path());
    writeSetting(QStringLiteral("WWW"), QStringLiteral("Port"), QStringLiteral("0"));
    writeSetting(QStringLiteral("PREF"), QStringLiteral("AHANGUP"), QStringLiteral(" 0"));
    writeSetting(QStringLiteral("FT"), QStringLiteral("FIRSTTIME"), QStringLiteral("NO"));
    clock_ = QDateTime(QDate(2026, 12, 16), QTime(9, 5, 3));
}

void MasterTest::TearDown() {
    unload();
    QDir::setCurrent(previousFolder_);
}

void MasterTest::unload() {
    webcam::Master::unload();
    // Objects released with deleteLater() would otherwise wait for an event loop, so they are
    // destroyed here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

webcam::Master &MasterTest::load() {
    webcam::Master &master = webcam::Master::instance();
    master.setClock([this] { return clock_; });
    return master;
}

void MasterTest::setClock(const QDateTime &moment) {
    clock_ = moment;
}

} // namespace tovin_tests
