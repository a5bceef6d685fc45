// One HTTP GET over libcurl: the update check's list and signature, and the webcam's
// live-directory announcement. Plain http only (no other scheme, no redirect to one), with
// time-outs that count from the start of the connection and from the last byte received.
// The call either blocks its caller outright or lets the caller's pending events run while it
// waits; either way it returns the whole answer. A termination request gives the request up
// within a fraction of a second, as a cancel would (platform/basic/EndRequest.h).
#pragma once

#include <QByteArray>
#include <QString>

namespace inet {

enum class WhileWaiting { Block, RunEvents };

struct HttpGetOptions {
    int connectTimeoutMs = 60000;
    // The answer may take as long as it likes as long as bytes keep coming...
    int inactivityTimeoutMs = 30000;
    // ... unless the whole request is bounded (0: it is not).
    int totalTimeoutMs = 0;
    // Longer bodies end the request as failed, so a peer cannot fill the memory.
    qint64 maximumBodyBytes = 16 * 1024 * 1024;
    QByteArray userAgent;
    WhileWaiting whileWaiting = WhileWaiting::Block;
};

struct HttpGetResult {
    bool answered = false; // a complete HTTP answer came, whatever its status
    int statusCode = 0;
    QByteArray body;
    QString error; // why there is no answer
};

// url: "http://host[:port]/path"; anything else fails without a connection.
HttpGetResult httpGet(const QString &url, const HttpGetOptions &options = {});

} // namespace inet
