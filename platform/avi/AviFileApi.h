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
using PAVIFILE = AviFileObject *;
using PAVISTREAM = AviStreamObject *;

void AVIFileInit();
void AVIFileExit();
// How many AVIFileInit calls are not yet matched by AVIFileExit.
int aviLibraryUsers();

// Writing needs OF_WRITE | OF_CREATE; the file is then created at once.
HRESULT AVIFileOpen(PAVIFILE *file, const QString &fileName, std::uint32_t mode,
                    const void *handler = nullptr);
HRESULT AVIFileCreateStream(PAVIFILE file, PAVISTREAM *stream, const AVISTREAMINFO &info);
HRESULT AVIMakeCompressedStream(PAVISTREAM *compressed, PAVISTREAM source,
                                const AVICOMPRESSOPTIONS *options, const void *handler = nullptr);
HRESULT AVIStreamSetFormat(PAVISTREAM stream, std::int32_t position, const void *format,
                           std::int32_t formatBytes);
HRESULT AVIStreamWrite(PAVISTREAM stream, std::int32_t start, std::int32_t samples,
                       const void *buffer, std::int32_t bufferBytes, std::uint32_t flags,
                       std::int32_t *samplesWritten = nullptr,
                       std::int32_t *bytesWritten = nullptr);
// The handle's count after the release; the object goes at 0.
std::uint32_t AVIStreamRelease(PAVISTREAM stream);
std::uint32_t AVIFileRelease(PAVIFILE file);

// The compression-options dialog for the streams: 1 when the user chose (the options of
// stream i in *options[i]), 0 after a cancel.
int AVISaveOptions(QWidget *owner, std::uint32_t flags, int streamCount, PAVISTREAM *streams,
                   AVICOMPRESSOPTIONS **options);
HRESULT AVISaveOptionsFree(int streamCount, AVICOMPRESSOPTIONS **options);

} // namespace avi
