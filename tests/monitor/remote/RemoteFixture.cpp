/*
 * Sets up one monitor's side of a call for the link window tests and guards them against boxes
 * that would block. A Monitor writes its settings when it is built, and load() then hands the
 * window a host with a fixed revision, plain images and a clock the test can move. Settings meant
 * for loading must therefore be set before load(), and remote() is usable only after it.
 */
#include "tests/monitor/remote/RemoteFixture.h"

#include "common/programsettings/ProgramSettings.h"
#include "monitor/MonitorSettings.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace remotetest {

UnansweredBoxes::UnansweredBoxes() {
    QObject::connect(&watch_, &QTimer::timeout, [] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!box) return;
        const auto *message = qobject_cast<QMessageBox *>(box);
        ADD_FAILURE() << "a box nobody answers: "
                      << (message ? message->text() : box->windowTitle()).toStdString();
        box->reject();
    });
    // The timer also fires while a modal box runs its own event loop, which is how the box can be
    // found and closed.
    watch_.start(200);
}

DeviceLink::DeviceLink(int comIndex)
    : path_(folder_.file(QStringLiteral("modem")))
    , variable_(QStringLiteral("MORVANEL_SERIAL_COM%1").arg(comIndex + 1).toLatin1()) {
    // The variable names the link's path for good, with comIndex 0 giving COM1; afterwards only
    // the link changes.
    qputenv(variable_.constData(), path_.toUtf8());
}

DeviceLink::~DeviceLink() {
    qunsetenv(variable_.constData());
}

void DeviceLink::pointAt(const QString &port) {
    // QFile::link does not replace an existing name, so the old link has to go first.
    remove();
    QFile::link(port, path_);
}

void DeviceLink::remove() {
    QFile::remove(path_);
}

Monitor::Monitor(const QString &application, int comIndex)
    : application_(application) {
    set("MODEM", "COM", QString::number(comIndex));
    set("MODEM", "RINGS", " 1");
}

Monitor::~Monitor() {
    if (remote_) remote_->Form_Unload();
}

void Monitor::set(const QString &section, const QString &key, const QString &value) {
    programsettings::WriteSetting(application_, section, key, value);
}

void Monitor::load() {
    monitor::RemoteHost host;
    host.application = application_;
    host.title = &monitor::ProgramTitle;
    host.revision = [] { return 148; };
    host.testCard = [] {
        QImage card(32, 24, QImage::Format_RGB32);
        card.fill(Qt::blue);
        return card;
    };
    const QString folder = archive.path();
    host.archiveFolder = [folder] { return folder; };
    host.captureAndSaveImage = [this, folder] {
        QImage snap(16, 16, QImage::Format_RGB32);
        snap.fill(Qt::green);
        // Counts before naming: the first file is snap0001.jpg.
        snap.save(QStringLiteral("%1/snap%2.jpg").arg(folder).arg(++snapshots, 4, 10, QChar('0')));
    };
    // The host shares ownership of the offset, so its clock still works in a window that outlives
    // this monitor.
    auto offset = clockOffsetMs;
    host.steadyNow = [offset] {
        return remotelink::SteadyClock::now() + std::chrono::milliseconds(offset->load());
    };
    remote_ = std::make_unique<monitor::Remote>(std::move(host));
    remote_->Form_Load();
}

monitor::Remote *Monitor::deletedOnClose() {
    // The window now deletes itself on closing; remote(), status() and list() must not be used
    // after this.
    monitor::Remote *remote = remote_.release();
    remote->setAttribute(Qt::WA_DeleteOnClose);
    return remote;
}

QStringList Monitor::list() const {
    QStringList names;
    for (int i = 0; i < remote_->ImageIndex->ListCount(); ++i)
        names << remote_->ImageIndex->List(i);
    return names;
}

} // namespace remotetest
