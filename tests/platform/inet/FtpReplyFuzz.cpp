// Feeds arbitrary server bytes through the reply parsers the control channel relies on.
#include "platform/inet/FtpReply.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    while (!bytes.empty()) {
        const auto reply = inet::parseReply(bytes);
        // The incremental finder, given the bytes in two pieces, agrees with the parser.
        inet::FtpReplyEndFinder finder;
        const auto early = finder.scan(bytes.substr(0, bytes.size() / 2));
        const auto end = early ? early : finder.scan(bytes);
        if (end.has_value() != reply.has_value() || (end && *end != reply->consumed))
            __builtin_trap();
        if (!reply) break;
        if (reply->consumed == 0 || reply->consumed > bytes.size()) __builtin_trap();
        inet::parsePassivePort(reply->text);
        inet::parseDirectoryReply(reply->text);
        bytes.remove_prefix(reply->consumed);
    }
    return 0;
}
