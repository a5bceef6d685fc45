// The decoders and text helpers of the web server, as tables of cases.
#include "common/windowsapi/WindowsAPI.h"
#include "webcam/webserver/Base64Decode.h"
#include "webcam/webserver/CanonicalPath.h"
#include "webcam/webserver/EncodeString.h"
#include "webcam/webserver/RightsFile.h"
#include "webcam/webserver/UrlDecode.h"

#include <gtest/gtest.h>

using namespace webserver;

namespace {

// Builds the text from character codes, so a row can expect code 0, which would end a plain
// literal, or codes above 127, which a literal would read as UTF-8.
QString chars(std::initializer_list<int> codes) {
    QString text;
    for (int code : codes)
        text += QChar(code);
    return text;
}

} // namespace

TEST(Base64Decode, DecodesGroupsAndFillMarks) {
    struct Row {
        QString encoded;
        QString decoded;
    };
    // Each decoded byte becomes the character of the same code: "//79" holds the six-bit values
    // 63, 63, 59 and 61, which join into FF FE FD. Fill marks in front count as zero bits, so
    // "==YQ" is 0, 0, 24, 16 and gives the bytes 0, 6 and 16. Characters outside the alphabet
    // count as zero too.
    const Row rows[] = {
        {"QWxhZGRpbjpvcGVuIHNlc2FtZQ==", "Aladdin:open sesame"},
        {"YWI=", "ab"}, // one fill mark: two characters
        {"YQ==", "a"},  // two fill marks: one character
        {"YWJj", "abc"},
        {"", ""},
        {"//79", chars({0xFF, 0xFE, 0xFD})},
        {"YWJjZA", "abcd"}, // a short last group gives one byte fewer than its characters
        {"Y", ""},
        {"!!!!", chars({0, 0, 0})},
        {"YQ=A", "a"}, // a fill mark in the third place ends the group after one byte
        {"==YQ", chars({0, 6, 16})},
    };
    for (const auto &row : rows) {
        // Names the row in a failure; as EXPECT_EQ does not stop the test, the rows after it are
        // still checked.
        SCOPED_TRACE(row.encoded.toStdString());
        EXPECT_EQ(Base64Decode(row.encoded), row.decoded);
    }
}

TEST(UrlDecode, TurnsPlusAndPercentEscapesIntoCharacters) {
    struct Row {
        QString encoded;
        QString decoded;
    };
    // Escapes are turned into characters one by one and not joined as UTF-8, so "%C3%A9" stays two
    // characters. An escape takes up to two characters after the "%" whether or not they are
    // digits: in "%4zB" the z is used up and B remains.
    const Row rows[] = {
        {"webcam", "webcam"},
        {"a+b", "a b"},
        {"%41%62c", "Abc"},
        {"%2B%2b", "++"},
        {"50%", chars({'5', '0', 0})}, // "%" at the very end: code 0
        {"%4", chars({4})},
        {"%zzA", chars({0, 'A'})}, // no hexadecimal digit: code 0, both skipped
        {"%4zB", chars({4, 'B'})},
        {"%C3%A9", chars({0xC3, 0xA9})},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.encoded.toStdString());
        EXPECT_EQ(UrlDecode(row.encoded), row.decoded);
    }
}

TEST(CanonicalPath, SpellsEquivalentPathsAlike) {
    struct Row {
        QString path;
        QString canonical;
    };
    // A ".." removes the folder before it and is dropped when there is none, so "../../secure/x"
    // cannot climb above the root. An ending slash is kept, and "a/b/.." becomes "a/" because it
    // names a folder. With one spelling left, a path can be compared with a folder prefix as plain
    // text.
    const Row rows[] = {
        {"secure/page.htm", "secure/page.htm"},
        {"./secure/page.htm", "secure/page.htm"},
        {"secure//page.htm", "secure/page.htm"},
        {"secure\\page.htm", "secure/page.htm"},
        {"/secure/page.htm", "secure/page.htm"},
        {"open/../secure/page.htm", "secure/page.htm"},
        {"../../secure/x", "secure/x"},
        {"secure/./", "secure/"},
        {"a/b/..", "a/"},
        {"", ""},
        {"/", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        EXPECT_EQ(canonicalRequestPath(row.path), row.canonical);
    }
}

TEST(RightsFile, ReadsFieldsAsSequentialTextInputDoes) {
    struct Row {
        QString content;
        QStringList fields;
    };
    // Quotes protect a comma, and what follows the closing quote up to the next comma is dropped,
    // as "tail" is here. Unquoted fields lose their surrounding spaces. CR, LF and the pair each
    // end a field, and a line end at the close of the text adds no empty one.
    const Row rows[] = {
        {"\"a\",\"b\"\r\n\"c\",1\r\n", {"a", "b", "c", "1"}},
        {"  plain , spaced  ,x", {"plain", "spaced", "x"}},
        {"\"with, comma\",\"q\"tail,next", {"with, comma", "q", "next"}},
        {"one\ntwo\rthree", {"one", "two", "three"}},
        {"\"unterminated", {"unterminated"}},
        {"", {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.content.toStdString());
        EXPECT_EQ(sequentialFields(row.content), row.fields);
    }
}

TEST(EncodeString, GivesWhatTheSharedScramblerGives) {
    // Besides plain words, the texts cover the empty string, codes at the edges of the one-byte
    // range and the euro sign, which lies beyond it.
    const QString texts[] = {
        "", "alice", "KRELSTOV", "Pa55 w0rd!", chars({0xF0, 0xFF, 0x7F}), QStringLiteral("\u20AC")};
    for (int mode : {1, 2, 3}) {
        for (const auto &text : texts) {
            SCOPED_TRACE(text.toStdString() + " mode " + std::to_string(mode));
            EXPECT_EQ(webserver::EncodeString(mode, text), windowsapi::EncodeString(mode, text));
        }
    }
    // The loop above only shows that the two functions agree; this fixed result would also catch a
    // change made to both. Each letter moves 13 places here, as from a to n.
    EXPECT_EQ(webserver::EncodeString(2, "alice"), QStringLiteral("nyvpr"));
}
