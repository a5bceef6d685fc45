// The capture records and message numbers the programs exchange with a capture window, in
// the published 32-bit layout (every field 4 bytes, WAVEFORMATEX packed), so records saved
// or copied byte for byte by the programs keep their meaning.
#pragma once

#include "platform/win/Window.h"

#include <cstdint>

namespace capture {

using DWORD = std::uint32_t;
using UINT32 = std::uint32_t;
using BOOL32 = std::int32_t;
using WORD = std::uint16_t;

struct CAPTUREPARMS {
    DWORD dwRequestMicroSecPerFrame = 66667;
    BOOL32 fMakeUserHitOKToCapture = 0;
    UINT32 wPercentDropForError = 10;
    BOOL32 fYield = 0;
    DWORD dwIndexSize = 34952;
    UINT32 wChunkGranularity = 0;
    BOOL32 fUsingDOSMemory = 0;
    UINT32 wNumVideoRequested = 10;
    BOOL32 fCaptureAudio = 0;
    UINT32 wNumAudioRequested = 4;
    UINT32 vKeyAbort = 0x1B; // Escape
    BOOL32 fAbortLeftMouse = 1;
    BOOL32 fAbortRightMouse = 1;
    BOOL32 fLimitEnabled = 0;
    UINT32 wTimeLimit = 0;
    BOOL32 fMCIControl = 0;
    BOOL32 fStepMCIDevice = 0;
    DWORD dwMCIStartTime = 0;
    DWORD dwMCIStopTime = 0;
    BOOL32 fStepCaptureAt2x = 0;
    UINT32 wStepCaptureAverageFrames = 3;
    DWORD dwAudioBufferSize = 0;
    BOOL32 fDisableWriteCache = 0;
    UINT32 AVStreamMaster = 0;
};
static_assert(sizeof(CAPTUREPARMS) == 96);

struct CAPSTATUS {
    UINT32 uiImageWidth = 0;
    UINT32 uiImageHeight = 0;
    BOOL32 fLiveWindow = 0;
    BOOL32 fOverlayWindow = 0;
    BOOL32 fScale = 0;
    std::int32_t ptScrollX = 0;
    std::int32_t ptScrollY = 0;
    BOOL32 fUsingDefaultPalette = 0;
    BOOL32 fAudioHardware = 0;
    BOOL32 fCapFileExists = 0;
    DWORD dwCurrentVideoFrame = 0;
    DWORD dwCurrentVideoFramesDropped = 0;
    DWORD dwCurrentWaveSamples = 0;
    DWORD dwCurrentTimeElapsedMS = 0;
    UINT32 hPalCurrent = 0;
    BOOL32 fCapturingNow = 0;
    DWORD dwReturn = 0;
    UINT32 wNumVideoAllocated = 0;
    UINT32 wNumAudioAllocated = 0;
};
static_assert(sizeof(CAPSTATUS) == 76);

struct CAPDRIVERCAPS {
    UINT32 wDeviceIndex = 0;
    BOOL32 fHasOverlay = 0;
    BOOL32 fHasDlgVideoSource = 0;
    BOOL32 fHasDlgVideoFormat = 0;
    BOOL32 fHasDlgVideoDisplay = 0;
    BOOL32 fCaptureInitialized = 0;
    BOOL32 fDriverSuppliesPalettes = 0;
    UINT32 hVideoIn = 0;
    UINT32 hVideoOut = 0;
    UINT32 hVideoExtIn = 0;
    UINT32 hVideoExtOut = 0;
};
static_assert(sizeof(CAPDRIVERCAPS) == 44);

#pragma pack(push, 1)
struct WAVEFORMATEX {
    WORD wFormatTag = 1; // PCM
    WORD nChannels = 1;
    DWORD nSamplesPerSec = 11025;
    DWORD nAvgBytesPerSec = 11025;
    WORD nBlockAlign = 1;
    WORD wBitsPerSample = 8;
    WORD cbSize = 0;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
// The smallest record a caller may hand in: PCM needs no cbSize.
constexpr unsigned PcmWaveFormatSize = 16;

enum CaptureMessage : win::UINT {
    WM_CAP_SET_CALLBACK_STATUSA = 1027,
    WM_CAP_DRIVER_CONNECT = 1034,
    WM_CAP_DRIVER_DISCONNECT = 1035,
    WM_CAP_DRIVER_GET_CAPS = 1038,
    WM_CAP_FILE_SET_CAPTURE_FILEA = 1044,
    WM_CAP_FILE_GET_CAPTURE_FILEA = 1045,
    WM_CAP_FILE_SAVEDIBA = 1049,
    WM_CAP_EDIT_COPY = 1054,
    WM_CAP_SET_AUDIOFORMAT = 1059,
    WM_CAP_GET_AUDIOFORMAT = 1060,
    WM_CAP_DLG_VIDEOFORMAT = 1065,
    WM_CAP_DLG_VIDEOSOURCE = 1066,
    WM_CAP_DLG_VIDEODISPLAY = 1067,
    WM_CAP_DLG_VIDEOCOMPRESSION = 1070,
    WM_CAP_SET_PREVIEW = 1074,
    WM_CAP_SET_OVERLAY = 1075,
    WM_CAP_SET_PREVIEWRATE = 1076,
    WM_CAP_SET_SCALE = 1077,
    WM_CAP_GET_STATUS = 1078,
    WM_CAP_SEQUENCE = 1086,
    WM_CAP_SET_SEQUENCE_SETUP = 1088,
    WM_CAP_GET_SEQUENCE_SETUP = 1089,
    WM_CAP_STOP = 1092,
    WM_CAP_SINGLE_FRAME_OPEN = 1094,
    WM_CAP_SINGLE_FRAME_CLOSE = 1095,
    WM_CAP_SINGLE_FRAME = 1096,
};

// Mouse messages a capture window passes to its procedure besides the button ones.
constexpr win::UINT WM_MOUSEMOVE = 512;
constexpr win::UINT WM_NCHITTEST = 132;

// Status ids the status callback receives: 0 clears the status, then the start, the running
// frame count and the end of a capture.
enum CaptureStatusId : int {
    IDS_CAP_BEGIN = 300,
    IDS_CAP_END = 301,
    IDS_CAP_STAT_VIDEOCURRENT = 502,
};

// The status procedure whose address WM_CAP_SET_CALLBACK_STATUSA takes.
using CAPSTATUSCALLBACK = win::LRESULT (*)(win::HWND window, int statusId, const char *text);

} // namespace capture
