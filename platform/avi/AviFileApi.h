// The AVI file calls the studio's movie tools make, in the shape they know: a library
// initialised and released in pairs, files and streams as counted handles released by the
// caller, compressed streams made from compression options chosen in a dialog, formats and
// samples written by position. Results are the AVI error codes (0 for success). Writing goes
// through AviOutput on libavformat; a file is finished when its last handle is released.
#pragma once

#include "platform/avi/AviRecords.h"

#include <QString>

class QWidget;

namespace avi {

struct AviFileObject;
struct AviStreamObject;
struct AviGetFrameObject;
using PAVIFILE = AviFileObject *;
using PAVISTREAM = AviStreamObject *;
using PGETFRAME = AviGetFrameObject *;
// Gets the per cent done; a result other than 0 stops the save.
using AVISAVECALLBACK = std::int32_t (*)(std::int32_t percent);

void AVIFileInit();
void AVIFileExit();
// How many AVIFileInit calls are not yet matched by AVIFileExit.
int aviLibraryUsers();

// Writing needs OF_WRITE | OF_CREATE; the file is then created at once, replacing one of that
// name unless OF_CREATE_NEW is given too. Any other mode reads the file.
HRESULT AVIFileOpen(PAVIFILE *file, const QString &fileName, std::uint32_t mode,
                    const void *handler = nullptr);
HRESULT AVIFileCreateStream(PAVIFILE file, PAVISTREAM *stream, const AVISTREAMINFO &info);
HRESULT AVIMakeCompressedStream(PAVISTREAM *compressed, PAVISTREAM source,
                                const AVICOMPRESSOPTIONS *options, const void *handler = nullptr);
HRESULT AVIStreamSetFormat(PAVISTREAM stream, std::int32_t position, const void *format,
                           std::int32_t formatBytes);
// Samples go at growing positions; a full disk refuses them with STG_E_MEDIUMFULL.
HRESULT AVIStreamWrite(PAVISTREAM stream, std::int32_t start, std::int32_t samples,
                       const void *buffer, std::int32_t bufferBytes, std::uint32_t flags,
                       std::int32_t *samplesWritten = nullptr,
                       std::int32_t *bytesWritten = nullptr);
// Reading.
HRESULT AVIFileInfo(PAVIFILE file, AVIFILEINFO *info, std::int32_t infoBytes);
// The number-th stream (from 0) of the type.
HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM *stream, FOURCC type, std::int32_t number);
std::int32_t AVIStreamStart(PAVISTREAM stream);  // -1 on failure
std::int32_t AVIStreamLength(PAVISTREAM stream); // -1 on failure
HRESULT AVIStreamInfo(PAVISTREAM stream, AVISTREAMINFO *info, std::int32_t infoBytes);
// A frame reader delivering packed DIBs in the layout of the wanted information header
// (24 bits per pixel, its width and height); null when no decoder handles the stream.
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, const void *wantedBitmapInfoHeader);
// The packed DIB of the frame (40-byte information header, then the bits); null when the
// frame cannot be decoded. Valid until the next call on the reader.
const void *AVIStreamGetFrame(PGETFRAME reader, std::int32_t position);
HRESULT AVIStreamGetFrameClose(PGETFRAME reader);
// Saves the streams into a new file: a compressed video stream (or one with options) into an
// AVI file, a sound stream into a WAV file as it is stored. One stream per save.
HRESULT AVISaveV(const QString &fileName, const void *handler, AVISAVECALLBACK callback,
                 int streamCount, PAVISTREAM *streams, AVICOMPRESSOPTIONS **options);

// Finishes a file being written now (what is still owed: the encoder's last frames, the
// header, the index) and closes it; the result tells whether the movie is whole. The handle
// stays until its last release, which then has nothing more to write.
HRESULT AVIFileFinish(PAVIFILE file);

// The handle's count after the release; the object goes at 0.
std::uint32_t AVIStreamRelease(PAVISTREAM stream);
std::uint32_t AVIFileRelease(PAVIFILE file);

// The compression-options dialog for the streams: 1 when the user chose (the options of
// stream i in *options[i]), 0 after a cancel.
int AVISaveOptions(QWidget *owner, std::uint32_t flags, int streamCount, PAVISTREAM *streams,
                   AVICOMPRESSOPTIONS **options);
HRESULT AVISaveOptionsFree(int streamCount, AVICOMPRESSOPTIONS **options);

// The four-character code of a text: its first four characters, blanks after a shorter one;
// with MMIO_TOUPPER the letters in upper case.
constexpr std::uint32_t MMIO_TOUPPER = 0x10;
FOURCC mmioStringToFOURCC(const QString &text, std::uint32_t flags = 0);

} // namespace avi
