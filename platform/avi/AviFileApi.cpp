/*
 * Offers an AVI file interface of counted handles over a reader and a writer built on libavformat.
 * A file handle wraps one or the other, and stream handles lead to it either directly or through a
 * chain of compressed streams, so each call first walks to the root stream and then forwards to
 * its file. Streams hold references to their file or source, and frame readers to their stream, so
 * handles may be released in whatever order suits the caller. When writing, a stream is created
 * first, then its format is set, then samples follow. AVISaveV joins both sides by reading from
 * one file and writing another.
 */
#include "platform/avi/AviFileApi.h"

#include "platform/avi/AviInput.h"
#include "platform/avi/AviOutput.h"
#include "platform/avi/CompressOptionsDialog.h"
#include "platform/avi/Compressors.h"

#include <QFile>
#include <cstring>
#include <memory>
#include <span>

extern "C" {
#include <libavformat/avformat.h>
}

namespace avi {

// The input pointer decides the role: set, the file is a reader and refuses new streams; null, the
// calls go to output. The count starts at one for the caller, and each stream made on the file
// adds one.
struct AviFileObject {
    std::uint32_t references = 1;
    AviOutput output;
    std::unique_ptr<AviInput> input; // set when the file was opened for reading
};

// A stream of a file, or a compressed stream over another stream (source set).
struct AviStreamObject {
    // A stream taken from a file has file set and source null; a compressed one has source set and
    // file null. The one that is set is a counted reference, given back when the stream goes.
    std::uint32_t references = 1;
    PAVIFILE file = nullptr;
    PAVISTREAM source = nullptr;
    AVICOMPRESSOPTIONS options{};
    int index = -1; // the stream's number in a file being read
};

// The reference on the stream keeps the file's input alive for as long as the reader built on it
// exists.
struct AviGetFrameObject {
    PAVISTREAM stream = nullptr;
    std::unique_ptr<FrameReader> reader;
};

namespace {

int libraryUsers = 0;

void addReference(PAVIFILE file) {
    ++file->references;
}

// The stream that holds the samples, and the options a compressed stream adds on the way.
PAVISTREAM writtenStream(PAVISTREAM stream) {
    // Compressed streams can be stacked, so the walk goes on to the root, the only one in the
    // chain that has a file. The argument must not be null.
    while (stream->source)
        stream = stream->source;
    return stream;
}

} // namespace

void AVIFileInit() {
    ++libraryUsers;
}

void AVIFileExit() {
    // An extra exit is ignored, so the count stays at zero and the next init still brings it to
    // one.
    if (libraryUsers > 0) --libraryUsers;
}

int aviLibraryUsers() {
    return libraryUsers;
}

HRESULT AVIFileOpen(PAVIFILE *file, const QString &fileName, std::uint32_t mode, const void *) {
    if (!file) return AVIERR_BADPARAM;
    *file = nullptr;
    // Owned locally until the open succeeds: on an error return the object is destroyed and the
    // caller's handle stays null.
    auto opened = std::make_unique<AviFileObject>();
    if (!(mode & OF_WRITE)) {
        opened->input = std::make_unique<AviInput>();
        if (const HRESULT read = opened->input->open(fileName); read != AVIERR_OK) return read;
        *file = opened.release();
        return AVIERR_OK;
    }
    if (!(mode & OF_CREATE)) return AVIERR_UNSUPPORTED;
    const FileCreation creation =
        mode & OF_CREATE_NEW ? FileCreation::NewOnly : FileCreation::ReplaceExisting;
    if (const HRESULT created = opened->output.create(fileName, creation); created != AVIERR_OK)
        return created;
    *file = opened.release();
    return AVIERR_OK;
}

HRESULT AVIFileCreateStream(PAVIFILE file, PAVISTREAM *stream, const AVISTREAMINFO &info) {
    if (!file || !stream) return AVIERR_BADPARAM;
    *stream = nullptr;
    if (file->input) return AVIERR_READONLY;
    if (const HRESULT added = file->output.addVideoStream(info); added != AVIERR_OK) return added;
    *stream = new AviStreamObject;
    (*stream)->file = file;
    // The stream holds its file, so the caller may release the file handle first; the file is then
    // finished when the stream goes.
    addReference(file);
    return AVIERR_OK;
}

HRESULT AVIMakeCompressedStream(PAVISTREAM *compressed, PAVISTREAM source,
                                const AVICOMPRESSOPTIONS *options, const void *) {
    if (!compressed || !source) return AVIERR_BADPARAM;
    *compressed = nullptr;
    // Uncompressed frames need no compressor, so only other codes are looked up. Null options are
    // accepted and leave the stream with default ones.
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
    // The format goes to the root's file, but the options come from the handle passed in. A plain
    // stream has none to add and passes null.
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
    // One call writes exactly one sample. Both counters were cleared before this check, so a
    // refused call reports nothing written.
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

HRESULT AVIFileInfo(PAVIFILE file, AVIFILEINFO *info, std::int32_t infoBytes) {
    if (!file || !file->input || !info || infoBytes < static_cast<std::int32_t>(sizeof *info))
        return AVIERR_BADPARAM;
    *info = file->input->fileInfo();
    return AVIERR_OK;
}

HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM *stream, FOURCC type, std::int32_t number) {
    if (!file || !stream) return AVIERR_BADPARAM;
    *stream = nullptr;
    if (!file->input) return AVIERR_NODATA;
    const int index = file->input->streamIndex(type, number);
    if (index < 0) return AVIERR_NODATA;
    *stream = new AviStreamObject;
    (*stream)->file = file;
    (*stream)->index = index;
    addReference(file);
    return AVIERR_OK;
}

namespace {

// Finds the reader behind a stream, through compressed layers if there are some. It gives null for
// a null handle and for a file being written, which is how the reading calls turn both away.
AviInput *inputOf(PAVISTREAM stream) {
    if (!stream) return nullptr;
    const PAVISTREAM root = writtenStream(stream);
    return root->file && root->file->input ? root->file->input.get() : nullptr;
}

} // namespace

std::int32_t AVIStreamStart(PAVISTREAM stream) {
    return inputOf(stream) ? 0 : -1;
}

std::int32_t AVIStreamLength(PAVISTREAM stream) {
    AviInput *input = inputOf(stream);
    if (!input) return -1;
    const std::int64_t length = input->streamLength(writtenStream(stream)->index);
    // A length that does not fit 32 bits is reported as a failure rather than cut to a wrong
    // number.
    return length < 0 || length > INT32_MAX ? -1 : static_cast<std::int32_t>(length);
}

HRESULT AVIStreamInfo(PAVISTREAM stream, AVISTREAMINFO *info, std::int32_t infoBytes) {
    AviInput *input = inputOf(stream);
    if (!input || !info || infoBytes < static_cast<std::int32_t>(sizeof *info))
        return AVIERR_BADPARAM;
    *info = input->streamInfo(writtenStream(stream)->index);
    return AVIERR_OK;
}

PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, const void *wantedBitmapInfoHeader) {
    AviInput *input = inputOf(stream);
    if (!input || !wantedBitmapInfoHeader) return nullptr;
    // The header starts with its own 4-byte size, then width at offset 4 and height at 8; the
    // 16-bit bit count sits at 14. The fields are copied out because a void pointer promises no
    // alignment. A height of zero or below is refused later, when the reader does not open.
    std::int32_t size[3] = {};
    std::memcpy(size, wantedBitmapInfoHeader, sizeof size);
    std::uint16_t bitCount = 0;
    std::memcpy(&bitCount, static_cast<const std::uint8_t *>(wantedBitmapInfoHeader) + 14, 2);
    if (bitCount != 24) return nullptr;
    auto reader = std::make_unique<AviGetFrameObject>();
    reader->reader =
        std::make_unique<FrameReader>(*input, writtenStream(stream)->index, size[1], size[2]);
    if (!reader->reader->isOpen()) return nullptr;
    // The reference is taken only once the decoder is open, so the failure returns above have
    // nothing to give back.
    reader->stream = stream;
    ++stream->references;
    return reader.release();
}

const void *AVIStreamGetFrame(PGETFRAME reader, std::int32_t position) {
    return reader ? reader->reader->frame(position) : nullptr;
}

HRESULT AVIStreamGetFrameClose(PGETFRAME reader) {
    if (!reader) return AVIERR_BADPARAM;
    // The order matters: the reader goes first, because releasing the stream may destroy the input
    // that the reader was built on. The pointer is saved because the reader holds it.
    const PAVISTREAM stream = reader->stream;
    delete reader;
    AVIStreamRelease(stream);
    return AVIERR_OK;
}

namespace {

// Copies the packets of one sound stream into a WAV file without decoding them. After an error or
// an abort, result makes the remaining steps fall through to the shared cleanup at the end, so
// nothing allocated here is left behind.
HRESULT saveSound(const QString &fileName, AviInput &input, int index, AVISAVECALLBACK callback) {
    AVFormatContext *output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, "wav", nullptr) < 0 || !output)
        return AVIERR_UNSUPPORTED;
    const AVStream *source = input.stream(index);
    AVStream *sound = avformat_new_stream(output, nullptr);
    HRESULT result = AVIERR_OK;
    if (!sound || avcodec_parameters_copy(sound->codecpar, source->codecpar) < 0)
        result = AVIERR_MEMORY;
    if (result == AVIERR_OK) {
        // The tag comes from the source container; zero lets the WAV muxer choose its own.
        sound->codecpar->codec_tag = 0;
        sound->time_base = source->time_base;
        if (avio_open(&output->pb, QFile::encodeName(fileName).constData(), AVIO_FLAG_WRITE) < 0)
            result = AVIERR_FILEOPEN;
    }
    if (result == AVIERR_OK && avformat_write_header(output, nullptr) < 0)
        result = AVIERR_BADFORMAT;
    // A trailer may follow only a header that was written. It is remembered separately because
    // result can change later, and an aborted save still gets its trailer.
    bool headerWritten = result == AVIERR_OK;
    AVPacket *packet = av_packet_alloc();
    const std::int64_t duration = source->duration > 0 ? source->duration : 0;
    // Earlier reads on the same input may have moved its position, so copying starts with a seek
    // to the beginning.
    if (result == AVIERR_OK) av_seek_frame(input.format(), index, 0, AVSEEK_FLAG_BACKWARD);
    while (result == AVIERR_OK && av_read_frame(input.format(), packet) >= 0) {
        if (packet->stream_index == index) {
            // Kept before rescaling, because the progress is measured in the source's time base:
            // 500 of a duration of 2000 reports 25. Times outside the duration are held within 0
            // to 100, and without a known duration there is no progress report and so no chance to
            // abort.
            const std::int64_t at = packet->pts;
            av_packet_rescale_ts(packet, source->time_base, sound->time_base);
            packet->stream_index = 0;
            if (av_write_frame(output, packet) < 0) result = AVIERR_FILEWRITE;
            if (callback && duration > 0 && at != AV_NOPTS_VALUE &&
                callback(static_cast<std::int32_t>(
                    std::clamp<std::int64_t>(at * 100 / duration, 0, 100))) != 0)
                result = AVIERR_USERABORT;
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (headerWritten && av_write_trailer(output) < 0 && result == AVIERR_OK)
        result = AVIERR_FILEWRITE;
    avio_closep(&output->pb);
    avformat_free_context(output);
    return result;
}

// Decodes each frame to a 24-bit DIB at the stream's own size and passes it to a new writer. The
// stream must have an input, as the pointer is used unchecked; AVISaveV tests that first.
HRESULT saveVideo(const QString &fileName, PAVISTREAM stream, const AVICOMPRESSOPTIONS *options,
                  AVISAVECALLBACK callback) {
    AviInput &input = *inputOf(stream);
    const int index = writtenStream(stream)->index;
    const AVISTREAMINFO info = input.streamInfo(index);
    const int width = info.rcFrame.right;
    const int height = info.rcFrame.bottom;
    FrameReader reader(input, index, width, height);
    if (!reader.isOpen()) return AVIERR_NOCOMPRESSOR;
    AviOutput output;
    HRESULT result = output.create(fileName);
    AVISTREAMINFO header;
    header.fccType = streamtypeVIDEO;
    header.dwScale = info.dwScale;
    header.dwRate = info.dwRate;
    header.rcFrame = info.rcFrame;
    if (result == AVIERR_OK) result = output.addVideoStream(header);
    const std::int64_t length = input.streamLength(index);
    // An unknown length of -1 counts as zero frames, so the body does not run and the division by
    // length below never meets zero.
    for (std::int64_t n = 0; result == AVIERR_OK && n < std::max<std::int64_t>(length, 0); ++n) {
        const auto *dib = static_cast<const std::uint8_t *>(reader.frame(n));
        if (!dib) {
            // A stream may end before its announced length; one with no frame at all is lost.
            if (n == 0) result = AVIERR_FILEREAD;
            break;
        }
        const std::span<const std::uint8_t> packed(dib, reader.frameBytes());
        // The first 40 bytes are the information header and the rest is the bits. The format is
        // set once, before the first sample, and only that sample is flagged as a key frame.
        if (n == 0) result = output.setFormat(packed.first(40), options);
        if (result == AVIERR_OK)
            result = output.writeFrame(n, packed.subspan(40), n == 0 ? AVIIF_KEYFRAME : 0);
        // Counts finished frames: with 200 in all, n = 49 reports 25 and the last one reports 100.
        if (result == AVIERR_OK && callback &&
            callback(static_cast<std::int32_t>((n + 1) * 100 / length)) != 0)
            result = AVIERR_USERABORT;
    }
    // Called after a failure or an abort too, so the file is closed either way; the earlier error
    // is the one returned.
    const HRESULT finished = output.finish();
    return result != AVIERR_OK ? result : finished;
}

} // namespace

HRESULT AVISaveV(const QString &fileName, const void *, AVISAVECALLBACK callback, int streamCount,
                 PAVISTREAM *streams, AVICOMPRESSOPTIONS **options) {
    if (streamCount != 1 || !streams || !streams[0]) return AVIERR_UNSUPPORTED;
    const PAVISTREAM stream = streams[0];
    AviInput *input = inputOf(stream);
    if (!input) return AVIERR_NODATA;
    const int index = writtenStream(stream)->index;
    const FOURCC type = input->streamInfo(index).fccType;
    if (type == streamtypeAUDIO) return saveSound(fileName, *input, index, callback);
    // A compressed stream's own options win over those passed in. With neither, null reaches the
    // writer's setFormat.
    const AVICOMPRESSOPTIONS *chosen = stream->source            ? &stream->options
                                       : (options && options[0]) ? options[0]
                                                                 : nullptr;
    return saveVideo(fileName, stream, chosen, callback);
}

HRESULT AVIFileFinish(PAVIFILE file) {
    if (!file) return AVIERR_BADPARAM;
    if (file->input) return AVIERR_READONLY;
    return file->output.finish();
}

std::uint32_t AVIStreamRelease(PAVISTREAM stream) {
    if (!stream) return 0;
    if (--stream->references > 0) return stream->references;
    // The hold on the source or file is dropped only with the last reference. A stack of
    // compressed streams unwinds by recursion until the root releases the file.
    if (stream->source) AVIStreamRelease(stream->source);
    if (stream->file) AVIFileRelease(stream->file);
    delete stream;
    return 0;
}

std::uint32_t AVIFileRelease(PAVIFILE file) {
    if (!file) return 0;
    if (--file->references > 0) return file->references;
    // The return value is the count, so the result of finishing is not passed on. A caller that
    // must know whether the movie is whole calls AVIFileFinish before the last release.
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

FOURCC mmioStringToFOURCC(const QString &text, std::uint32_t flags) {
    // Latin-1 gives one byte per character, and cutting then padding leaves exactly four to index:
    // "ab" becomes "ab" and two blanks, while an empty text becomes four blanks.
    const QByteArray bytes =
        ((flags & MMIO_TOUPPER) ? text.toUpper() : text).toLatin1().left(4).leftJustified(4, ' ');
    return mmioFOURCC(bytes[0], bytes[1], bytes[2], bytes[3]);
}

} // namespace avi
