// The simulated modems as a program sees them: ports opened, AT commands written, results and
// call data read back, through real pseudo-terminals.
#include "tests/support/ModemPairProcess.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

class Port {
public:
    explicit Port(const std::string &path) { open(path); }
    ~Port() { close(); }
    void open(const std::string &path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool isOpen() const { return fd_ >= 0; }
    void write(const std::string &bytes) {
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Reads until the bytes read hold want, or the time is up.
    std::string readUntil(const std::string &want, std::chrono::milliseconds limit = 3000ms) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (received_.find(want) == std::string::npos &&
               std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                char buffer[4096];
                const ssize_t n = ::read(fd_, buffer, sizeof buffer);
                if (n > 0) received_.append(buffer, size_t(n));
            }
        }
        std::string all;
        all.swap(received_);
        return all;
    }
    std::string readFor(std::chrono::milliseconds time) { return readUntil("\x01never\x02", time); }

private:
    int fd_ = -1;
    std::string received_;
};

// The three numbers of these tests; ports are asked for by the number's digits.
class ModemPair : public testing_support::ModemPairProcess {
public:
    explicit ModemPair(QStringList options = {})
        : ModemPairProcess(std::move(options), {"5550101", "555-0102", "5550103"}) {}
    std::string path(const std::string &digits) const {
        return pathOfNumber(QString::fromStdString(digits)).toStdString();
    }
};

const std::string Crlf = "\r\n";

TEST(ModemPair, CallAnsweredCarriesEveryByteAndHangsUpBothSides) {
    ModemPair pair({"--ring-interval-ms", "200"});
    Port a(pair.path("5550101")), b(pair.path("5550102"));
    ASSERT_TRUE(a.isOpen() && b.isOpen());
    a.write("AT\r\n");
    EXPECT_EQ(a.readUntil("OK\r\n"), "\r\nOK\r\n");
    a.write("ATDT 555-0102\r\n");
    EXPECT_NE(b.readUntil("RING\r\n\r\nRING"), "") << "rings again at the interval";
    b.write("ata\r\n");
    EXPECT_NE(b.readUntil("CONNECT 57600\r\n").find("\r\nCONNECT 57600\r\n"), std::string::npos);
    EXPECT_NE(a.readUntil("CONNECT 57600\r\n").find("CONNECT 57600"), std::string::npos);
    EXPECT_EQ(a.readFor(100ms), "") << "the answer's line feed is no call data";

    std::string data;
    for (int i = 0; i < 256; ++i)
        data += char(i);
    data += "+++ATH\r\nRING\r\nNO CARRIER\r\n";
    a.write(data);
    EXPECT_EQ(b.readUntil(data), data) << "a transparent line, no escape";

    a.close();
    EXPECT_EQ(b.readUntil("NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");
    b.write("ATA\r");
    EXPECT_EQ(b.readUntil("NO CARRIER\r\n"), "\r\nNO CARRIER\r\n") << "no ring, nothing to answer";
}

TEST(ModemPair, BusyWhileTheCalledModemIsInACallAndSilenceForNonCommands) {
    ModemPair pair({"--ring-interval-ms", "200"});
    Port a(pair.path("5550101")), b(pair.path("5550102")), c(pair.path("5550103"));
    a.write("ATDT 5550102\r");
    b.readUntil("RING");
    b.write("ATA\r");
    a.readUntil("CONNECT");
    c.write("ATDT 5550102\r");
    EXPECT_EQ(c.readUntil("BUSY\r\n"), "\r\nBUSY\r\n");
    c.write("hello\rOK?\r");
    EXPECT_EQ(c.readFor(300ms), "") << "a line not starting with AT gets no result";
}

TEST(ModemPair, UnansweredDialEndsWithNoCarrierAfterTheAnswerTimeout) {
    ModemPair pair({"--answer-timeout-ms", "400", "--ring-interval-ms", "100"});
    Port a(pair.path("5550101")), b(pair.path("5550102"));
    a.write("ATDP 5550102\r\n");
    EXPECT_EQ(a.readUntil("NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");
    b.readFor(150ms);
    EXPECT_EQ(b.readFor(300ms), "") << "ringing stopped with the caller's give-up";
}

TEST(ModemPair, DialResultsAndFramingByOption) {
    struct Row {
        QStringList options;
        std::string result;
    } const rows[] = {
        {{"--dial-result", "BUSY"}, "\r\nBUSY\r\n"},
        {{"--dial-result", "NO DIALTONE"}, "\r\nNO DIALTONE\r\n"},
        {{"--dial-result", "NO CARRIER"}, "\r\nNO CARRIER\r\n"},
        {{"--dial-result", "NO ANSWER", "--cr-only"}, "\rNO ANSWER\r"},
        {{"--dial-result", "silence"}, ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.options.join(' ').toStdString());
        ModemPair pair(r.options);
        Port a(pair.path("5550101")), b(pair.path("5550102"));
        a.write("ATDT 5550102\r\n");
        EXPECT_EQ(r.result.empty() ? a.readFor(400ms) : a.readUntil(r.result), r.result);
        EXPECT_EQ(b.readFor(100ms), "") << "the called modem never rings";
    }
}

TEST(ModemPair, SevenDataBitsMaskEveryByte) {
    ModemPair pair({"--data-bits", "7"});
    Port a(pair.path("5550101")), b(pair.path("5550102"));
    a.write("ATDT 5550102\r");
    b.readUntil("RING");
    b.write("ATA\r");
    a.readUntil("CONNECT 57600\r\n");
    b.readUntil("CONNECT 57600\r\n");
    a.write("\xC1\x80\x7F");
    const std::string masked("A\0\x7F", 3);
    EXPECT_EQ(b.readUntil(masked), masked);
}

// What a program does to its port in one breath, all of it reaching the exchange at once:
// bytes before a close go to the far side before the hang-up, a dial after a reopen dials, and
// a ringing modem whose port is closed and opened again still rings.
TEST(ModemPair, CloseAndReopenInOneGoKeepTheOrderOfTheirBytes) {
    struct Row {
        const char *scenario;
        bool connected;     // A is in a call with B first; else B is ringing for A
        std::string before; // A writes this, then closes its port
        bool reopen;        // and opens it again at once
        std::string after;  // then writes this
        std::string bSees;  // what B reads after the close, "" for nothing
        bool cRings;
    } const rows[] = {
        {"bytes, then close", true, "BYE\r", false, "", "BYE\r\r\nNO CARRIER\r\n", false},
        {"close, reopen, dial", true, "", true, "ATDT 5550103\r\n", "\r\nNO CARRIER\r\n", true},
        {"bytes, close, reopen, dial", true, "BYE\r", true, "ATDT 5550103\r\n",
         "BYE\r\r\nNO CARRIER\r\n", true},
        {"data with AT inside, close, reopen", true, "GET AT.jpg\r", true, "",
         "GET AT.jpg\r\r\nNO CARRIER\r\n", false},
        {"idle, close, reopen, dial", false, "", true, "ATDT 5550103\r\n", "", true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.scenario);
        ModemPair pair({"--ring-interval-ms", "100"});
        Port a(pair.path("5550101")), b(pair.path("5550102")), c(pair.path("5550103"));
        if (r.connected) {
            a.write("ATDT 5550102\r");
            b.readUntil("RING");
            b.write("ATA\r");
            ASSERT_NE(a.readUntil("CONNECT 57600\r\n"), "");
            ASSERT_NE(b.readUntil("CONNECT 57600\r\n"), "");
        }
        pair.pause();
        if (!r.before.empty()) a.write(r.before);
        a.close();
        if (r.reopen) a.open(pair.path("5550101"));
        if (!r.after.empty()) a.write(r.after);
        pair.resume();
        EXPECT_EQ(r.bSees.empty() ? b.readFor(300ms) : b.readUntil("NO CARRIER\r\n"), r.bSees);
        const std::string cHeard = r.cRings ? c.readUntil("RING\r\n") : c.readFor(300ms);
        EXPECT_EQ(cHeard.find("RING") != std::string::npos, r.cRings) << cHeard;
    }
}

TEST(ModemPair, ARingingModemsPortClosedAndOpenedAgainStillAnswers) {
    ModemPair pair({"--ring-interval-ms", "100"});
    Port a(pair.path("5550101")), b(pair.path("5550102"));
    a.write("ATDT 5550102\r");
    b.readUntil("RING");
    pair.pause();
    b.close();
    b.open(pair.path("5550102"));
    pair.resume();
    EXPECT_EQ(b.readUntil("RING\r\n"), "\r\nRING\r\n") << "the caller still rings";
    b.write("ATA\r");
    EXPECT_NE(a.readUntil("CONNECT 57600\r\n").find("CONNECT"), std::string::npos);
}

// A modem that dials out while it rings is done with its first caller: that caller giving
// up, by hanging up or when its answer time runs out, leaves the new call whole both ways.
TEST(ModemPair, DiallingOutWhileRingingEndsTheRinging) {
    struct Row {
        const char *scenario;
        bool hangsUp; // else its answer time runs out
    } const rows[] = {
        {"the first caller hangs up", true},
        {"the first caller's answer time runs out", false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.scenario);
        ModemPair pair({"--ring-interval-ms", "100", "--answer-timeout-ms", "5000"});
        Port first(pair.path("5550103")), m1(pair.path("5550101")), m2(pair.path("5550102"));
        first.write("ATDT5550101\r");
        ASSERT_NE(m1.readUntil("RING\r\n").find("RING"), std::string::npos);
        m1.write("ATDT5550102\r");
        ASSERT_NE(m2.readUntil("RING\r\n").find("RING"), std::string::npos);
        m2.write("ATA\r");
        ASSERT_NE(m1.readUntil("CONNECT 57600\r\n").find("CONNECT"), std::string::npos);
        ASSERT_NE(m2.readUntil("CONNECT 57600\r\n").find("CONNECT"), std::string::npos);
        if (r.hangsUp)
            first.close();
        else
            EXPECT_NE(first.readUntil("NO CARRIER\r\n", 10000ms).find("NO CARRIER"),
                      std::string::npos);
        // Once a byte has crossed after the giving up, the exchange has seen it.
        m2.write("ping");
        EXPECT_EQ(m1.readUntil("ping"), "ping");
        m1.write("pong");
        EXPECT_EQ(m2.readUntil("pong"), "pong") << "the new call still carries both ways";
    }
}

TEST(ModemPair, BytesForAClosedPortAreNeverDeliveredLater) {
    ModemPair pair({"--ring-interval-ms", "100"});
    {
        Port a(pair.path("5550101"));
        a.write("ATDT 5550102\r");
        Port(pair.path("5550102")).readFor(50ms); // opened and closed: the ring is not kept
        a.readFor(250ms);
    }
    Port b(pair.path("5550102"));
    EXPECT_EQ(b.readFor(300ms), "") << "the caller hung up; nothing rings any more";
}

} // namespace
