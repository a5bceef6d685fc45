/*
 * Listens on loopback without ever accepting, so callers connect but get no reply.
 */
#include "tests/platform/inet/SilentPeer.h"

#include "tests/support/TestSupport.h"

#include <poll.h>
#include <unistd.h>

SilentPeer::SilentPeer() {
    const testing_support::LoopbackListener listening = testing_support::listenOnLoopback(4);
    listener_ = listening.descriptor;
    port_ = listening.port;
}

SilentPeer::~SilentPeer() {
    ::close(listener_);
}

bool SilentPeer::called() const {
    // An unaccepted connection keeps the listener readable; the zero time-out makes this a check
    // without waiting.
    pollfd entry{listener_, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
}
