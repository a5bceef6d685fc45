/*
 * Keeps the larger bodies of the test hosts and the helpers that keep tests apart. The hosts
 * record what they are asked, and the helpers name a new settings application or capture the
 * store's content for comparison.
 */
#include "TestHosts.h"

#include "common/programsettings/ProgramSettings.h"
#include "platform/settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QPainter>

namespace settingsdialog_tests {

void TestEngine::ConnectDriver(const QString &system, const QString &id) {
    calls << QStringLiteral("ConnectDriver %1 %2").arg(system, id);
    // A failed attempt also ends the earlier connection.
    connected = connectSucceeds ? system + id : QString();
}

void TestEngine::DisconnectDriver() {
    calls << QStringLiteral("DisconnectDriver");
    connected.clear();
}

void TestCaptureWindow::Init_Video(int driverIndex) {
    connectedDriver = driverIndex;
    programsettings::WriteSetting(application_, QStringLiteral("VFW"), QStringLiteral("INDEX"),
                                  programsettings::SignedNumberText(driverIndex));
}

QImage TestFrames::sampleFrame() {
    QImage picture(160, 120, QImage::Format_RGB32);
    // Masking makes the gradients jump: at x = 37 red is 259 & 0xFF = 3, after 252 at x = 36.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 13) & 0xFF, ((x ^ y) * 5) & 0xFF));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    painter.drawText(10, 60, QStringLiteral("Morvanel"));
    return picture;
}

QString freshApplication() {
    // Counts on for the whole process, so names don't repeat within one run.
    static int next = 0;
    return QStringLiteral("SettingsDialogTest%1").arg(++next);
}

QByteArray storeSnapshot() {
    QByteArray all;
    const QDir folder(settings::storeFolder());
    // Sorted by name, so two snapshots of the same files compare equal.
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly)) all += name.toUtf8() + '\n' + file.readAll();
    }
    return all;
}

} // namespace settingsdialog_tests
