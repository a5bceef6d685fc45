/*
 * Holds the values of one update check in a single process-wide object, and answers the library's
 * settings and fixed texts. The setting functions ask the settings store on each call and keep
 * nothing here, falling back to build-time texts for host and key and to the constants below for
 * the timeouts.
 */
#include "controls/update/Ulma.h"

#include "platform/basic/Numeric.h"
#include "platform/settings/SettingsStore.h"

#ifndef SORBECK_UPDATE_HOST
// A build can define this and the publisher key itself; a stored setting still takes precedence
// over either.
#define SORBECK_UPDATE_HOST ""
#endif
#ifndef SORBECK_PUBLISHER_KEY
#define SORBECK_PUBLISHER_KEY ""
#endif

namespace Ulma {

namespace {

constexpr int DefaultConnectTimeoutMs = 60000;
constexpr int DefaultReceiveTimeoutMs = 30000;

QString setting(const char *key, const QString &defaultValue) {
    return settings::getSetting(QStringLiteral("Sorbeck"), QStringLiteral("AutoUpdate"),
                                QString::fromLatin1(key), defaultValue);
}

// Takes a stored number from 1 to 3,600,000 and otherwise the default: "0" or "4000000" gives
// 60000 for the connect timeout. The range is tested on the double because converting one too
// large for int is undefined. A fraction is dropped, so 1500.9 becomes 1500.
int positiveSetting(const char *key, int defaultValue) {
    const double value = basic::numericValue(setting(key, QString::number(defaultValue)));
    return value >= 1 && value <= 3'600'000 ? static_cast<int>(value) : defaultValue;
}

} // namespace

CheckValues &Check() {
    static CheckValues values;
    return values;
}

QString versionText(double versionCode) {
    return basic::numberText(versionCode);
}

QString updateHost() {
    return setting("UpdateHost", QStringLiteral(SORBECK_UPDATE_HOST)).trimmed();
}

QString publisherKey() {
    return setting("PublisherKey", QStringLiteral(SORBECK_PUBLISHER_KEY)).trimmed();
}

int connectTimeoutMs() {
    return positiveSetting("ConnectTimeoutMs", DefaultConnectTimeoutMs);
}

int receiveTimeoutMs() {
    return positiveSetting("ReceiveTimeoutMs", DefaultReceiveTimeoutMs);
}

QString libraryTitle() {
    return QStringLiteral("Sorbeck");
}

QString libraryVersion() {
    return QStringLiteral("%1.%2.%3")
        .arg(MORVANEL_VERSION_MAJOR)
        .arg(MORVANEL_VERSION_MINOR)
        .arg(MORVANEL_VERSION_REVISION);
}

int libraryRevision() {
    return MORVANEL_VERSION_REVISION;
}

QString companyName() {
    return QStringLiteral("Morvanel Software");
}

QString legalTrademarks() {
    return QStringLiteral("Morvanel is a trademark of Morvanel Software.");
}

QString supportAddress() {
    return QStringLiteral("support@morvanel.net");
}

QString webAddress() {
    return QStringLiteral("www.morvanel.net");
}

} // namespace Ulma
