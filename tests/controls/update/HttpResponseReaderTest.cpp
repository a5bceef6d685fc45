// The downloader's reading of answers, fed in every split the network may choose.
#include "controls/update/HttpResponseReader.h"

#include <gtest/gtest.h>
#include <vector>

using State = HttpResponseReader::State;

namespace {

// The body is kept for a failed answer too, since part of it may have been handed out before the
// failure.
struct Outcome {
    State state;
    QByteArray body;
};

// Feeds the answer in pieces of pieceBytes (the whole at once for 0), then the server's close.
Outcome read(const QByteArray &answer, qsizetype pieceBytes, bool close = true) {
    // One reader and one body serve all pieces: the reader carries its place in the answer from
    // feed to feed, and the body grows with each.
    HttpResponseReader reader;
    QByteArray body;
    // The step must stay above 0 or the loop would not advance; the last piece is cut to what is
    // left, so 10 bytes in sevens go as 7 and 3.
    const qsizetype step = pieceBytes == 0 ? std::max<qsizetype>(1, answer.size()) : pieceBytes;
    // Feeding stops at the first failure, so a failed reader is given nothing more.
    for (qsizetype at = 0; at < answer.size() && reader.state() != State::Failed; at += step)
        reader.feed(QByteArrayView(answer).sliced(at, std::min(step, answer.size() - at)), body);
    // Without the close, the state is the one the bytes alone led to.
    return {close ? reader.finish() : reader.state(), body};
}

} // namespace

TEST(HttpResponseReader, ReadsTheBodyHoweverTheBlocksSplitIt) {
    // The length is given because the first byte is zero, which would end a plain C string at
    // once. The blank line inside must come through as body and not be taken for the end of a
    // header.
    const QByteArray binary("\x00\r\n\r\n\xff body", 11);
    struct Row {
        const char *scenario;
        QByteArray answer;
        State state;
        QByteArray body;
    };
    // Chunk sizes are hexadecimal, so "A" announces ten bytes; what follows ";" and the trailer
    // lines stay out of the body. With neither a length nor chunks the server's close ends the
    // body, but it fails an answer one byte short, 11 of 12. One byte too many, 11 of 10, fails as
    // well.
    const Row rows[] = {
        {"by length", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n" + binary, State::Complete,
         binary},
        {"name in other case", "HTTP/1.1 200 OK\r\ncontent-LENGTH: 3\r\n\r\nabc", State::Complete,
         "abc"},
        {"by close", "HTTP/1.1 200 OK\r\nServer: x\r\n\r\n" + binary, State::Complete, binary},
        {"empty by length", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", State::Complete, ""},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;x=y\r\nabcd\r\nA\r\n0123456789\r\n"
         "0\r\nTrailer: t\r\n\r\n",
         State::Complete, "abcd0123456789"},
        {"chunked beats length",
         "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: Chunked\r\n\r\n"
         "3\r\nabc\r\n0\r\n\r\n",
         State::Complete, "abc"},
        {"bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", State::Complete, "ok"},
        {"short of its length", "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n" + binary,
         State::Failed, binary},
        {"past its length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n" + binary, State::Failed,
         ""},
        {"chunks without the last",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n", State::Failed,
         "abcd"},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabcd\r\n",
         State::Failed, ""},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nabc", State::Failed, ""},
        {"no status", "garbage\r\n\r\nabc", State::Failed, ""},
        {"closed in the header", "HTTP/1.1 200 OK\r\nContent-Len", State::Failed, ""},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabc",
         State::Failed, ""},
    };
    for (const auto &row : rows) {
        // 0 feeds the whole answer at once; single bytes put a break at every possible place, also
        // between CR and LF and within a chunk size.
        for (qsizetype piece : {0, 1, 3, 7}) {
            SCOPED_TRACE(std::string(row.scenario) + " in pieces of " + std::to_string(piece));
            const Outcome outcome = read(row.answer, piece);
            EXPECT_EQ(outcome.state, row.state);
            // A failed answer may have handed out a part; a complete one hands out all of it.
            if (row.state == State::Complete) {
                EXPECT_EQ(outcome.body, row.body);
            }
            EXPECT_TRUE(row.body.startsWith(outcome.body) || outcome.state == State::Failed);
        }
    }
}

TEST(HttpResponseReader, HeaderIsGatheredUpToItsLimitAndNeverWrittenAsBody) {
    // Each filler line is 1,012 bytes: 10 for the name, 1,000 for the value and 2 for the line
    // end.
    const QByteArray filler = "X-Filler: " + QByteArray(1000, 'f') + "\r\n";
    QByteArray longHeader = "HTTP/1.1 200 OK\r\n";
    // The loop ends less than 1,012 bytes past the limit minus 2,000, so the header still fits
    // with its closing blank line. The three fillers added later, 3,036 bytes, carry it over the
    // limit.
    while (longHeader.size() < HttpResponseReader::MaximumHeaderBytes - 2000)
        longHeader += filler;
    const Outcome fits = read(longHeader + "\r\nbody", 1000);
    EXPECT_EQ(fits.state, State::Complete);
    EXPECT_EQ(fits.body, "body");
    longHeader += filler + filler + filler;
    // Neither a blank line nor a close is sent, so only the header's size can bring about the
    // failure.
    const Outcome tooLong = read(longHeader, 1000, false);
    EXPECT_EQ(tooLong.state, State::Failed);
    EXPECT_TRUE(tooLong.body.isEmpty());
}

TEST(HttpResponseReader, StatusCodeIsTheNumberAfterTheFirstBlank) {
    struct Row {
        QByteArray text;
        int code;
    };
    // Several blanks before the number are passed over. Without a blank, without digits, or with a
    // number too large for an int, the code is 0.
    const Row rows[] = {{"HTTP/1.1 200 OK", 200}, {"HTTP/1.0 404 Not Found\r\n", 404},
                        {"HTTP/1.1  302", 302},   {"HTTP/1.1 abc", 0},
                        {"nothing", 0},           {"HTTP/1.1 99999999999999", 0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(HttpStatusCode(row.text), row.code);
    }
}
