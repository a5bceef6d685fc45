// The simulated boards for the length of a test: sets MORVANEL_FRAMEGRABBER and puts the
// earlier value back when it goes.
#pragma once

#include <QByteArray>
#include <QtGlobal>

class BoardSetting {
public:
    explicit BoardSetting(const char *value)
        : saved_(qgetenv("MORVANEL_FRAMEGRABBER")) {
        qputenv("MORVANEL_FRAMEGRABBER", value);
    }
    ~BoardSetting() { qputenv("MORVANEL_FRAMEGRABBER", saved_); }
    BoardSetting(const BoardSetting &) = delete;
    BoardSetting &operator=(const BoardSetting &) = delete;

private:
    QByteArray saved_;
};
