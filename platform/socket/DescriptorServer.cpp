/*
 * Replaces QTcpServer's own handling, which would wrap each descriptor in a QTcpSocket.
 */
#include "platform/socket/DescriptorServer.h"

namespace winsock {

void DescriptorServer::incomingConnection(qintptr descriptor) {
    Q_EMIT descriptorAccepted(descriptor);
}

} // namespace winsock
