// This machine's address as the listener reports it, for the "<%ip%>" tag and the events that
// name the server. Listing the network interfaces costs more than answering a request, so the
// address is looked up once and again only when it may have changed: when it has grown old,
// or when a failed send suggests the network has moved.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <functional>

namespace webserver {

class LocalAddressCache {
public:
    explicit LocalAddressCache(std::function<QString()> lookUp, int maxAgeMs = 10000);

    QString address();
    // The next address() looks the address up again.
    void forget();

private:
    std::function<QString()> lookUp_;
    int maxAgeMs_;
    QString address_;
    QElapsedTimer age_; // invalid while nothing is known
};

} // namespace webserver
