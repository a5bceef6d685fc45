// The screen capture utility's start and its recording: the shared state every part of the
// program reads and writes, the start routine, and the recording of the desktop into an AVI
// movie (one frame per tick of the setup window's timer, each frame at its slot in time) or a
// numbered series of JPEG or BMP files (one file per click).
// A movie is written as "<movie>.part" and takes its real name only when it is finished with
// at least one frame. It never replaces anything: where a movie, or another recording, has
// the name already, it takes the next free numbered one ("screen1.avi" for "screen.avi"),
// chosen as its part file is created; the tray's tip then says where it went. A start that
// fails or is cancelled leaves no file of its own behind.
#pragma once

#include "platform/avi/AviFileApi.h"

#include <QElapsedTimer>
#include <QString>
#include <cstdint>

namespace screencap {

enum CaptureModes : std::int16_t { AviMovie = 0, JpegSeries = 1, BmpSeries = 2 };

constexpr int VersionMajor = 1;
constexpr int VersionMinor = 1;

struct RecorderState {
    QString FilePath;
    std::int16_t CaptureMode = AviMovie;
    bool Recording = false;
    std::int32_t FrameRate = 10;
    std::int32_t FrameInterval = 100; // milliseconds between two movie frames
    bool ResizeImage = false;
    std::int32_t TargetWidth = 0;
    std::int32_t TargetHeight = 0;
    double FrameCount = 0;
    std::int32_t JpegQuality = 100;
    avi::PAVIFILE MovieFile = nullptr;
    avi::PAVISTREAM AviStream = nullptr;
    avi::PAVISTREAM CompressedStream = nullptr;
    avi::AVICOMPRESSOPTIONS CompressOptions{};
};

extern RecorderState Recorder;

// "Pemrick Version 1.1", with " Version " translated.
QString applicationTitle();

void Main();
// The steps of Main, in their order.
void SetTitleAndDefaults();
void ReadSettings(const QString &currentDirectory);
// No size chosen: the recorder's pictures take the screen's size as it is now (a display
// settings tool may change it while the program runs).
void TargetTheWholeScreen();
void ShowSplash();
void LoadSetupForm();

void StartRecording();
void StopRecording();
void CaptureFrame(bool Silent);

// The file of frame `number` of an image series: the path with the number put before its
// extension (at its end when it has none).
QString ImageSeriesName(const QString &filePath, double number);
// The movie being written while a recording runs.
QString partPathOf(const QString &moviePath);

// Why a picture of about `bytes` could not be written to `name`: a full disk is named as
// such, with what was kept (when said) after it.
QString PictureWriteFailureText(const QString &name, qint64 bytes, const QString &kept = {});

// How many frames the running (or last) movie recording wrote.
int movieFramesWritten();

} // namespace screencap
