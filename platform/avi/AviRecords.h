// The AVI file records and numbers the movie tools hand to the AVI file calls: stream and file
// information, compression options, result codes, open modes and sample flags, with the
// field names and values the programs know them by.
#pragma once

#include <cstdint>

namespace avi {

using FOURCC = std::uint32_t;

constexpr FOURCC mmioFOURCC(char a, char b, char c, char d) {
    return static_cast<FOURCC>(static_cast<std::uint8_t>(a)) |
           static_cast<FOURCC>(static_cast<std::uint8_t>(b)) << 8 |
           static_cast<FOURCC>(static_cast<std::uint8_t>(c)) << 16 |
           static_cast<FOURCC>(static_cast<std::uint8_t>(d)) << 24;
}

constexpr FOURCC streamtypeVIDEO = mmioFOURCC('v', 'i', 'd', 's');
constexpr FOURCC streamtypeAUDIO = mmioFOURCC('a', 'u', 'd', 's');

struct RECT {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct AVISTREAMINFO {
    FOURCC fccType = 0;
    FOURCC fccHandler = 0;
    std::uint32_t dwFlags = 0;
    std::uint32_t dwCaps = 0;
    std::uint16_t wPriority = 0;
    std::uint16_t wLanguage = 0;
    std::uint32_t dwScale = 0;
    std::uint32_t dwRate = 0;
    std::uint32_t dwStart = 0;
    std::uint32_t dwLength = 0;
    std::uint32_t dwInitialFrames = 0;
    std::uint32_t dwSuggestedBufferSize = 0;
    std::uint32_t dwQuality = 0;
    std::uint32_t dwSampleSize = 0;
    RECT rcFrame;
    std::uint32_t dwEditCount = 0;
    std::uint32_t dwFormatChangeCount = 0;
    char szName[64] = {};
};
static_assert(sizeof(AVISTREAMINFO) == 140);

struct AVIFILEINFO {
    std::uint32_t dwMaxBytesPerSec = 0;
    std::uint32_t dwFlags = 0;
    std::uint32_t dwCaps = 0;
    std::uint32_t dwStreams = 0;
    std::uint32_t dwSuggestedBufferSize = 0;
    std::uint32_t dwWidth = 0;
    std::uint32_t dwHeight = 0;
    std::uint32_t dwScale = 0;
    std::uint32_t dwRate = 0;
    std::uint32_t dwLength = 0;
    std::uint32_t dwEditCount = 0;
    char szFileType[64] = {};
};
static_assert(sizeof(AVIFILEINFO) == 108);

// fccHandler names the compressor by its four-character code; 0 or "DIB " keeps full frames.
struct AVICOMPRESSOPTIONS {
    FOURCC fccType = 0;
    FOURCC fccHandler = 0;
    std::uint32_t dwKeyFrameEvery = 0;
    std::uint32_t dwQuality = 0;
    std::uint32_t dwBytesPerSecond = 0;
    std::uint32_t dwFlags = 0;
    std::uint32_t dwInterleaveEvery = 0;
};

using HRESULT = std::int32_t;

constexpr HRESULT AVIERR_OK = 0;
constexpr HRESULT avierr(std::uint32_t code) {
    return static_cast<HRESULT>(code);
}
constexpr HRESULT AVIERR_UNSUPPORTED = avierr(0x80044065);
constexpr HRESULT AVIERR_BADFORMAT = avierr(0x80044066);
constexpr HRESULT AVIERR_MEMORY = avierr(0x80044067);
constexpr HRESULT AVIERR_BADPARAM = avierr(0x80044069);
constexpr HRESULT AVIERR_FILEREAD = avierr(0x8004406C);
constexpr HRESULT AVIERR_FILEWRITE = avierr(0x8004406D);
constexpr HRESULT AVIERR_FILEOPEN = avierr(0x8004406E);
constexpr HRESULT AVIERR_NODATA = avierr(0x80044071);
constexpr HRESULT AVIERR_NOCOMPRESSOR = avierr(0x80044072);
constexpr HRESULT AVIERR_READONLY = avierr(0x80044074);
constexpr HRESULT AVIERR_USERABORT = avierr(0x800440C6);
// The storage failures Windows reports by these codes: a file that is there already (a new
// one was asked for) and a disk with no room left.
constexpr HRESULT STG_E_FILEALREADYEXISTS = avierr(0x80030050);
constexpr HRESULT STG_E_MEDIUMFULL = avierr(0x80030070);

// Open modes.
constexpr std::uint32_t OF_READ = 0x0;
constexpr std::uint32_t OF_WRITE = 0x1;
constexpr std::uint32_t OF_SHARE_DENY_WRITE = 0x20;
constexpr std::uint32_t OF_CREATE = 0x1000;
// Ours, beside the Windows modes: with OF_CREATE, the file is created only where no file of
// that name is, in one step (STG_E_FILEALREADYEXISTS otherwise), so no other writer can be
// writing it.
constexpr std::uint32_t OF_CREATE_NEW = 0x10000;

// Sample flags.
constexpr std::uint32_t AVIIF_KEYFRAME = 0x10;

// Compression-options dialog flags and option flags.
constexpr std::uint32_t ICMF_CHOOSE_KEYFRAME = 0x1;
constexpr std::uint32_t ICMF_CHOOSE_DATARATE = 0x2;
constexpr std::uint32_t ICMF_CHOOSE_PREVIEW = 0x4;
constexpr std::uint32_t AVICOMPRESSF_DATARATE = 0x2;
constexpr std::uint32_t AVICOMPRESSF_KEYFRAMES = 0x4;
constexpr std::uint32_t AVICOMPRESSF_VALID = 0x8;

} // namespace avi
