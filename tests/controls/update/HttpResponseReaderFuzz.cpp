// Feeds arbitrary server bytes to the downloader's answer reader, whole and split in two at a
// point the input chooses: how the network splits an answer must never change what is read.
#include "controls/update/HttpResponseReader.h"

#include <cstddef>
#include <cstdint>

namespace {

struct Read {
    HttpResponseReader::State state;
    QByteArray body;
};

Read readInPieces(QByteArrayView bytes, qsizetype split) {
    HttpResponseReader reader;
    QByteArray body;
    reader.feed(bytes.first(split), body);
    reader.feed(bytes.sliced(split), body);
    return {reader.finish(), body};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data) + 1,
                               static_cast<qsizetype>(size - 1));
    const qsizetype split = bytes.isEmpty() ? 0 : data[0] % (bytes.size() + 1);
    const Read whole = readInPieces(bytes, bytes.size());
    const Read pieces = readInPieces(bytes, split);
    if (whole.state != pieces.state) __builtin_trap();
    if (whole.state == HttpResponseReader::State::Complete && whole.body != pieces.body)
        __builtin_trap();
    if (whole.body.size() > bytes.size()) __builtin_trap();
    return 0;
}
