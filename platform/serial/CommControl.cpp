#include "platform/serial/CommControl.h"

#include "platform/settings/SettingsStore.h"

#include <QCoreApplication>
#include <QMap>
#include <QSerialPort>
#include <QStringList>
#include <QThread>
#include <limits>
#include <optional>

namespace serial {

namespace {

constexpr int DtrHangUpMs = 1000;
constexpr qint64 DrainLimitMs = 2000;

struct LineSettings {
    qint32 rate;
    QSerialPort::Parity parity;
    QSerialPort::DataBits dataBits;
    QSerialPort::StopBits stopBits;
};

std::optional<LineSettings> parseSettings(const QString &text) {
    const QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() != 4) return std::nullopt;
    bool ok = false;
    const int rate = fields[0].trimmed().toInt(&ok);
    if (!ok || rate <= 0) return std::nullopt;
    static const QMap<QString, QSerialPort::Parity> parities{
        {QStringLiteral("n"), QSerialPort::NoParity},
        {QStringLiteral("o"), QSerialPort::OddParity},
        {QStringLiteral("e"), QSerialPort::EvenParity},
        {QStringLiteral("m"), QSerialPort::MarkParity},
        {QStringLiteral("s"), QSerialPort::SpaceParity}};
    const QString parity = fields[1].trimmed().toLower();
    if (!parities.contains(parity)) return std::nullopt;
    const int dataBits = fields[2].trimmed().toInt(&ok);
    if (!ok || dataBits < 5 || dataBits > 8) return std::nullopt;
    const QString stop = fields[3].trimmed();
    QSerialPort::StopBits stopBits;
    if (stop == QLatin1String("1"))
        stopBits = QSerialPort::OneStop;
    else if (stop == QLatin1String("1.5"))
        stopBits = QSerialPort::OneAndHalfStop;
    else if (stop == QLatin1String("2"))
        stopBits = QSerialPort::TwoStop;
    else
        return std::nullopt;
    return LineSettings{rate, parities.value(parity), QSerialPort::DataBits(dataBits), stopBits};
}

} // namespace

QString devicePathOf(int commPort) {
    const QString name = QStringLiteral("COM%1").arg(commPort);
    const QString forced = qEnvironmentVariable(("MORVANEL_SERIAL_" + name).toLatin1().constData());
    if (!forced.isEmpty()) return forced;
    const QString stored =
        settings::getSetting(QStringLiteral("MORVANEL"), QStringLiteral("Serial"), name);
    if (!stored.isEmpty()) return stored;
    return QStringLiteral("/dev/ttyS%1").arg(commPort - 1);
}

CommControl::CommControl(QObject *parent)
    : QObject(parent)
    , port_(std::make_unique<QSerialPort>()) {
    connect(port_.get(), &QSerialPort::readyRead, this, &CommControl::readArrived);
    connect(port_.get(), &QSerialPort::bytesWritten, this, &CommControl::bytesSent);
    connect(port_.get(), &QSerialPort::errorOccurred, this, &CommControl::portFailed);
}

CommControl::~CommControl() {
    if (port_->isOpen()) port_->close();
}

bool CommControl::setCommPort(int commPort) {
    if (commPort < 1 || commPort > 255 || PortOpen()) return false;
    commPort_ = commPort;
    return true;
}

bool CommControl::setSettings(const QString &settings) {
    const auto line = parseSettings(settings);
    if (!line) return false;
    if (PortOpen()) {
        const bool applied = port_->setBaudRate(line->rate) && port_->setParity(line->parity) &&
                             port_->setDataBits(line->dataBits) &&
                             port_->setStopBits(line->stopBits);
        if (!applied) return false;
    }
    settings_ = settings;
    return true;
}

bool CommControl::PortOpen() const {
    return port_->isOpen();
}

void CommControl::holdDtrLow() {
    if (!dtrLowSince_.isValid()) return;
    while (dtrLowSince_.elapsed() < DtrHangUpMs)
        QThread::msleep(20);
    dtrLowSince_.invalidate();
}

bool CommControl::setPortOpen(bool open) {
    if (open == PortOpen()) return true;
    if (!open) {
        // What Output accepted goes out before the line drops ("BYE" before a hang-up).
        QElapsedTimer draining;
        draining.start();
        // The time left is taken once: read twice, it could cross the limit in between and
        // come out as -1, which waits for ever.
        while (port_->bytesToWrite() > 0) {
            const qint64 leftMs = DrainLimitMs - draining.elapsed();
            if (leftMs <= 0 || !port_->waitForBytesWritten(int(leftMs))) break;
        }
        // A pseudo-terminal has no DTR line: the call fails and the close alone hangs up.
        if (port_->setDataTerminalReady(false)) dtrLowSince_.start();
        port_->close();
        return true;
    }
    holdDtrLow();
    const auto line = parseSettings(settings_);
    port_->setPortName(devicePathOf(commPort_));
    if (!port_->open(QIODevice::ReadWrite)) {
        lastError_ = port_->errorString();
        return false;
    }
    port_->setBaudRate(line->rate);
    port_->setParity(line->parity);
    port_->setDataBits(line->dataBits);
    port_->setStopBits(line->stopBits);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    port_->setDataTerminalReady(true);
    received_.clear();
    resultLine_.clear();
    commandState_ = true;
    lastError_.clear();
    portLost_ = false;
    return true;
}

void CommControl::Output(const QByteArray &bytes) {
    if (!PortOpen() || bytes.isEmpty()) return;
    port_->write(bytes);
}

QByteArray CommControl::Input() {
    readArrived();
    const qsizetype count =
        InputLen <= 0 ? received_.size() : std::min<qsizetype>(InputLen, received_.size());
    const QByteArray taken = received_.left(count);
    received_.remove(0, count);
    return taken;
}

QByteArray CommControl::peekInput() {
    readArrived();
    return received_;
}

std::int16_t CommControl::InBufferCount() {
    readArrived();
    return static_cast<std::int16_t>(
        std::min<qsizetype>(received_.size(), std::numeric_limits<std::int16_t>::max()));
}

void CommControl::readArrived() {
    if (!port_->isOpen()) return;
    takeIn(port_->readAll());
}

void CommControl::takeIn(const QByteArray &bytes) {
    if (bytes.isEmpty()) return;
    received_ += bytes;
    raise(comEvReceive);
    if (commandState_) watchForRings(bytes);
}

void CommControl::watchForRings(const QByteArray &bytes) {
    for (const char byte : bytes) {
        if (byte != '\r' && byte != '\n') {
            resultLine_ += byte;
            continue;
        }
        const QByteArray line = resultLine_.trimmed().toUpper();
        resultLine_.clear();
        if (line.startsWith("CONNECT")) {
            commandState_ = false; // from here on the bytes are the call's
            return;
        }
        if (line == "RING") raise(comEvRing);
    }
}

// A device that went away, or that fails to read or write, is reported again on every turn of
// the event loop for as long as it stays open: the port is closed at once, and whoever waits
// on the line sees a closed port.
void CommControl::portFailed(QSerialPort::SerialPortError error) {
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError &&
        error != QSerialPort::WriteError)
        return;
    if (!port_->isOpen()) return;
    lastError_ = port_->errorString();
    portLost_ = true;
    port_->close();
    Q_EMIT PortLost();
}

void CommControl::bytesSent() {
    if (port_->bytesToWrite() == 0) raise(comEvSend);
}

// A handler that lets events run may see another event raised meanwhile; once that one is
// over, CommEvent reads again as the event the handlers are being told of, for this handler and
// every one after it.
void CommControl::raise(int event) {
    const int reporting = commEvent_;
    const bool nested = raising_ > 0;
    commEvent_ = event;
    ++raising_;
    Q_EMIT OnComm();
    --raising_;
    if (nested) commEvent_ = reporting;
}

} // namespace serial
