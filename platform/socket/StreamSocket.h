// One connected TCP stream over its descriptor, watched by the GUI thread's event loop: reads
// what arrives as soon as it arrives, writes straight to the system and keeps only what the
// system would not take yet. The socket control's connections run on it; it is lean because
// the web server opens and closes thousands of these a second.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

namespace winsock {

class StreamSocket : public QObject {
    Q_OBJECT
public:
    // Takes the connected descriptor over; it is closed with the object.
    explicit StreamSocket(int descriptor, QObject *parent = nullptr);
    ~StreamSocket() override;

    // Sends what it can at once and queues the rest; false when the connection has failed.
    bool write(const QByteArray &data);
    QByteArray takeReceived();
    qint64 bytesReceived() const { return received_.size(); }
    qint64 bytesToWrite() const { return unsent_.size() - sentOfUnsent_; }
    void close();

    QString peerAddress() const;
    int localPort() const;

Q_SIGNALS:
    void dataArrived(qint64 bytesTotal);
    void allWritten();
    void peerClosed();
    void failed(int number, const QString &description);

private:
    void readAvailable();
    void writeUnsent();
    void fail(int systemError);

    int descriptor_ = -1;
    QByteArray received_;
    QByteArray unsent_;
    qsizetype sentOfUnsent_ = 0; // the front of unsent_ that has gone already
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
};

} // namespace winsock
