// The studio's one block of shared state: the program folder, the capture file name, the
// viewer and sound flags, the capture and trigger bookkeeping, the stamp colours, the AVI
// information texts and the FTP target. Main sets it up; the capture core, the still-image
// side and the main window read and write its fields directly.
#pragma once

#include "platform/capture/CaptureRecords.h"

#include <QString>
#include <array>
#include <cstdint>

namespace studio {

struct FtpTargetSettings {
    QString URL;
    QString Username;
    QString Password;
    QString Directory;
    std::int16_t Port = 0;
};

struct StudioGlobals {
    // Program and settings.
    QString AppFolder;       // ends in "/"
    QString CaptureFileName; // the default drive-root name maps under the home folder
    QString PopUpViewer;     // "1": open the movie viewer when a recording ends
    QString AutoPlay;        // "1": the movie viewer plays as it opens
    QString EventSounds;     // "1": shutter sound on snapshots
    std::int32_t JpegQuality = 0;
    std::int16_t MotionSensitivity = 0; // per cent
    std::int16_t PreviewFrameRate = 0;  // frames per second
    std::int16_t AutostartHours = 0;
    std::int16_t AutostartMinutes = 0;
    std::int16_t AutostartSeconds = 0;

    // Capture device and capture window, with the studio's copies of the capture records.
    std::int32_t DeviceIndex = 0;
    std::int32_t LastDeviceIndex = 0;
    QString LastDeviceTag;
    std::int32_t CaptureWindowHandle = 0;
    capture::CAPSTATUS CaptureStatus;
    capture::CAPDRIVERCAPS DriverCaps;
    capture::CAPTUREPARMS CaptureParms;
    capture::WAVEFORMATEX AudioFormat;
    // The kept window procedure lives beside the hook helpers (windowsapi::KeptWindowProc):
    // one slot per program, shared with them.

    // Capture status, recordings and image series.
    std::int16_t LastStatusId = 0;
    bool CaptureEnded = false;
    std::int32_t RecordingFrameRate = 0;
    double MovieFrameRate = 0; // currency in the files: four decimals
    bool ViewerOpen = false;
    std::int32_t ImageCounter = 0;
    std::int32_t ShotInterval = 0; // seconds
    std::int32_t ShotElapsed = 0;
    bool MotionTriggersShot = false;
    double MotionReference = 0; // 0: the next figure becomes the reference
    double MotionLastAverage = 0;
    std::int64_t CaptureDiskFreeAtStart = 0; // bytes
    std::int64_t CaptureDiskFreeNow = 0;
    float EstimatedFileSizeMb = 0;

    // Output options.
    std::uint32_t StampTextColor = 0; // RGB, red in the low byte
    std::uint32_t StampTimeColor = 0;
    std::uint32_t StampDateColor = 0;
    std::array<QString, 7> AviOtherInfo; // 0 to 5 used
    FtpTargetSettings FtpTarget;
};

extern StudioGlobals Globals;

} // namespace studio
