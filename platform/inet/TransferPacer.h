// Letting pending events run between the blocks of a transfer. The programs yield after
// every 100-byte block; a pass through the event loop costs far more than sending 100 bytes,
// so the pacer runs the pending events when a block ends at least IntervalMs after the last
// pass. Timers, clicks and other controls' events still run during the transfer, at most a
// few milliseconds late, and a 50 MB upload is not spent in half a million empty passes.
#pragma once

#include <QElapsedTimer>

namespace inet {

class TransferPacer {
public:
    static constexpr int IntervalMs = 5;
    // Reading the clock costs more than a 100-byte block; it is read every few blocks.
    static constexpr int BlocksPerLook = 128;

    TransferPacer();
    // Called after each block.
    void blockDone() {
        if (eventsDue()) letEventsRun();
    }
    // Called after each block by a caller that refreshes what the events show first: true
    // when the pending events should run now.
    bool eventsDue();
    // Called while a transfer waits for the server: the events run at once.
    void letEventsRun();

private:
    QElapsedTimer sinceLastPass_;
    int blocksUntilLook_ = BlocksPerLook;
};

} // namespace inet
