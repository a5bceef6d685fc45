#include "tests/monitor/remote/RemoteFixture.h"

#include "common/programsettings/ProgramSettings.h"
#include "monitor/MonitorSettings.h"

#include <QImage>

namespace remotetest {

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
        snap.save(QStringLiteral("%1/snap%2.jpg").arg(folder).arg(++snapshots, 4, 10, QChar('0')));
    };
    auto offset = clockOffsetMs;
    host.steadyNow = [offset] {
        return remotelink::SteadyClock::now() + std::chrono::milliseconds(offset->load());
    };
    remote_ = std::make_unique<monitor::Remote>(std::move(host));
    remote_->Form_Load();
}

monitor::Remote *Monitor::deletedOnClose() {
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
