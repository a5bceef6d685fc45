// The serial-port control of the modem link: a port numbered as COM ports are, line settings
// as "57600,n,8,1" text, bytes out, a receive buffer read a set number of bytes at a time, and
// OnComm events for data sent, data received and a ring. COMn is /dev/ttyS<n-1> unless the
// setting "MORVANEL"/"Serial"/"COM<n>" or the environment variable MORVANEL_SERIAL_COM<n>
// names another device (a USB modem, or a pseudo-terminal in tests).
//
// A ring is the modem's "RING" result line while the port is in command state: opened and no
// "CONNECT" seen since, so the bytes of a file in a call never ring. Closing the port lowers
// DTR, and a port that could lower it keeps it low about a second before it opens again, so
// the modem sees the hang-up. A port whose device goes away or fails to read or write is
// closed at once, so its waits end rather than spin, and says so with PortLost.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <cstdint>
#include <memory>

namespace serial {

enum CommEvents : int { comEvSend = 1, comEvReceive = 2, comEvRing = 6 };

// The device a COM port number stands for.
QString devicePathOf(int commPort);

class CommControl : public QObject {
    Q_OBJECT
public:
    explicit CommControl(QObject *parent = nullptr);
    ~CommControl() override;

    int CommPort() const { return commPort_; }
    // False, and the number kept, outside 1 to 255 or while the port is open.
    bool setCommPort(int commPort);

    QString Settings() const { return settings_; }
    // False, and the previous settings kept, for a text that is no valid line setting.
    bool setSettings(const QString &settings);

    bool PortOpen() const;
    // False when the port cannot be opened (it stays closed) or closed.
    bool setPortOpen(bool open);

    // Nothing is sent while the port is closed.
    void Output(const QByteArray &bytes);

    // Up to InputLen bytes (all of them for 0) taken from the receive buffer. Both calls
    // first take in what the port holds already, so a wait loop inside an OnComm handler
    // (answering a ring) sees its bytes even though the port announces none while a handler
    // of its own runs.
    QByteArray Input();
    // What the coming reads will take, left where it is.
    QByteArray peekInput();
    int InputLen = 0;
    std::int16_t InBufferCount();
    void clearInBuffer() { received_.clear(); }

    // The event the OnComm handlers are being told of.
    int CommEvent() const { return commEvent_; }

    // True from a failure that closed the port (its device gone, an I/O error) until the
    // port opens again.
    bool portLost() const { return portLost_; }

    // Why the last open failed, or why the port was closed under its user, for the programs
    // that say so.
    QString lastError() const { return lastError_; }

Q_SIGNALS:
    void OnComm();
    // The port was closed under its user: its device went away or failed (portLost).
    void PortLost();

private:
    void readArrived();
    void takeIn(const QByteArray &bytes);
    void bytesSent();
    void portFailed(QSerialPort::SerialPortError error);
    void watchForRings(const QByteArray &bytes);
    void raise(int event);
    void holdDtrLow();

    std::unique_ptr<QSerialPort> port_;
    int commPort_ = 1;
    QString settings_ = QStringLiteral("9600,n,8,1");
    QByteArray received_;
    QByteArray resultLine_;
    bool commandState_ = false;
    int commEvent_ = 0;
    int raising_ = 0;
    QString lastError_;
    bool portLost_ = false;
    QElapsedTimer dtrLowSince_;
};

} // namespace serial
