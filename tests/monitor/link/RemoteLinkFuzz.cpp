// Whatever a caller sends, the server answers within the protocol and never holds more than
// one line; whatever a far side sends, the client's readers and transfer plans stay sane, and
// its watch for the modem's hang-up finds the same by looking ahead as by reading.
#include "monitor/link/CarrierWatch.h"
#include "monitor/link/RemoteClientReader.h"
#include "monitor/link/RemoteServerSession.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {

// An archive as the answering side keeps one, so listings and transfers have files to serve:
// images of one byte, of a block and a bit, and of several blocks, next to what is never
// served (an empty image, a folder and a link named like images, another kind of file).
QString archiveFolder() {
    static const QTemporaryDir folder;
    static const bool filled = [] {
        const auto write = [](const QString &name, const QByteArray &bytes) {
            QFile file(folder.filePath(name));
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        return write(QStringLiteral("a.jpg"), QByteArray(1, 'a')) &&
               write(QStringLiteral("B.JPG"), QByteArray(1025, 'b')) &&
               write(QStringLiteral("c.bmp"), QByteArray(3 * 1024, 'c')) &&
               write(QStringLiteral("empty.jpg"), QByteArray()) &&
               write(QStringLiteral("notes.txt"), QByteArray("x")) &&
               QDir(folder.path()).mkdir(QStringLiteral("folder.jpg")) &&
               QFile::link(folder.filePath(QStringLiteral("a.jpg")),
                           folder.filePath(QStringLiteral("link.jpg")));
    }();
    if (!filled) abort();
    return folder.path();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    remotelink::ServerServices services;
    qsizetype sent = 0;
    services.send = [&sent](const QByteArray &b) { sent += b.size(); };
    services.storedPassword = [] { return std::optional<QString>(QStringLiteral("pw")); };
    services.timeText = [] { return QByteArray("00:00:00"); };
    services.dateText = [] { return QByteArray("01-01-2000"); };
    services.versionText = [] { return QByteArray("Morvanel Nidora Build:1"); };
    services.archiveFolder = [] { return archiveFolder(); };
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
    remotelink::CarrierWatch carrier;
    carrier.passOver(qint64(size % 7));
    const bool lostAhead = carrier.lostAhead(bytes);
    bool lost = false;
    for (const char b : bytes)
        lost = carrier.lostAt(b) || lost;
    if (lost != lostAhead) abort();
    remotelink::CarrierWatch::endsWithLoss(bytes);

    const qsizetype cut = bytes.indexOf('\n');
    if (const auto plan = remotelink::planTransfer(bytes.left(cut), bytes.mid(cut + 1)))
        if (plan->lastBlockBytes() < 1 || plan->lastBlockBytes() > remotelink::BlockSize) abort();
    return 0;
}
