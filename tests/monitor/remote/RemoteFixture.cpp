#include "tests/monitor/remote/RemoteFixture.h"

#include "common/programsettings/ProgramSettings.h"

#include <QImage>

namespace remotetest {

Modems::Modems(QStringList options) {
    process_.setProgram(testing_support::programPath("modempair"));
    process_.setArguments(options << "5550101"
                                  << "555-0102");
    process_.start();
    while (process_.waitForReadyRead(5000) || process_.canReadLine()) {
        while (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            if (line == "READY") return;
            paths_ << line.section(' ', 1);
            qputenv(QStringLiteral("MORVANEL_SERIAL_COM%1").arg(paths_.size()).toLatin1(),
                    paths_.back().toUtf8());
        }
    }
}

Modems::~Modems() {
    process_.terminate();
    process_.waitForFinished(3000);
    qunsetenv("MORVANEL_SERIAL_COM1");
    qunsetenv("MORVANEL_SERIAL_COM2");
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
    host.title = [] { return QStringLiteral("Morvanel Nidora"); };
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

// Bytes a line reader could mistake for its own: every byte value, line ends, the prompts and
// the modem's words, then random bytes.
QByteArray awkwardBytes(qsizetype size) {
    QByteArray pattern;
    for (int i = 0; i < 256; ++i)
        pattern += char(i);
    pattern += "\r\nCOMMAND>\rRING\r\nSENDBLOCK\nNO CARRIER\r\nPASSWORD>\r\n-END OF DIR-\r";
    QByteArray bytes = pattern + testing_support::randomBytes(size);
    bytes.truncate(size);
    return bytes;
}

} // namespace remotetest
