/*
 * Checks that the modem's NO CARRIER counts as a hang-up only when it fills a whole line, whether
 * a buffer is scanned ahead or fed byte by byte, and that a cut block is known by that word at its
 * very end.
 */
#include "monitor/link/CarrierWatch.h"

#include <gtest/gtest.h>

namespace {

using remotelink::CarrierWatch;

TEST(RemoteCarrier, TheModemsWordOnALineOfItsOwnIsTheHangUp) {
    const QByteArray wordInAFile = "ab\r\nNO CARRIER\r\n";
    struct Row {
        QByteArray bytes;
        qint64 blockBytes; // read as a block's filler first
        bool lost;
    } const rows[] = {
        {"\r\nNO CARRIER\r\n", 0, true},
        {"\rNO CARRIER\r", 0, true},
        {"\r\nEOF\r\nCOMMAND>\r\nno carrier\r\n", 0, true},
        {"\r\nNO CARRIER", 0, false},
        {"\r\nNO CARRIERS\r\n", 0, false},
        {"\r\nInvalid Command! NO CARRIER\r\n", 0, false},
        {"\r\nEOF\r\nCOMMAND>", 0, false},
        {wordInAFile + "\r\nEOF\r\nCOMMAND>", wordInAFile.size(), false},
        {wordInAFile, 2, true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.bytes.toStdString());
        CarrierWatch watch;
        watch.passOver(r.blockBytes);
        // lostAhead must leave the watch as it was, because the same object then reads the same
        // bytes. In the eighth row the skip of 16 covers the whole file text; were it used up
        // here, lostAt would report its NO CARRIER.
        EXPECT_EQ(watch.lostAhead(r.bytes), r.lost);
        bool lost = false;
        for (const char byte : r.bytes)
            lost = watch.lostAt(byte) || lost;
        EXPECT_EQ(lost, r.lost) << "reading finds what looking ahead found";
    }
}

TEST(RemoteCarrier, ABlockCutShortByTheHangUpEndsWithTheWord) {
    struct Row {
        QByteArray bytes;
        bool cut;
    } const rows[] = {
        {"\x01\x02\r\nBYE\r\r\nNO CARRIER\r\n", true},
        {"\rNO CARRIER\r", true},
        {"NO CARRIER\r\n", true},
        {"\x01NO CARRIER\r\n", false},
        {"\r\nNO CARRIER", false},
        {"\r\nNO CARRIER\r\nmore", false},
        {"", false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.bytes.toStdString());
        EXPECT_EQ(CarrierWatch::endsWithLoss(r.bytes), r.cut);
    }
}

} // namespace
