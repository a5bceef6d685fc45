// A private X server for a test: Xvfb on a free display it picks itself (-displayfd), gone
// when the object goes; and a few drawing calls to paint its root window.
#pragma once

#include <QColor>
#include <QProcess>
#include <QRect>
#include <QString>
#include <vector>

class XvfbDisplay {
public:
    XvfbDisplay(int width, int height, int depth = 24);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    bool isRunning() const { return !name_.isEmpty(); }
    QString name() const { return name_; } // ":N"
    QString errorText() const { return errorText_; }

    struct Fill {
        QRect area;
        QColor colour;
    };
    // Fills the areas of the root window, in order, and waits until the server drew them.
    bool paint(const std::vector<Fill> &fills) const;

private:
    QProcess server_;
    QString name_;
    QString errorText_;
};

// Sets DISPLAY for the length of a scope and puts the earlier value back.
class DisplaySetting {
public:
    explicit DisplaySetting(const QString &display);
    ~DisplaySetting();
    DisplaySetting(const DisplaySetting &) = delete;
    DisplaySetting &operator=(const DisplaySetting &) = delete;

private:
    QByteArray saved_;
    bool wasSet_;
};
