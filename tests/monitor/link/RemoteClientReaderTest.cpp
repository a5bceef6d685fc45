/*
 * Feeds the client's line reader, prompt matcher, transfer plan and stall timer with fixed input
 * and compares what they return. The readers take one byte at a time and keep their state between
 * calls, so each case starts with a new reader. Times are passed in by hand, so nothing here
 * waits.
 */
#include "monitor/link/RemoteClientReader.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

using namespace remotelink;
using namespace std::chrono_literals;

QList<QByteArray> linesOf(const QByteArray &bytes) {
    ClientLineReader reader;
    QList<QByteArray> lines;
    for (const char b : bytes)
        if (auto line = reader.lineByte(b)) lines << *line;
    return lines;
}

TEST(RemoteClient, LinesSkipEmptiesAndLineFeedsStartAfresh) {
    EXPECT_EQ(linesOf("\r\nMorvanel Nidora Build:148\r\nCOMMAND>"),
              QList<QByteArray>{"Morvanel Nidora Build:148"});
    // A line is handed out only at its carriage return, so the trailing SENDBLOCK, which has none,
    // is not among the lines; promptByte is what recognises such open text.
    EXPECT_EQ(linesOf("\r\n3000\r\n3\r\nSENDBLOCK"), (QList<QByteArray>{"3000", "3"}));
    EXPECT_EQ(linesOf("abc\ndef\r\r\r"), QList<QByteArray>{"def"});
}

TEST(RemoteClient, PromptsStandOpenAndMatchInAnyCase) {
    struct Row {
        QByteArray bytes;
        const char *word;
        bool seen;
    } const rows[] = {
        {"\r\nCOMMAND>", "COMMAND>", true},        {"\r\ncommand>", "COMMAND>", true},
        {"\r\nCOMMAND", "COMMAND>", false},        {"xCOMMAND>", "COMMAND>", false},
        {"\r\nEOF\r\nCOMMAND>", "COMMAND>", true}, {"\r\nSENDBLOCK", "SENDBLOCK", true},
        {"COMMAND>\r", "SENDBLOCK", false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.bytes.toStdString());
        ClientLineReader reader;
        bool seen = false;
        for (const char b : r.bytes)
            seen = reader.promptByte(b, r.word) || seen;
        EXPECT_EQ(seen, r.seen);
    }
}

// The block count must be the size divided by 1024, rounded up: 200000 bytes need 196 blocks, and
// 195 full ones hold 199680, leaving 320 for the last. The twelve-digit size does agree with its
// count, so it is refused for its magnitude alone.
TEST(RemoteClient, TransferPlansMustAddUp) {
    struct Row {
        QByteArray size, blocks;
        std::optional<qint64> last;
    } const rows[] = {
        {"1", "1", 1},     {"1024", "1", 1024},
        {"1025", "2", 1},  {"200000", "196", 320},
        {"0", "0", {}},    {"1025", "1", {}},
        {"1025", "3", {}}, {"-5", "1", {}},
        {"abc", "1", {}},  {"999999999999", "976562500", {}},
        {"3000", "", {}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.size.toStdString() + " " + r.blocks.toStdString());
        const auto plan = planTransfer(r.size, r.blocks);
        ASSERT_EQ(plan.has_value(), r.last.has_value());
        if (plan) {
            EXPECT_EQ(plan->lastBlockBytes(), *r.last);
        }
    }
}

TEST(RemoteClient, ABlockStallsAfterFiveSecondsWithoutNewBytes) {
    StallWatch watch;
    const SteadyClock::time_point t0{};
    EXPECT_FALSE(watch.stalled(0, t0));
    // Exactly five seconds is still in time; only more than that is a stall.
    EXPECT_FALSE(watch.stalled(0, t0 + 5s));
    EXPECT_FALSE(watch.stalled(100, t0 + 5100ms)) << "growth clears the deadline";
    EXPECT_FALSE(watch.stalled(100, t0 + 6s));
    EXPECT_FALSE(watch.stalled(100, t0 + 10s));
    EXPECT_TRUE(watch.stalled(100, t0 + 11100ms));
}

} // namespace
