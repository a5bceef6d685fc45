/*
 * Checks how bytes from an FTP server are split into replies and what is then read out of a
 * reply's text. The table-driven cases treat an empty optional as "incomplete" or "not usable".
 * The incremental finder has no expected numbers of its own: it is held to whatever parseReply
 * says for the same bytes, so a change to one has to be matched in the other. The last case covers
 * the error texts, including how the stored server response is joined to them.
 */
#include "platform/inet/FtpReply.h"
#include "platform/inet/InternetError.h"

#include <gtest/gtest.h>

using namespace inet;

TEST(FtpReply, SplitsRepliesFromTheByteStream) {
    struct Row {
        std::string_view bytes;
        int code; // -1: incomplete
        std::string_view text;
        // Counts bytes of the input, not of the text. The bare line feed row takes 19 bytes but
        // yields a 20-byte text, because its ending becomes CR LF.
        std::size_t consumed;
    };
    // A multi-line reply ends only at a line with the opening code and no hyphen after it, so "231
    // other code" stays inside the 230 reply and a lone "230" closes it. A complete line without a
    // usable code still counts as a reply, with code 0, so the stream can move on.
    const Row rows[] = {
        {"220 ready\r\n", 220, "220 ready\r\n", 11},
        {"220 ready\r\n331 next\r\n", 220, "220 ready\r\n", 11},
        {"220 rea", -1, "", 0},
        {"226 bare line feed\n", 226, "226 bare line feed\r\n", 19},
        {"230-Welcome\r\n  to the server\r\n230 done\r\n", 230,
         "230-Welcome\r\n  to the server\r\n230 done\r\n", 40},
        {"230-Welcome\r\n230-still going\r\n", -1, "", 0},
        {"230-Welcome\r\n231 other code\r\n230\r\n", 230,
         "230-Welcome\r\n231 other code\r\n230\r\n", 34},
        {"hello\r\n", 0, "hello\r\n", 7},
        {"999 out of range\r\n", 0, "999 out of range\r\n", 18},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.bytes));
        const auto reply = parseReply(row.bytes);
        if (row.code < 0) {
            EXPECT_FALSE(reply);
            continue;
        }
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->code, row.code);
        EXPECT_EQ(reply->text, row.text);
        EXPECT_EQ(reply->consumed, row.consumed);
    }
}

TEST(FtpReply, FindsTheEndOfRepliesThatComeInPieces) {
    const std::string_view streams[] = {
        "220 ready\r\n331 next\r\n",
        "230-Welcome\r\n  to the server\r\n230-more\r\n230 done\r\n200 ok\n",
        "230-Welcome\r\n231 other code\r\n230\r\n",
        "hello\r\n220 x\r\n",
        "21\n",
        "230-open\r\n230-still going\r\n",
    };
    for (const std::string_view stream : streams) {
        SCOPED_TRACE(std::string(stream));
        // Byte by byte, as a trickling server sends it: each reply ends where parseReply says.
        std::string buffered;
        // One finder serves the whole stream without a reset, so after reporting an end it must be
        // ready to start again at the front of the shortened buffer.
        FtpReplyEndFinder finder;
        std::size_t offset = 0;
        for (const char byte : stream) {
            buffered += byte;
            // The finder gets everything buffered so far, not just the new byte.
            const auto end = finder.scan(buffered);
            const auto reply = parseReply(buffered);
            ASSERT_EQ(end.has_value(), reply.has_value()) << "at " << offset + buffered.size();
            if (!end) continue;
            EXPECT_EQ(*end, reply->consumed);
            offset += *end;
            buffered.erase(0, *end);
        }
    }
}

TEST(FtpReply, ReadsOnlyThePortOfPassiveReplies) {
    struct Row {
        std::string_view text;
        std::optional<std::uint16_t> port;
    };
    // In a 227 reply the last two numbers are the high and low byte of the port: 195 * 256 + 80 =
    // 50000. The address is ignored, brackets are optional, and a number above 255, a port of 0 or
    // a missing number refuses the reply.
    const Row rows[] = {
        {"227 Entering Passive Mode (127,0,0,1,195,80).", 50000},
        {"227 Entering Passive Mode 10,1,2,3,4,1", 1025},
        {"227 =127,0,0,1,0,21", 21},
        {"229 Entering Extended Passive Mode (|||6446|)", 6446},
        {"229 (!!!1234!)", 1234},
        {"227 Entering Passive Mode (127,0,0,1,256,1)", std::nullopt},
        {"227 Entering Passive Mode (127,0,0,1,0,0)", std::nullopt},
        {"227 Entering Passive Mode (127,0,0,1,4)", std::nullopt},
        {"229 Entering Extended Passive Mode (|||70000|)", std::nullopt},
        {"229 Entering Extended Passive Mode (||6446|)", std::nullopt},
        {"200 PORT command successful", std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.text));
        EXPECT_EQ(parsePassivePort(row.text), row.port);
    }
}

TEST(FtpReply, TakesTheDirectoryOutOfItsQuotes) {
    struct Row {
        std::string_view text;
        std::optional<std::string> directory;
    };
    // A doubled quote inside the quotes stands for one quote character. An empty pair gives an
    // empty directory, which differs from no directory at all, and a 550 is refused even though it
    // holds a quoted path.
    const Row rows[] = {
        {"257 \"/\" is the current directory.\r\n", "/"},
        {"257 \"/up/images\"\r\n", "/up/images"},
        {"257 \"/say \"\"hi\"\"\" is current\r\n", "/say \"hi\""},
        {"257 \"\" empty\r\n", ""},
        {"257 no quotes\r\n", std::nullopt},
        {"257 \"/unterminated\r\n", std::nullopt},
        {"550 \"/\" no\r\n", std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.text));
        EXPECT_EQ(parseDirectoryReply(row.text), row.directory);
    }
}

TEST(InternetError, GivesTableTextsWithTheServersWordsForRefusals) {
    EXPECT_EQ(errorMessage(ErrInternetLoginFailure), "The login request was denied\r\n");
    EXPECT_EQ(errorMessage(0), "");
    EXPECT_EQ(errorMessage(12345), "");

    // The response stays stored for both checks below: the extended error appends it, while the
    // time-out must leave it out.
    setLastResponseInfo("550 No such file or directory.\r\n");
    EXPECT_EQ(errorDescription(ErrInternetExtendedError),
              "The server refused the request.\r\n550 No such file or directory.\r\n");
    EXPECT_EQ(errorDescription(ErrInternetTimeout), "The operation timed out\r\n");
}
