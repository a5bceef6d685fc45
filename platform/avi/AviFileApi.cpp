#include "platform/avi/AviFileApi.h"

#include "platform/avi/AviOutput.h"
#include "platform/avi/CompressOptionsDialog.h"
#include "platform/avi/Compressors.h"

#include <memory>
#include <span>

namespace avi {

struct AviFileObject {
    std::uint32_t references = 1;
    AviOutput output;
};

// A stream of a file, or a compressed stream over another stream (source set).
struct AviStreamObject {
    std::uint32_t references = 1;
    PAVIFILE file = nullptr;
    PAVISTREAM source = nullptr;
    AVICOMPRESSOPTIONS options{};
};

namespace {

int libraryUsers = 0;

void addReference(PAVIFILE file) {
    ++file->references;
}

// The stream that holds the samples, and the options a compressed stream adds on the way.
PAVISTREAM writtenStream(PAVISTREAM stream) {
    while (stream->source)
        stream = stream->source;
    return stream;
}

} // namespace

void AVIFileInit() {
    ++libraryUsers;
}

void AVIFileExit() {
    if (libraryUsers > 0) --libraryUsers;
}

int aviLibraryUsers() {
    return libraryUsers;
}

HRESULT AVIFileOpen(PAVIFILE *file, const QString &fileName, std::uint32_t mode, const void *) {
    if (!file) return AVIERR_BADPARAM;
    *file = nullptr;
    if (!(mode & OF_WRITE) || !(mode & OF_CREATE)) return AVIERR_UNSUPPORTED;
    auto opened = std::make_unique<AviFileObject>();
    if (const HRESULT created = opened->output.create(fileName); created != AVIERR_OK)
        return created;
    *file = opened.release();
    return AVIERR_OK;
}

HRESULT AVIFileCreateStream(PAVIFILE file, PAVISTREAM *stream, const AVISTREAMINFO &info) {
    if (!file || !stream) return AVIERR_BADPARAM;
    *stream = nullptr;
    if (const HRESULT added = file->output.addVideoStream(info); added != AVIERR_OK) return added;
    *stream = new AviStreamObject;
    (*stream)->file = file;
    addReference(file);
    return AVIERR_OK;
}

HRESULT AVIMakeCompressedStream(PAVISTREAM *compressed, PAVISTREAM source,
                                const AVICOMPRESSOPTIONS *options, const void *) {
    if (!compressed || !source) return AVIERR_BADPARAM;
    *compressed = nullptr;
    if (options && !isFullFrames(options->fccHandler) && !compressorOf(options->fccHandler))
        return AVIERR_NOCOMPRESSOR;
    *compressed = new AviStreamObject;
    (*compressed)->source = source;
    if (options) (*compressed)->options = *options;
    ++source->references;
    return AVIERR_OK;
}

HRESULT AVIStreamSetFormat(PAVISTREAM stream, std::int32_t, const void *format,
                           std::int32_t formatBytes) {
    if (!stream || !format || formatBytes <= 0) return AVIERR_BADPARAM;
    const PAVISTREAM target = writtenStream(stream);
    if (!target->file) return AVIERR_READONLY;
    return target->file->output.setFormat(
        std::span(static_cast<const std::uint8_t *>(format), static_cast<std::size_t>(formatBytes)),
        stream->source ? &stream->options : nullptr);
}

HRESULT AVIStreamWrite(PAVISTREAM stream, std::int32_t start, std::int32_t samples,
                       const void *buffer, std::int32_t bufferBytes, std::uint32_t flags,
                       std::int32_t *samplesWritten, std::int32_t *bytesWritten) {
    if (samplesWritten) *samplesWritten = 0;
    if (bytesWritten) *bytesWritten = 0;
    if (!stream || !buffer || bufferBytes <= 0 || samples != 1) return AVIERR_BADPARAM;
    const PAVISTREAM target = writtenStream(stream);
    if (!target->file) return AVIERR_READONLY;
    const HRESULT written = target->file->output.writeFrame(
        start,
        std::span(static_cast<const std::uint8_t *>(buffer), static_cast<std::size_t>(bufferBytes)),
        flags);
    if (written == AVIERR_OK) {
        if (samplesWritten) *samplesWritten = 1;
        if (bytesWritten) *bytesWritten = bufferBytes;
    }
    return written;
}

std::uint32_t AVIStreamRelease(PAVISTREAM stream) {
    if (!stream) return 0;
    if (--stream->references > 0) return stream->references;
    if (stream->source) AVIStreamRelease(stream->source);
    if (stream->file) AVIFileRelease(stream->file);
    delete stream;
    return 0;
}

std::uint32_t AVIFileRelease(PAVIFILE file) {
    if (!file) return 0;
    if (--file->references > 0) return file->references;
    file->output.finish();
    delete file;
    return 0;
}

int AVISaveOptions(QWidget *owner, std::uint32_t flags, int streamCount, PAVISTREAM *streams,
                   AVICOMPRESSOPTIONS **options) {
    if (streamCount < 1 || !streams || !options || !options[0]) return 0;
    return CompressOptionsDialog::ask(owner, flags, *options[0]) ? 1 : 0;
}

HRESULT AVISaveOptionsFree(int, AVICOMPRESSOPTIONS **) {
    // The options hold no buffers of their own here.
    return AVIERR_OK;
}

} // namespace avi
