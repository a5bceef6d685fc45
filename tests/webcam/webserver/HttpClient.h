// A plain TCP client for the web server's black-box tests: it writes raw request bytes and
// collects everything the server sends until the server closes the connection.
#pragma once

#include "tests/webcam/webserver/WebServerFixture.h"

#include <QTcpSocket>
#include <utility>

namespace webserver_tests {

class HttpClient {
public:
    explicit HttpClient(int port) {
        QObject::connect(&socket_, &QTcpSocket::readyRead,
                         [this] { received_ += socket_.readAll(); });
        QObject::connect(&socket_, &QTcpSocket::connected,
                         [this] { socket_.write(std::exchange(unsent_, {})); });
        socket_.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    }

    // Bytes sent before the connection is up go out once it is.
    void send(const QByteArray &bytes) {
        if (socket_.state() == QAbstractSocket::ConnectedState)
            socket_.write(bytes);
        else
            unsent_ += bytes;
    }
    bool waitConnected() {
        return waitUntil([this] { return socket_.state() == QAbstractSocket::ConnectedState; },
                         LoadedMachineDeadlineMs);
    }
    // True once the server has closed the connection.
    bool waitClosed(int timeoutMs = LoadedMachineDeadlineMs) {
        const bool closed = waitUntil(
            [this] { return socket_.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
        received_ += socket_.readAll();
        return closed;
    }
    bool isOpen() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    void close() { socket_.close(); }
    const QByteArray &received() const { return received_; }

private:
    QTcpSocket socket_;
    QByteArray unsent_;
    QByteArray received_;
};

// Sends one request and returns the whole response once the server has closed.
inline QByteArray fetch(int port, const QByteArray &request) {
    HttpClient client(port);
    client.send(request);
    client.waitClosed();
    return client.received();
}

inline QByteArray get(const QByteArray &target, const QByteArray &headers = {}) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

inline QByteArray bodyOf(const QByteArray &response) {
    return response.mid(response.indexOf("\r\n\r\n") + 4);
}

inline QByteArray statusLineOf(const QByteArray &response) {
    return response.left(response.indexOf("\r\n"));
}

} // namespace webserver_tests
