// FTP server replies as bytes: the three-digit code and text of a (possibly multi-line)
// reply, and the addresses and paths that some replies carry. Pure functions over bytes, so
// the control channel only collects what the server sends and the parsers can be fuzzed alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace inet {

struct FtpReply {
    int code = 0;             // 100..599
    std::string text;         // every line of the reply, each ended by "\r\n"
    std::size_t consumed = 0; // bytes of the input the reply took
};

// The first complete reply at the start of buffered, or nothing while more bytes are needed.
// A line that does not start with a code is kept in the text of a multi-line reply; a first
// line without a code is a protocol error (code 0 with consumed set to that line).
std::optional<FtpReply> parseReply(std::string_view buffered);

// Finds where the reply at the start of a buffer ends while the buffer grows at its end,
// looking at every byte once: a server that trickles a long reply costs no more than one
// that sends it whole. Agrees with parseReply's consumed.
class FtpReplyEndFinder {
public:
    // The reply's length once its last line is in buffered; then the finder starts afresh
    // for the next reply, which the caller moves to the start of the buffer.
    std::optional<std::size_t> scan(std::string_view buffered);

private:
    std::size_t lineStart_ = 0;  // the first line not yet judged
    std::size_t searchFrom_ = 0; // where its end is looked for
    int code_ = -1;              // the code of a multi-line reply, once its first line is in
};

// The port number of a passive-mode reply: "227 ... (h1,h2,h3,h4,p1,p2)" or
// "229 ... (|||port|)". The host part of a 227 reply is deliberately not returned: data
// connections go to the server the control connection talks to.
std::optional<std::uint16_t> parsePassivePort(std::string_view replyText);

// The directory of a "257" reply: the text between the first pair of quotes, with doubled
// quotes standing for one.
std::optional<std::string> parseDirectoryReply(std::string_view replyText);

} // namespace inet
