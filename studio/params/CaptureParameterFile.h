// Capture parameter files (".qsp" and the state files "qnsr.qn2" and "qnsr.qn3"): the whole
// capture set-up of the studio as a plain record, the writer that turns it into the file's
// exact bytes, and the reader that turns any file (or none) back into a complete record.
// Knows nothing of windows: the studio fills the record from its main window and capture
// window, and applies a read record through their controls. Talks to platform/protect
// for the FTP password and platform/basic for numbers and run-time errors.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace studio {

// The capture mode a file carries; None is the AVI-builder mode, which the file only names by
// leaving "Capture Type" empty (and which a reader meets for an unknown "Capture" value).
enum class CaptureMode { None, Movie, SingleImage, MultipleImage };
enum class ViewMode { Overlay, Preview };
// None: no trigger button is down (the writer leaves "Trigger" out); a reader never gives it.
enum class ShotTrigger { None, Manual, Timer, Motion, Joystick };
// The state file "qnsr.qn3" leaves the capture set-up record to the newly connected driver.
enum class AdvancedSection { Included, LeftOut };

// One stamped item (time, date or caption) of the image panels.
struct StampItem {
    bool insert = true;
    int32_t color = 0;               // 32-bit RGB, red in the low byte
    std::optional<int> position = 0; // list index; nullopt: none chosen / leave the list as it is
    bool operator==(const StampItem &) const = default;
};

struct ImageStamp {
    StampItem time;
    StampItem date;
    StampItem text;
    QString caption;
    bool operator==(const ImageStamp &) const = default;
};

// The fields of the capture window's set-up record that a file carries.
struct AdvancedCaptureSettings {
    bool backgroundTask = true; // fYield
    int32_t videoBuffers = 0;
    int32_t audioBuffers = 0;
    bool dosBuffers = false;
    bool disableWriteCache = false;
    int32_t maxIndexSize = 324000;
    int32_t chunkGranularity = 0;
    int32_t dropErrorPercent = 10;
    bool operator==(const AdvancedCaptureSettings &) const = default;
};

constexpr int AviOtherInfoCount = 6; // copyright, artist, subject, product, source, comments
// The audio panel's sample rates, item by item: the list index a file's "Audio Rate" maps to.
inline constexpr std::uint32_t AudioRates[] = {8000, 11025, 22050, 44100};

// Everything a file carries. The defaults are those a reader applies for missing keys. List
// indexes are optional: to the writer nullopt means no entry is chosen, from the reader it
// means the file's value is one the list does not take, so the list stays as it is.
struct CaptureParameters {
    int32_t deviceIndex = 0;   // written, never read back
    QString deviceDescription; // written, never read back
    ViewMode viewMode = ViewMode::Overlay;
    std::optional<int> previewRateIndex = 14; // frames per second - 1, 0 to 39
    int16_t autostartHours = 0;
    int16_t autostartMinutes = 0;
    int16_t autostartSeconds = 10;
    QString captureFileName = QStringLiteral("c:\\morvanel.avi");
    CaptureMode mode = CaptureMode::Movie;

    // Movie mode.
    bool audio = true;
    std::optional<int> audioChannelsIndex = 0; // 0 mono, 1 stereo
    std::optional<int> audioBitsIndex = 0;     // 0 8 bits, 1 16 bits
    std::optional<int> audioRateIndex = 0;     // 8000, 11025, 22050, 44100 Hz
    std::optional<double> movieFrameRate = 12; // nullopt from the reader: keep the current rate
    int32_t movieDurationSeconds = 30;
    bool movieNoLimit = false;
    std::optional<AdvancedCaptureSettings> advanced; // nullopt: section not written / not read

    // Single-image mode: the image panel's stamp.
    ImageStamp imageStamp;

    // Multiple-image mode.
    ImageStamp multipleImageStamp;                 // the multiple-image panel's own stamp
    std::optional<int> multipleImageTypeIndex = 0; // MultipleImageOutput, 0 to 5
    std::optional<int> aviRateIndex = 9;           // frames per second - 1, 0 to 29
    ShotTrigger trigger = ShotTrigger::Manual;
    int32_t intervalSeconds = 10;
    bool sendToFtp = true;
    QString ftpUrl;
    int32_t ftpPort = 21;
    QString ftpUsername;
    QString ftpPassword;
    QString ftpDirectory;
    // The file's password was sealed for another user or is damaged: ftpPassword is empty and
    // the studio must say so rather than go on as if no password had been stored.
    bool ftpPasswordUnreadable = false;

    // Movie and multiple-image modes: each panel's "writeinfo" button, and the shared texts.
    bool movieWriteAviInfo = true;
    bool multipleImageWriteAviInfo = true;
    std::array<QString, AviOtherInfoCount> aviOtherInfo;

    bool operator==(const CaptureParameters &) const = default;
};

struct ProgramVersion {
    int major = 0;
    int minor = 0;
    int revision = 0;
};

// The marker in front of a protected password's hexadecimal digits.
inline constexpr std::string_view ProtectedPasswordMarker = "$protected$";
inline constexpr std::string_view StateFileName = "qnsr.qn2";
inline constexpr std::string_view ConnectionStateFileName = "qnsr.qn3";

// Whether a file of this name carries "Advanced Settings": every name but appFolder +
// "qnsr.qn3", compared exactly.
AdvancedSection advancedSectionFor(const QString &fileName, const QString &appFolder);

struct WrittenParameters {
    QByteArray bytes;
    QStringList keysLeftOut; // key lines whose value could not be produced
};

// The file's bytes. A line whose value cannot be produced (a password that cannot be
// protected) is left out and named in keysLeftOut; the rest is written.
WrittenParameters captureParameterBytes(const CaptureParameters &parameters,
                                        AdvancedSection advanced, const ProgramVersion &version,
                                        const QDateTime &created);

// Writes the file, replacing it whole or not at all. Throws basic::RuntimeError when it cannot
// be written, and after writing it when a key line had to be left out.
void writeCaptureParameterFile(const QString &fileName, const QString &appFolder,
                               const CaptureParameters &parameters, const ProgramVersion &version);

// The value of the first record of the file whose text before its first "=" is key (any
// letter case); defaultValue when no record matches or the file cannot be read.
QString GetParameterValue(const QString &fileName, const QString &key, const QString &defaultValue);
QString parameterValueIn(QByteArrayView fileBytes, const QString &key, const QString &defaultValue);

// Every key with its default, conversion and check. A value the studio cannot take (a number
// too large, an index the list does not have) gives that key's default; the rest is read.
CaptureParameters readCaptureParameters(QByteArrayView fileBytes, AdvancedSection advanced);
// A missing or unreadable file reads as the default set-up.
CaptureParameters readCaptureParameterFile(const QString &fileName, const QString &appFolder);

} // namespace studio
