// Feeds arbitrary server bytes through the reply parsers the control channel relies on.
#include "platform/inet/FtpReply.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    while (!bytes.empty()) {
        const auto reply = inet::parseReply(bytes);
        if (!reply) break;
        if (reply->consumed == 0 || reply->consumed > bytes.size()) __builtin_trap();
        inet::parsePassivePort(reply->text);
        inet::parseDirectoryReply(reply->text);
        bytes.remove_prefix(reply->consumed);
    }
    return 0;
}
