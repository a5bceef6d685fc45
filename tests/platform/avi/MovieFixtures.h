// Movies for the AVI tests, made at test time: bitmaps as the AVI file calls take them, movies
// written through those calls (frames may skip positions, as a recording that dropped frames
// leaves them), and what FFmpeg's own tools read back: the decoded frames and the PSNR
// against the picture that went in.
#pragma once

#include "platform/avi/AviRecords.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace movie_fixtures {

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> info; // information header and colour table
    std::vector<std::uint8_t> bits; // bottom-up rows, 4-byte aligned
};

// A bitmap of 1, 4 or 8 bits whose pixel (x, y), y counted from the top, has colour index
// index(x, y) in the table (its low bitCount bits).
Bitmap paletteBitmap(int width, int height, int bitCount, const std::vector<QColor> &table,
                     int (*index)(int x, int y));
// A bitmap of 16, 24 or 32 bits of one colour.
Bitmap solidBitmap(int width, int height, QColor colour, int bitCount = 24);
// A 24-bit bitmap of FFmpeg's lavfi pattern (testsrc2 is the studio's test card), frame
// `frame` of it at 10 frames a second.
Bitmap patternBitmap(const QString &pattern, int width, int height, int frame = 0);
// A bitmap of noise from a seed: no two neighbouring pixels alike. Of 1 to 8 bits it has a
// table of as many colours as the depth has, noise too.
Bitmap noiseBitmap(int width, int height, unsigned seed, int bitCount = 24);
// The same picture with its rows stored top-down (a negative height).
Bitmap topDownBitmap(const Bitmap &bitmap);

// Writes the bitmap as a BMP file.
bool writeBmpFile(const QString &path, const Bitmap &bitmap);
// The bitmap as FFmpeg decodes it: top-down RGB bytes.
QByteArray topDownRgb(const Bitmap &bitmap);

// Writes the frames through a compressed stream, as the AVI builder does: the compressor's
// four-character code ("" for full frames), its quality (none: as the dialog leaves it), the
// slot of each frame (none: one after another), the frames per second and "Key Frame Every"
// (none: unticked).
avi::HRESULT writeMovie(const QString &path, const std::vector<Bitmap> &frames,
                        const QString &compressor = {},
                        std::optional<std::uint32_t> quality = std::nullopt,
                        const std::vector<int> &positions = {}, std::uint32_t rate = 10,
                        std::optional<std::uint32_t> keyFrameEvery = std::nullopt);

// The same as writeMovie with each frame's bits handed over at the very end of the readable
// memory (a page no one may read follows them), as a camera's mapped buffer may lie.
avi::HRESULT writeMovieFromGuardedBits(const QString &path, const std::vector<Bitmap> &frames,
                                       const QString &compressor);

// A recording that dropped frames: DroppedMovieSlots slots at 10 frames a second of which
// slots 3, 4, 10 and 18 were left empty, slot s holding a picture all of slotColour(s).
constexpr int DroppedMovieSlots = 20;
bool isDroppedSlot(int slot);
QColor slotColour(int slot);
// The colour slot s shows: its own or, when dropped, that of the last slot kept before it.
QColor shownSlotColour(int slot);
avi::HRESULT writeDroppedFrames(const QString &path, const QString &compressor, int width,
                                int height);

// Every picture FFmpeg decodes from the movie's video, in order, as top-down RGB, one entry
// per picture stored (an empty slot gives none).
std::vector<QByteArray> decodedFrames(const QString &path, int width, int height);
// The packets of the video stream ffprobe marks as key frames, by their place in the stream.
std::vector<int> keyFramePackets(const QString &path);
// How many packets of the video stream hold a picture, as ffprobe counts them.
int storedPictures(const QString &path);
// The PSNR (dB, average of the planes) of the movie's first frames against the reference
// file's, both turned into the pixel format (rgb24 for what a viewer shows).
double psnr(const QString &movie, const QString &reference, const QString &pixelFormat);

// The mean colour of a top-down RGB picture.
QColor meanColour(const QByteArray &rgb);
// Whether two colours differ by at most tolerance in each component.
bool nearColour(QColor seen, QColor expected, int tolerance = 4);
// The largest difference of two pictures' bytes, 256 when their sizes differ.
int largestDifference(const QByteArray &a, const QByteArray &b);

} // namespace movie_fixtures
