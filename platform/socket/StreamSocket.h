// One connected TCP stream over its descriptor, watched by the GUI thread's event loop: reads
// what arrives as soon as it arrives, writes straight to the system and keeps only what the
// system would not take yet. The socket control's connections run on it; it is lean because
// the web server opens and closes thousands of these a second: no object of the event system
// of its own, its owner told through a plain interface, and a request read with one call of
// the system. A stream that brings more than a small piece at a time (a download) is read in
// one call straight into the buffer its owner takes, a buffer used again once the owner has
// let go of the last one.
#pragma once

#include "platform/socket/DescriptorWatcher.h"

#include <QByteArray>
#include <QString>

namespace winsock {

// How a reset from the peer is told: a server sees a client that resets as one that has gone,
// while a client that asked for something must know the answer was cut off.
enum class PeerReset { ReportAsClose, ReportAsError };

class StreamSocket : private DescriptorWatcher::Client {
public:
    // What the stream tells its owner, always from the event loop. The owner may close or
    // destroy the stream in any of these.
    class Owner {
    public:
        virtual void streamDataArrived(qint64 bytesTotal) = 0;
        virtual void streamAllWritten() = 0;
        virtual void streamPeerClosed() = 0;
        virtual void streamFailed(int number, const QString &description) = 0;

    protected:
        ~Owner() = default;
    };

    // Takes the connected descriptor over; it is closed with the object.
    StreamSocket(int descriptor, Owner &owner, PeerReset peerReset = PeerReset::ReportAsClose);
    ~StreamSocket() override;
    StreamSocket(const StreamSocket &) = delete;
    StreamSocket &operator=(const StreamSocket &) = delete;

    // Sends what it can at once and queues the rest; false when the connection has failed.
    bool write(const QByteArray &data);
    QByteArray takeReceived();
    qint64 bytesToWrite() const { return unsent_.size() - sentOfUnsent_; }
    // What the peer has not acknowledged yet: the bytes queued here and those the system holds.
    qint64 bytesUnacknowledged() const;
    // The peer learns that nothing more follows once it has read what has gone; the stream
    // still reads. Only once nothing is queued here.
    void endSending();
    void close();

    QString peerAddress() const;
    int localPort() const;

private:
    void descriptorReadable(bool peerMayHaveClosed) override;
    void descriptorWritable() override;
    void readAvailable(bool peerMayHaveClosed);
    int receive(bool peerMayHaveClosed, bool &peerHasClosed);
    char *roomForBulk(qsizetype bytes);
    void stopWatching();
    void watchWrites(bool wanted);
    void writeUnsent();
    void fail(int systemError);

    int descriptor_ = -1;
    Owner &owner_;
    PeerReset peerReset_;
    QByteArray received_;
    QByteArray lastBulk_; // the last large buffer taken, to read into again once it is free
    QByteArray unsent_;
    qsizetype sentOfUnsent_ = 0; // the front of unsent_ that has gone already
    bool watched_ = false;
    bool watchingWrites_ = false;
    bool peerHasClosed_ = false; // its end is announced once what is queued has gone
    int failuresWaiting_ = 0;    // failures to be reported on a later turn
    bool *destroyed_ = nullptr;  // set when the object goes while its owner is being told
};

} // namespace winsock
