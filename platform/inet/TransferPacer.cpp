#include "platform/inet/TransferPacer.h"

#include <QCoreApplication>

namespace inet {

TransferPacer::TransferPacer() {
    sinceLastPass_.start();
}

void TransferPacer::blockDone() {
    if (sinceLastPass_.elapsed() < IntervalMs) return;
    QCoreApplication::processEvents();
    sinceLastPass_.restart();
}

} // namespace inet
