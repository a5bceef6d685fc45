// The studio family's thin wrappers over the capture library: one function per capture-window
// message or library call, turning the window's answer into the result the programs test
// (True/False, "Error!", fixed 128-character buffers). They show nothing unless the program
// asks for the failure messages some programs give (a preview rate or a driver dialog the
// driver refuses); everything goes to the capture window through its handle (platform/capture,
// platform/win).
#pragma once

#include "platform/capture/CaptureRecords.h"

#include <QString>
#include <cstdint>

namespace msvideo {

using capture::CAPDRIVERCAPS;
using capture::CAPSTATUS;
using capture::CAPTUREPARMS;
using capture::WAVEFORMATEX;
using win::HWND;

constexpr int DriverTextLength = 128;

// Whether a refused preview rate and a driver dialog that cannot be shown are told in a
// message box titled with the program's title. Silent unless the program says otherwise.
enum class FailureMessages { Silent, Shown };
void SetFailureMessages(FailureMessages messages);
FailureMessages CurrentFailureMessages();

QString CapGetDriverName(std::int32_t driverIndex);
QString CapGetDriverVersion(std::int32_t driverIndex);
std::int16_t CapDriverCount();
bool CapDriversPresent();

HWND CapCreateWindow(HWND parent);
bool CapDriverConnect(HWND window, std::int32_t driverIndex);
bool CapDriverDisconnect(HWND window);
bool CapDriverGetCaps(HWND window, CAPDRIVERCAPS &caps);
// Sizes the window to the video (all four 0), moves it (height and width 0) or does both.
// The sum of the four is 32-bit: beyond that range it raises the overflow error.
bool CapSetWindowPos(HWND window, const std::int32_t &top, const std::int32_t &left,
                     const std::int32_t &height, const std::int32_t &width);
bool CapGetStatus(HWND window, CAPSTATUS &status);

void CapDlgVideoFormat(HWND window);
void CapDlgVideoSource(HWND window);
void CapDlgVideoDisplay(HWND window);
void CapDlgVideoCompression(HWND window);

bool CapPreview(HWND window, std::int16_t framesPerSecond);
bool CapOverlay(HWND window);
bool CapPreviewScale(HWND window, bool on);

bool CapCaptureGetSetup(HWND window, CAPTUREPARMS &parms);
bool CapCaptureSetSetup(HWND window, const CAPTUREPARMS &parms);

QString CapFileGetCaptureFile(HWND window);
bool CapFileSetCaptureFile(HWND window, const QString &fileName);
bool CapFileSaveDib(HWND window, const QString &fileName);
bool CapEditCopy(HWND window);

std::int32_t CapGetAudioFormatSize(HWND window);
bool CapGetAudioFormat(HWND window, WAVEFORMATEX &format, std::int32_t size);
bool CapSetAudioFormat(HWND window, const WAVEFORMATEX &format, std::int32_t size);

bool CapSetCallbackOnStatus(HWND window, const std::intptr_t &procedureAddress);

bool CapCaptureSequence(HWND window);
bool CapCaptureStop(HWND window);
bool CapCaptureSingleFrameOpen(HWND window);
bool CapCaptureSingleFrameClose(HWND window);
bool CapCaptureSingleFrame(HWND window);

// Rates and frame times, rounded half to even into 32 bits; 0 for a 0 input.
std::int32_t FramesPerSecondFromSetup(const CAPTUREPARMS &parms);
std::int32_t MicroSecondsPerFrame(const double &framesPerSecond);

} // namespace msvideo
