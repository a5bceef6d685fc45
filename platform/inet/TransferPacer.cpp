/*
 * Reads the clock once per 128 blocks and runs the event loop when at least 5 ms have passed since
 * the last pass.
 */
#include "platform/inet/TransferPacer.h"

#include <QCoreApplication>

namespace inet {

TransferPacer::TransferPacer() {
    sinceLastPass_.start();
}

bool TransferPacer::eventsDue() {
    if (--blocksUntilLook_ > 0) return false;
    blocksUntilLook_ = BlocksPerLook;
    return sinceLastPass_.elapsed() >= IntervalMs;
}

void TransferPacer::letEventsRun() {
    QCoreApplication::processEvents();
    sinceLastPass_.restart();
}

} // namespace inet
