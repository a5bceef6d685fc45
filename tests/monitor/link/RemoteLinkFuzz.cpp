// Whatever a caller sends, the server answers within the protocol and never holds more than
// one line; whatever a far side sends, the client's readers and transfer plans stay sane.
#include "monitor/link/RemoteClientReader.h"
#include "monitor/link/RemoteServerSession.h"

#include <QDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    remotelink::ServerServices services;
    qsizetype sent = 0;
    services.send = [&sent](const QByteArray &b) { sent += b.size(); };
    services.storedPassword = [] { return std::optional<QString>(QStringLiteral("pw")); };
    services.timeText = [] { return QByteArray("00:00:00"); };
    services.dateText = [] { return QByteArray("01-01-2000"); };
    services.versionText = [] { return QByteArray("Morvanel Nidora Build:1"); };
    services.archiveFolder = [] { return QDir::tempPath() + QStringLiteral("/no-such-archive"); };
    services.takeSnapshot = [] {};
    remotelink::RemoteServerSession server(services);
    remotelink::SteadyClock::time_point now{};
    server.start(size % 2 == 0, now);
    server.received(bytes, now);
    server.poll(now + std::chrono::seconds(31));

    remotelink::ClientLineReader lines, prompts;
    for (const char b : bytes) {
        lines.lineByte(b);
        prompts.promptByte(b, "COMMAND>");
    }
    const qsizetype cut = bytes.indexOf('\n');
    if (const auto plan = remotelink::planTransfer(bytes.left(cut), bytes.mid(cut + 1)))
        if (plan->lastBlockBytes() < 1 || plan->lastBlockBytes() > remotelink::BlockSize) abort();
    return 0;
}
