/*
 * Recognises complete replies in the bytes an FTP server has sent so far and extracts the port or
 * directory some of them carry. parseReply builds the text and length of a reply in one pass from
 * the start, while FtpReplyEndFinder remembers its place between calls and reports only the
 * length. Both judge lines with leadingCode, so a change to what ends a reply has to be made in
 * both. The port and directory parsers work on reply text and first check that its code is one
 * they handle.
 */
#include "platform/inet/FtpReply.h"

#include <charconv>

namespace inet {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Only the first three characters count, so "220-Hello" and "220" both give 220. Numbers outside
// 100..599, such as "042", are treated as no code at all.
std::optional<int> leadingCode(std::string_view line) {
    if (line.size() < 3 || !isDigit(line[0]) || !isDigit(line[1]) || !isDigit(line[2]))
        return std::nullopt;
    const int code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    if (code < 100 || code > 599) return std::nullopt;
    return code;
}

// One line without its terminator, and the position after the terminator; nothing while the
// line is incomplete. A bare "\n" ends a line as well as "\r\n".
std::optional<std::pair<std::string_view, std::size_t>> nextLine(std::string_view bytes,
                                                                 std::size_t from) {
    const std::size_t end = bytes.find('\n', from);
    if (end == std::string_view::npos) return std::nullopt;
    std::size_t contentEnd = end;
    // The bound at from keeps an empty line from taking a '\r' that belongs before it. For
    // "ab\r\ncd" from 0 the result is "ab" and position 4.
    if (contentEnd > from && bytes[contentEnd - 1] == '\r') --contentEnd;
    return std::make_pair(bytes.substr(from, contentEnd - from), end + 1);
}

// The port comes as two bytes, high one first: 19 and 137 give 19 * 256 + 137 = 5001.
std::optional<std::uint16_t> portFrom(int high, int low) {
    if (high < 0 || high > 255 || low < 0 || low > 255) return std::nullopt;
    const int port = high * 256 + low;
    if (port == 0) return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

// Moves pos past the digits on success and leaves it alone on failure. A number too large for int
// fails in from_chars, and a minus sign, which from_chars accepts, is caught by the check below
// zero.
std::optional<int> readNumber(std::string_view text, std::size_t &pos) {
    int value = 0;
    const auto result = std::from_chars(text.data() + pos, text.data() + text.size(), value);
    if (result.ec != std::errc() || value < 0) return std::nullopt;
    pos = static_cast<std::size_t>(result.ptr - text.data());
    return value;
}

std::optional<std::uint16_t> parseExtendedPassive(std::string_view text) {
    const std::size_t open = text.find('(');
    // Guarantees that the three delimiters and at least one character after them can be read. The
    // delimiter is whatever follows the bracket, so "(!!!6446!)" works like "(|||6446|)".
    if (open == std::string_view::npos || open + 4 >= text.size()) return std::nullopt;
    const char delimiter = text[open + 1];
    if (text[open + 2] != delimiter || text[open + 3] != delimiter) return std::nullopt;
    std::size_t pos = open + 4;
    const auto port = readNumber(text, pos);
    if (!port || pos >= text.size() || text[pos] != delimiter) return std::nullopt;
    if (*port == 0 || *port > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(*port);
}

std::optional<std::uint16_t> parseClassicPassive(std::string_view text) {
    // The six numbers follow the code; some servers put them in brackets, some do not.
    std::size_t pos = 3;
    while (pos < text.size() && !isDigit(text[pos]))
        ++pos;
    int numbers[6] = {};
    // The first four numbers are read only to get to the last two, which alone are held to 0..255.
    for (int i = 0; i < 6; ++i) {
        const auto number = readNumber(text, pos);
        if (!number) return std::nullopt;
        numbers[i] = *number;
        if (i < 5) {
            if (pos >= text.size() || text[pos] != ',') return std::nullopt;
            ++pos;
        }
    }
    return portFrom(numbers[4], numbers[5]);
}

} // namespace

std::optional<FtpReply> parseReply(std::string_view buffered) {
    const auto first = nextLine(buffered, 0);
    if (!first) return std::nullopt;
    const auto code = leadingCode(first->first);
    FtpReply reply;
    // Consuming the bad line lets the caller drop it and go on with the bytes behind it.
    if (!code) {
        reply.code = 0;
        reply.text = std::string(first->first) + "\r\n";
        reply.consumed = first->second;
        return reply;
    }
    reply.code = *code;
    reply.text = std::string(first->first) + "\r\n";
    std::size_t pos = first->second;
    const bool multiLine = first->first.size() > 3 && first->first[3] == '-';
    if (!multiLine) {
        reply.consumed = pos;
        return reply;
    }
    // A multi-line reply ends with a line that starts with the same code and a blank.
    for (;;) {
        const auto line = nextLine(buffered, pos);
        // The text gathered so far is dropped; the next call begins again at the first line.
        if (!line) return std::nullopt;
        reply.text += std::string(line->first) + "\r\n";
        pos = line->second;
        const std::string_view content = line->first;
        // After "220-Welcome", the lines "220-more" and "230 other" are only text; "220 ready" or
        // a bare "220" ends the reply.
        if (content.size() >= 3 && leadingCode(content) == code &&
            (content.size() == 3 || content[3] == ' ')) {
            reply.consumed = pos;
            return reply;
        }
    }
}

// Between calls the buffer may only grow at its end, since both positions are offsets into it.
std::optional<std::size_t> FtpReplyEndFinder::scan(std::string_view buffered) {
    for (;;) {
        const std::size_t end = buffered.find('\n', searchFrom_);
        if (end == std::string_view::npos) {
            // Only the search position moves; lineStart_ stays, so the unfinished line is judged
            // whole once its end arrives.
            searchFrom_ = buffered.size();
            return std::nullopt;
        }
        std::string_view content = buffered.substr(lineStart_, end - lineStart_);
        if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
        lineStart_ = searchFrom_ = end + 1;
        bool last = false;
        if (code_ < 0) {
            const auto code = leadingCode(content);
            // A first line without a code, or without a '-' behind it, is a whole reply by itself,
            // as in parseReply.
            last = !code || content.size() <= 3 || content[3] != '-';
            if (code) code_ = *code;
        } else {
            last = leadingCode(content) == code_ && (content.size() == 3 || content[3] == ' ');
        }
        // The reset sets the offsets back to 0, which fits only after the caller has removed the
        // returned number of bytes.
        if (last) {
            *this = {};
            return end + 1;
        }
    }
}

std::optional<std::uint16_t> parsePassivePort(std::string_view replyText) {
    const auto code = leadingCode(replyText);
    if (code == 229) return parseExtendedPassive(replyText);
    if (code == 227) return parseClassicPassive(replyText);
    return std::nullopt;
}

std::optional<std::string> parseDirectoryReply(std::string_view replyText) {
    if (leadingCode(replyText) != 257) return std::nullopt;
    const std::size_t open = replyText.find('"');
    if (open == std::string_view::npos) return std::nullopt;
    std::string directory;
    for (std::size_t pos = open + 1; pos < replyText.size(); ++pos) {
        const char c = replyText[pos];
        if (c == '\r' || c == '\n') return std::nullopt;
        if (c != '"') {
            directory += c;
            continue;
        }
        // A doubled quote is part of the name and a single one ends it: 257 "/a""b" created gives
        // /a"b.
        if (pos + 1 < replyText.size() && replyText[pos + 1] == '"') {
            directory += '"';
            ++pos;
            continue;
        }
        return directory;
    }
    return std::nullopt;
}

} // namespace inet
