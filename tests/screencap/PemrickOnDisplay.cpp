#include "tests/screencap/PemrickOnDisplay.h"

#include "screencap/RecorderSettings.h"
#include "tests/platform/screen/XdoTool.h"
#include "tests/support/TestSupport.h"

#include <csignal>

namespace {

constexpr int WindowWaitMs = 30000;

} // namespace

PemrickOnDisplay::PemrickOnDisplay(const QString &display)
    : program_(testing_support::programPath(QStringLiteral("Pemrick")), display) {}

QString PemrickOnDisplay::titled(const QString &pattern, int waitMs) const {
    QString found;
    testing_support::waitUntil(
        [&] {
            const auto listed = xdo::run(program_.display(),
                                         {QStringLiteral("search"), QStringLiteral("--all"),
                                          QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                          QString::number(program_.processId()),
                                          QStringLiteral("--name"), pattern});
            found =
                listed ? QString::fromLatin1(listed->split('\n').value(0)).trimmed() : QString();
            return !found.isEmpty();
        },
        waitMs);
    return found;
}

bool PemrickOnDisplay::start(const QString &movie, int framesPerSecond) {
    // Its settings store is its own: the values are written there as its setup window would.
    const QByteArray ours = qgetenv("MORVANEL_CONFIG_HOME");
    qputenv("MORVANEL_CONFIG_HOME", program_.configFolder().toUtf8());
    screencap::writeRecorderSetting(QStringLiteral("Mode"), QStringLiteral("0"));
    screencap::writeRecorderSetting(QStringLiteral("Path"), movie);
    screencap::writeRecorderSetting(QStringLiteral("FrameRate"), QString::number(framesPerSecond));
    qputenv("MORVANEL_CONFIG_HOME", ours);
    program_.start();
    setup_ = titled(QStringLiteral("^Video Morvanel Suite - Pemrick$"), WindowWaitMs);
    return !setup_.isEmpty();
}

bool PemrickOnDisplay::choose(int downs) {
    // A click that comes before the window takes clicks is lost: it is given again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QStringList before = program_.windows();
        // Another copy's window may lie over this one: it is brought to the top first.
        if (!xdo::run(program_.display(), {QStringLiteral("windowraise"), setup_}) ||
            !xdo::clickAt(program_.display(), setup_, 20, 10))
            continue;
        const QString menu = program_.waitForAnotherWindow(before);
        // A box that came up meanwhile holds the menu back: no key is pressed in it.
        if (showsFailureBox()) return false;
        if (menu.isEmpty()) continue;
        QStringList keys{QStringLiteral("key")};
        for (int down = 0; down < downs; ++down)
            keys << QStringLiteral("Down");
        keys << QStringLiteral("Return");
        if (!xdo::run(program_.display(), keys)) return false;
        return testing_support::waitUntil([&] { return !program_.windows().contains(menu); },
                                          WindowWaitMs);
    }
    return false;
}

bool PemrickOnDisplay::record(const QString &compressor) {
    if (!choose(1)) return false;
    const QString dialog = titled(QStringLiteral("^Video Compression$"), WindowWaitMs);
    if (dialog.isEmpty()) return false;
    // The list has the keyboard: typing a name's start picks that compressor.
    if (!compressor.isEmpty() &&
        !xdo::run(program_.display(), {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                       dialog, QStringLiteral("type"), compressor}))
        return false;
    if (!xdo::pressKey(program_.display(), dialog, QStringLiteral("Return"))) return false;
    const QString box = titled(QStringLiteral("^Pemrick Version 1.1$"), WindowWaitMs);
    return !box.isEmpty() && xdo::pressKey(program_.display(), box, QStringLiteral("Return"));
}

bool PemrickOnDisplay::showsFailureBox() const {
    return !titled(QStringLiteral("^Pemrick$"), 0).isEmpty();
}

int PemrickOnDisplay::end() {
    return program_.endBy(SIGTERM);
}
