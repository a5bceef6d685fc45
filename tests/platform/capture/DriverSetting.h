// The capture driver list for the length of a test: sets MORVANEL_CAPTURE_DRIVERS and puts
// the earlier value back when it goes.
#pragma once

#include <QByteArray>
#include <QtGlobal>

class DriverSetting {
public:
    explicit DriverSetting(const char *value)
        : saved_(qgetenv("MORVANEL_CAPTURE_DRIVERS")) {
        qputenv("MORVANEL_CAPTURE_DRIVERS", value);
    }
    ~DriverSetting() { qputenv("MORVANEL_CAPTURE_DRIVERS", saved_); }
    DriverSetting(const DriverSetting &) = delete;
    DriverSetting &operator=(const DriverSetting &) = delete;

private:
    QByteArray saved_;
};
