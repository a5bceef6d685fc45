// A listening TCP socket that hands every accepted connection out as a bare descriptor, so
// the socket control can offer it to its host by a request identifier and wrap it in a socket
// only when some element accepts it.
#pragma once

#include <QTcpServer>

namespace winsock {

class DescriptorServer : public QTcpServer {
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;

Q_SIGNALS:
    void descriptorAccepted(qintptr descriptor);

protected:
    void incomingConnection(qintptr descriptor) override;
};

} // namespace winsock
