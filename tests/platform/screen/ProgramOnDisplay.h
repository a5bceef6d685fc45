// One of the suite's programs as its own process with its windows on a private X display: a
// folder of its own as the current folder, a settings store of its own in it, the test card.
// Its windows are found by its process id, titled or not, as they show.
#pragma once

#include "tests/platform/screen/XvfbDisplay.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class ProgramOnDisplay {
public:
    ProgramOnDisplay(const QString &programPath, const QString &display);
    ~ProgramOnDisplay();
    ProgramOnDisplay(const ProgramOnDisplay &) = delete;
    ProgramOnDisplay &operator=(const ProgramOnDisplay &) = delete;

    QString folder() const { return folder_.path(); }
    QString configFolder() const { return folder_.filePath(QStringLiteral("config")); }
    QString display() const { return display_; }
    qint64 processId() const { return process_.processId(); }

    void start();
    // Its visible windows, oldest first.
    QStringList windows() const;
    // Waits until at least this many of its windows show (a bound of 15 s); the newest, or ""
    // when they did not show.
    QString waitForWindows(int count) const;
    // Waits until one of its windows shows that was not among these; the oldest such window,
    // or "".
    QString waitForAnotherWindow(const QStringList &before) const;
    // Waits until this many of its windows show that were not among these; they, oldest
    // first, or fewer when they did not show.
    QStringList waitForOtherWindows(const QStringList &before, int count) const;

    // Sends the signal and waits for the end; the exit status, or -1 when it did not end by
    // itself (a crash, or still running after 15 s).
    int endBy(int signal);

private:
    QTemporaryDir folder_;
    QString programPath_;
    QString display_;
    QProcess process_;
};
