/*
 * Builds test bitmaps in memory, turns them into movies through the AVI file calls, and measures
 * the result with ffmpeg and ffprobe run as child processes. New bitmaps start from one zeroed
 * header-and-rows layout that the makers then fill, while both movie writers end in a single
 * routine that differs only in where the frame bits lie. The readers start a tool, wait for it and
 * parse its output. A tool that fails throws nothing: it shows up as a black bitmap, an empty
 * list, -1 or a PSNR of 0, so a test has to check for those values.
 */
#include "tests/platform/avi/MovieFixtures.h"

#include "platform/avi/AviFileApi.h"
#include "platform/ui/DialogSeam.h"
#include "tests/support/GuardedBuffer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <cstring>
#include <random>

namespace movie_fixtures {
namespace {

// Copies the value in the machine's own byte order, which is the order bitmap headers use on a
// little-endian machine. The vector is not grown, so the four bytes from at must already be there.
void putLittle32(std::vector<std::uint8_t> &bytes, std::size_t at, std::uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

// Bytes in one row, rounded up to whole 32-bit words. For example, 37 pixels of 24 bits are 888
// bits: (888 + 31) / 32 is 28 words, so 112 bytes, of which 111 hold pixels.
int strideOf(int width, int bitCount) {
    return ((width * bitCount + 31) / 32) * 4;
}

// Lays out a 40-byte information header by byte offset and zeroed rows after it. Fields not set
// here stay zero, among them the compression field, which marks the pixels as plain uncompressed
// RGB. Makers of palette bitmaps append their table to info later, which leaves these offsets
// valid.
Bitmap emptyBitmap(int width, int height, int bitCount) {
    Bitmap b;
    b.width = width;
    b.height = height;
    b.info.assign(40, 0);
    putLittle32(b.info, 0, 40);
    putLittle32(b.info, 4, static_cast<std::uint32_t>(width));
    putLittle32(b.info, 8, static_cast<std::uint32_t>(height));
    b.info[12] = 1;
    b.info[14] = static_cast<std::uint8_t>(bitCount);
    b.bits.assign(static_cast<std::size_t>(strideOf(width, bitCount) * height), 0);
    putLittle32(b.info, 20, static_cast<std::uint32_t>(b.bits.size()));
    return b;
}

// Gives the tool's standard output, or nothing when it does not start, takes longer than two
// minutes or exits with an error. Callers cannot tell such a failure from a run that printed
// nothing.
QByteArray run(const QStringList &arguments, const QString &program = QStringLiteral("ffmpeg")) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120'000) || process.exitCode() != 0) return {};
    return process.readAllStandardOutput();
}

// Top-down BGR24 rows without padding become the bitmap's bottom-up padded rows.
Bitmap fromTopDownBgr(const QByteArray &bgr, int width, int height) {
    Bitmap b = emptyBitmap(width, height, 24);
    const int stride = strideOf(width, 24);
    // Bytes of any other length, such as the empty result of a failed run, leave the bitmap black
    // instead of being read past their end.
    if (bgr.size() != width * height * 3) return b;
    for (int row = 0; row < height; ++row)
        std::memcpy(b.bits.data() + (height - 1 - row) * stride, bgr.constData() + row * width * 3,
                    static_cast<std::size_t>(width * 3));
    return b;
}

} // namespace

Bitmap paletteBitmap(int width, int height, int bitCount, const std::vector<QColor> &table,
                     int (*index)(int x, int y)) {
    Bitmap b = emptyBitmap(width, height, bitCount);
    const int stride = strideOf(width, bitCount);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The mask keeps an index from spilling into neighbouring pixels, but it does not
            // check the table: index must stay below table.size() for the colour to exist.
            const int value = index(x, y) & ((1 << bitCount) - 1);
            std::uint8_t &byte =
                b.bits[static_cast<std::size_t>((height - 1 - y) * stride + x * bitCount / 8)];
            // At 4 bits, pixel x = 5 lies in byte 20 / 8 = 2 with shift 8 - 4 - 4 = 0, the low
            // half; x = 4 lies in the same byte with shift 4.
            const int shift = 8 - bitCount - (x * bitCount) % 8; // leftmost pixel in high bits
            // Or-ing is enough because the rows start zeroed and each pixel is set once.
            byte |= static_cast<std::uint8_t>(value << shift);
        }
    for (const QColor &colour : table) {
        b.info.push_back(static_cast<std::uint8_t>(colour.blue()));
        b.info.push_back(static_cast<std::uint8_t>(colour.green()));
        b.info.push_back(static_cast<std::uint8_t>(colour.red()));
        b.info.push_back(0);
    }
    // The count of colours used is stored because the table may be shorter than the depth allows;
    // zero here would mean a full table.
    putLittle32(b.info, 32, static_cast<std::uint32_t>(table.size()));
    return b;
}

Bitmap solidBitmap(int width, int height, QColor colour, int bitCount) {
    Bitmap b = emptyBitmap(width, height, bitCount);
    const int stride = strideOf(width, bitCount);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            std::uint8_t *pixel = b.bits.data() + row * stride + x * bitCount / 8;
            if (bitCount == 16) {
                // Five bits a component, red highest: the colour (36, 204, 90) becomes 4 << 10 |
                // 25 << 5 | 11, which is 4907.
                const auto word = static_cast<std::uint16_t>(
                    (colour.red() >> 3) << 10 | (colour.green() >> 3) << 5 | colour.blue() >> 3);
                std::memcpy(pixel, &word, 2);
            } else {
                pixel[0] = static_cast<std::uint8_t>(colour.blue());
                pixel[1] = static_cast<std::uint8_t>(colour.green());
                pixel[2] = static_cast<std::uint8_t>(colour.red());
            }
        }
    return b;
}

Bitmap patternBitmap(const QString &pattern, int width, int height, int frame) {
    const QString source =
        QStringLiteral("%1=size=%2x%3:rate=10").arg(pattern).arg(width).arg(height);
    // The comma inside eq() is escaped so that the filter parser does not take it for the start of
    // another filter. The pattern source has no end of its own, so -frames:v 1 is what makes
    // ffmpeg stop.
    const QByteArray bgr = run({"-v", "error", "-f", "lavfi", "-i", source, "-vf",
                                QStringLiteral("select=eq(n\\,%1)").arg(frame), "-frames:v", "1",
                                "-f", "rawvideo", "-pix_fmt", "bgr24", "-"});
    return fromTopDownBgr(bgr, width, height);
}

Bitmap noiseBitmap(int width, int height, unsigned seed, int bitCount) {
    // The standard fixes this generator's sequence, so a seed gives the same bitmap on each run.
    // Drawing the table before the bits, or in another order, would change the pictures.
    std::mt19937 generator(seed);
    if (bitCount == 24) {
        QByteArray bgr(width * height * 3, '\0');
        for (char &byte : bgr)
            byte = static_cast<char>(generator() & 0xFF);
        return fromTopDownBgr(bgr, width, height);
    }
    Bitmap b = emptyBitmap(width, height, bitCount);
    // Fills the padding bytes with noise as well, whereas the 24-bit path above leaves them zero.
    for (std::uint8_t &byte : b.bits)
        byte = static_cast<std::uint8_t>(generator() & 0xFF);
    if (bitCount <= 8) {
        for (int colour = 0; colour < (1 << bitCount); ++colour)
            for (int component = 0; component < 4; ++component)
                b.info.push_back(component == 3 ? 0 : static_cast<std::uint8_t>(generator()));
        putLittle32(b.info, 32, static_cast<std::uint32_t>(1 << bitCount));
    }
    return b;
}

Bitmap topDownBitmap(const Bitmap &bitmap) {
    // Expects a bottom-up bitmap. Only the height inside the header turns negative; the height
    // member stays positive, since the stream's frame rectangle is made from it. topDownRgb does
    // not look at the header's sign, so give it the bitmap from before the turn.
    Bitmap turned = bitmap;
    putLittle32(turned.info, 8, static_cast<std::uint32_t>(-bitmap.height));
    const std::size_t stride = bitmap.bits.size() / static_cast<std::size_t>(bitmap.height);
    for (int row = 0; row < bitmap.height; ++row)
        std::memcpy(turned.bits.data() + row * stride,
                    bitmap.bits.data() + (bitmap.height - 1 - row) * stride, stride);
    return turned;
}

bool writeBmpFile(const QString &path, const Bitmap &bitmap) {
    std::vector<std::uint8_t> file{'B', 'M'};
    file.resize(14, 0);
    putLittle32(file, 2, static_cast<std::uint32_t>(14 + bitmap.info.size() + bitmap.bits.size()));
    // Where the pixel rows begin: 14 + 40 = 54 without a colour table, 14 + 40 + 1024 = 1078 with
    // one of 256 colours.
    putLittle32(file, 10, static_cast<std::uint32_t>(14 + bitmap.info.size()));
    file.insert(file.end(), bitmap.info.begin(), bitmap.info.end());
    file.insert(file.end(), bitmap.bits.begin(), bitmap.bits.end());
    QFile out(path);
    return out.open(QIODevice::WriteOnly) &&
           out.write(reinterpret_cast<const char *>(file.data()),
                     static_cast<qint64>(file.size())) == static_cast<qint64>(file.size());
}

QByteArray topDownRgb(const Bitmap &bitmap) {
    QByteArray rgb;
    const int bitCount = bitmap.info[14];
    const int stride = strideOf(bitmap.width, bitCount);
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x) {
            const std::uint8_t *row = bitmap.bits.data() + (bitmap.height - 1 - y) * stride;
            if (bitCount <= 8) {
                const int byte = row[x * bitCount / 8];
                // Undoes the packing of paletteBitmap: the leftmost pixel of a byte comes from its
                // highest bits.
                const int shift = 8 - bitCount - (x * bitCount) % 8;
                const int index = (byte >> shift) & ((1 << bitCount) - 1);
                const std::uint8_t *entry = bitmap.info.data() + 40 + index * 4;
                rgb.append(static_cast<char>(entry[2]));
                rgb.append(static_cast<char>(entry[1]));
                rgb.append(static_cast<char>(entry[0]));
            } else {
                const std::uint8_t *pixel = row + x * bitCount / 8;
                rgb.append(static_cast<char>(pixel[2]));
                rgb.append(static_cast<char>(pixel[1]));
                rgb.append(static_cast<char>(pixel[0]));
            }
        }
    return rgb;
}

namespace {

// Where writeFrames hands each frame's bits over from.
enum class BitsPlace { AsTheyLie, EndingAtGuardPage };

// Needs at least one frame. Each step runs only while result is still AVIERR_OK, so the first
// failure is what the caller gets, while the clean-up at the end runs either way.
avi::HRESULT writeFrames(const QString &path, const std::vector<Bitmap> &frames,
                         const QString &compressor, std::optional<std::uint32_t> quality,
                         const std::vector<int> &positions, std::uint32_t rate,
                         std::optional<std::uint32_t> keyFrameEvery, BitsPlace place) {
    using namespace avi;
    AVIFileInit();
    PAVIFILE file = nullptr;
    PAVISTREAM video = nullptr;
    PAVISTREAM compressed = nullptr;
    AVISTREAMINFO header;
    header.fccType = streamtypeVIDEO;
    header.dwScale = 1;
    header.dwRate = rate;
    header.rcFrame = {0, 0, frames[0].width, frames[0].height};
    HRESULT result = AVIFileOpen(&file, path, OF_WRITE | OF_CREATE);
    if (result == AVIERR_OK) result = AVIFileCreateStream(file, &video, header);
    AVICOMPRESSOPTIONS options;
    AVICOMPRESSOPTIONS *optionList[] = {&options};
    // Has to come before AVISaveOptions, the call that would otherwise ask the user for a
    // compressor.
    ui::DialogSeam::push(compressor);
    if (result == AVIERR_OK && AVISaveOptions(nullptr, 3, 1, &video, optionList) != 1)
        result = AVIERR_USERABORT;
    // The overrides follow the dialog call, which fills in the options, and precede
    // AVIMakeCompressedStream, which takes them.
    if (quality) options.dwQuality = *quality;
    if (keyFrameEvery) {
        options.dwFlags |= AVICOMPRESSF_KEYFRAMES;
        options.dwKeyFrameEvery = *keyFrameEvery;
    }
    if (result == AVIERR_OK) result = AVIMakeCompressedStream(&compressed, video, &options);
    // Only the first frame's header and colour table are handed over, so the frames should share
    // its size and depth.
    if (result == AVIERR_OK)
        result = AVIStreamSetFormat(compressed, 0, frames[0].info.data(),
                                    static_cast<std::int32_t>(frames[0].info.size()));
    for (std::size_t i = 0; result == AVIERR_OK && i < frames.size(); ++i) {
        // With positions given there must be one for each frame, as at() throws when they run
        // short.
        const auto position = positions.empty() ? static_cast<std::int32_t>(i) : positions.at(i);
        // Declared inside the loop, so each guarded copy lasts just until its own write has
        // returned.
        std::optional<testing_support::GuardedBuffer> guarded;
        if (place == BitsPlace::EndingAtGuardPage) guarded.emplace(frames[i].bits);
        result = AVIStreamWrite(compressed, position, 1,
                                guarded ? guarded->data() : frames[i].bits.data(),
                                static_cast<std::int32_t>(frames[i].bits.size()), AVIIF_KEYFRAME);
    }
    // The streams are released before their file, and AVIFileExit comes last to match AVIFileInit.
    AVISaveOptionsFree(1, optionList);
    AVIStreamRelease(video);
    AVIStreamRelease(compressed);
    AVIFileRelease(file);
    AVIFileExit();
    return result;
}

} // namespace

avi::HRESULT writeMovie(const QString &path, const std::vector<Bitmap> &frames,
                        const QString &compressor, std::optional<std::uint32_t> quality,
                        const std::vector<int> &positions, std::uint32_t rate,
                        std::optional<std::uint32_t> keyFrameEvery) {
    return writeFrames(path, frames, compressor, quality, positions, rate, keyFrameEvery,
                       BitsPlace::AsTheyLie);
}

avi::HRESULT writeMovieFromGuardedBits(const QString &path, const std::vector<Bitmap> &frames,
                                       const QString &compressor) {
    // Rate, quality, positions and key frames equal the defaults of writeMovie; otherwise the two
    // movies could not be compared byte for byte.
    return writeFrames(path, frames, compressor, std::nullopt, {}, 10, std::nullopt,
                       BitsPlace::EndingAtGuardPage);
}

bool isDroppedSlot(int slot) {
    // Slots 3 and 4 make a gap of two, the others gaps of one. Slot 0 must stay kept, because
    // shownSlotColour walks back until it meets a kept slot.
    return slot == 3 || slot == 4 || slot == 10 || slot == 18;
}

QColor slotColour(int slot) {
    // Neighbouring slots differ by 12 in red and green, beyond nearColour's default tolerance of
    // 4. Slots above 20 would push green below zero.
    return QColor(slot * 12, 240 - slot * 12, 90);
}

QColor shownSlotColour(int slot) {
    // Slot 4 steps back over 3 to 2 and so shows (24, 216, 90).
    while (isDroppedSlot(slot))
        --slot;
    return slotColour(slot);
}

avi::HRESULT writeDroppedFrames(const QString &path, const QString &compressor, int width,
                                int height) {
    std::vector<Bitmap> frames;
    std::vector<int> positions;
    for (int slot = 0; slot < DroppedMovieSlots; ++slot)
        if (!isDroppedSlot(slot)) {
            frames.push_back(solidBitmap(width, height, slotColour(slot)));
            positions.push_back(slot);
        }
    return writeMovie(path, frames, compressor, std::nullopt, positions);
}

std::vector<QByteArray> decodedFrames(const QString &path, int width, int height) {
    // Passed through as stored: FFmpeg would otherwise fill empty slots itself.
    const QByteArray rgb = run({"-v", "error", "-i", path, "-fps_mode", "passthrough", "-f",
                                "rawvideo", "-pix_fmt", "rgb24", "-"});
    std::vector<QByteArray> frames;
    const qsizetype frameBytes = qsizetype{width} * height * 3;
    // Width and height must be the movie's own, as no scaling is asked for. An incomplete picture
    // at the end is left out, and the test for a positive size keeps the loop from running
    // forever.
    for (qsizetype at = 0; frameBytes > 0 && at + frameBytes <= rgb.size(); at += frameBytes)
        frames.push_back(rgb.mid(at, frameBytes));
    return frames;
}

std::vector<int> keyFramePackets(const QString &path) {
    const QByteArray flags = run({"-v", "error", "-select_streams", "v:0", "-show_entries",
                                  "packet=flags", "-of", "csv=p=0", path},
                                 QStringLiteral("ffprobe"));
    std::vector<int> keys;
    int packet = 0;
    // ffprobe prints one line of flags a packet, K first for a key frame: the lines K__, ___ and
    // K__ give 0 and 2.
    for (const QByteArray &line : flags.split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        if (line.startsWith('K')) keys.push_back(packet);
        ++packet;
    }
    return keys;
}

int storedPictures(const QString &path) {
    const QJsonObject probed =
        QJsonDocument::fromJson(run({"-v", "error", "-select_streams", "v:0", "-count_packets",
                                     "-show_streams", "-of", "json", path},
                                    QStringLiteral("ffprobe")))
            .object();
    const QJsonArray streams = probed.value("streams").toArray();
    // ffprobe writes this count as a JSON string, hence the detour through toString(). -1 means
    // that no video stream was found or the probe failed.
    return streams.isEmpty() ? -1
                             : streams[0].toObject().value("nb_read_packets").toString().toInt();
}

double psnr(const QString &movie, const QString &reference, const QString &pixelFormat) {
    const QString graph =
        QStringLiteral("[0:v]format=%1[a];[1:v]format=%1[b];[a][b]psnr").arg(pixelFormat);
    QProcess process;
    // Started here and not through run, because the filter reports its average in the log on
    // standard error. An error-only log level would hide that line.
    process.start("ffmpeg", {"-hide_banner", "-i", movie, "-i", reference, "-lavfi", graph, "-f",
                             "null", "-"});
    if (!process.waitForFinished(120'000) || process.exitCode() != 0) return 0;
    const QString log = QString::fromUtf8(process.readAllStandardError());
    const QRegularExpressionMatch found =
        QRegularExpression(QStringLiteral("average:([0-9.]+|inf)")).match(log);
    if (!found.hasMatch()) return 0;
    // Identical pictures give inf, turned into 1000 so that they pass any lower limit, just as the
    // 0 of a failure misses it.
    return found.captured(1) == QLatin1String("inf") ? 1000 : found.captured(1).toDouble();
}

QColor meanColour(const QByteArray &rgb) {
    const qsizetype pixels = rgb.size() / 3;
    // No whole pixel gives an invalid colour instead of a division by zero.
    if (pixels == 0) return {};
    qint64 sums[3] = {};
    for (qsizetype i = 0; i < pixels * 3; ++i)
        sums[i % 3] += static_cast<std::uint8_t>(rgb[i]);
    return QColor(static_cast<int>(sums[0] / pixels), static_cast<int>(sums[1] / pixels),
                  static_cast<int>(sums[2] / pixels));
}

bool nearColour(QColor seen, QColor expected, int tolerance) {
    return std::abs(seen.red() - expected.red()) <= tolerance &&
           std::abs(seen.green() - expected.green()) <= tolerance &&
           std::abs(seen.blue() - expected.blue()) <= tolerance;
}

int largestDifference(const QByteArray &a, const QByteArray &b) {
    // 256 is more than two bytes can differ, so a size mismatch fails any limit up to 255. Two
    // empty pictures count as equal.
    if (a.size() != b.size()) return 256;
    int largest = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        largest = std::max(
            largest, std::abs(static_cast<std::uint8_t>(a[i]) - static_cast<std::uint8_t>(b[i])));
    return largest;
}

} // namespace movie_fixtures
