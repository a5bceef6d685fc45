#include "platform/inet/TransferPacer.h"

#include <QCoreApplication>

namespace inet {

TransferPacer::TransferPacer() {
    sinceLastPass_.start();
}

void TransferPacer::blockDone() {
    if (--blocksUntilLook_ > 0) return;
    blocksUntilLook_ = BlocksPerLook;
    if (sinceLastPass_.elapsed() < IntervalMs) return;
    letEventsRun();
}

void TransferPacer::letEventsRun() {
    QCoreApplication::processEvents();
    sinceLastPass_.restart();
}

} // namespace inet
