#include "webcam/webserver/LocalAddressCache.h"

namespace webserver {

LocalAddressCache::LocalAddressCache(std::function<QString()> lookUp, int maxAgeMs)
    : lookUp_(std::move(lookUp))
    , maxAgeMs_(maxAgeMs) {}

QString LocalAddressCache::address() {
    if (!age_.isValid() || age_.hasExpired(maxAgeMs_)) {
        address_ = lookUp_();
        age_.start();
    }
    return address_;
}

void LocalAddressCache::forget() {
    age_.invalidate();
}

} // namespace webserver
