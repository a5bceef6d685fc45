// Ports for the programs and peers a test starts.
#pragma once

#include <QtGlobal>

namespace testing_support {

// A port nothing listens on, for a program a test starts to listen on or for a peer that is
// not there. Chosen below the system's range of ports for outgoing connections, so no other
// test's connection (a crowd of thousands) or port-0 listener is given it before it is used.
quint16 unusedPort();

} // namespace testing_support
