// A control library as a host meets it: loaded by file name, its four exports looked up, the
// classes registered under their ProgIDs, a control of each made through its class object,
// and all of it taken back.
#pragma once

#include <QString>
#include <QStringList>

namespace testing_support {

// Checks the whole round for every ProgID: registered against libraryFile, the factory
// refusing unknown classes and interfaces, a control whose class is the ProgID's second part,
// the library busy while it lives, and nothing registered after unregistering.
void expectRegistrationRoundTrip(const QString &libraryFile, const QStringList &progIds);

} // namespace testing_support
