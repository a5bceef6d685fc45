// One connected TCP stream over its descriptor, watched by the GUI thread's event loop: reads
// what arrives as soon as it arrives, writes straight to the system and keeps only what the
// system would not take yet. The socket control's connections run on it; it is lean because
// the web server opens and closes thousands of these a second.
#pragma once

#include "platform/socket/DescriptorWatcher.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace winsock {

// How a reset from the peer is told: a server sees a client that resets as one that has gone,
// while a client that asked for something must know the answer was cut off.
enum class PeerReset { ReportAsClose, ReportAsError };

class StreamSocket : public QObject, private DescriptorWatcher::Client {
    Q_OBJECT
public:
    // Takes the connected descriptor over; it is closed with the object.
    explicit StreamSocket(int descriptor, PeerReset peerReset = PeerReset::ReportAsClose,
                          QObject *parent = nullptr);
    ~StreamSocket() override;

    // Sends what it can at once and queues the rest; false when the connection has failed.
    bool write(const QByteArray &data);
    QByteArray takeReceived();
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
    void descriptorReadable() override;
    void descriptorWritable() override;
    void readAvailable();
    void stopWatching();
    void watchWrites(bool wanted);
    void writeUnsent();
    void fail(int systemError);

    int descriptor_ = -1;
    PeerReset peerReset_;
    QByteArray received_;
    QByteArray unsent_;
    qsizetype sentOfUnsent_ = 0; // the front of unsent_ that has gone already
    bool watched_ = false;
    bool watchingWrites_ = false;
    bool peerHasClosed_ = false; // its end is announced once what is queued has gone
};

} // namespace winsock
