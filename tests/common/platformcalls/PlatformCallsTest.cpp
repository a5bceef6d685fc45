/*
 * Checks two helpers: one turns a fixed-size byte buffer into text, the other pair switches a
 * window's always-on-top flag. The window must stay visible through the switch, although changing
 * window flags in Qt hides a widget.
 */
#include "common/platformcalls/PlatformCalls.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

using platformcalls::AnsiBytesToString;

// In the first row 5 letters and 252 zeros fill 257 bytes, and only "Modem" remains. The fourth
// passes its length, 6, so that the zero and the "x" behind it reach the function. Byte 0x80 gives
// €, as in Windows-1252 but not in Latin-1.
TEST(PlatformCalls, AnsiBytesStopAtTheFirstZero) {
    struct Row {
        QByteArray bytes;
        QString text;
    } const rows[] = {
        {QByteArray("Modem") + QByteArray(252, '\0'), "Modem"},
        {QByteArray(257, '\0'), ""},
        {QByteArray("no zero"), "no zero"},
        {QByteArray("caf\xe9\0x", 6), QString::fromUtf8("café")},
        {QByteArray("\x80", 1), QString::fromUtf8("€")},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text.toStdString());
        EXPECT_EQ(AnsiBytesToString(r.bytes), r.text);
    }
}

TEST(PlatformCalls, TopMostSwitchChangesOnlyTheStackingAndKeepsTheWindowShown) {
    QWidget form;
    form.setGeometry(40, 50, 200, 100);
    form.show();
    const QRect before = form.geometry();
    for (int round = 0; round < 2; ++round) { // twice: a repeated switch changes nothing
        platformcalls::SetTopMost(&form);
        EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.geometry().size(), before.size());
    }
    for (int round = 0; round < 2; ++round) {
        platformcalls::SetNotTopMost(&form);
        EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(form.isVisible());
    }
    platformcalls::SetTopMost(nullptr); // a window that is gone: nothing happens
}

} // namespace
