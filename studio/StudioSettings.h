// The studio's values in the per-user settings store: where each lives, its default, and the
// install record written at every start. Values are strings read with their default.
#pragma once

#include <QString>

namespace studio {

struct SettingKey {
    QString application;
    QString section;
    QString key;
    QString defaultValue;
};

namespace StudioSettings {

const SettingKey PopUpViewer{"QN", "QN", "PUMV", ""};
const SettingKey AutoPlay{"QN", "QN", "AP", ""};
const SettingKey EventSounds{"QN", "QN", "ES", "1"};
const SettingKey MotionSensitivity{"QN", "MD", "SENSE", "5"};
const SettingKey AskBeforeReplacing{"QN", "MD", "OQ", "1"};
const SettingKey JpegCompression{"QN", "JPEG", "Compression", "100"};
// The preferences dialog shows this when "Compression" is absent, while Main reads 100.
const QString PreferencesJpegCompressionDefault = QStringLiteral("90");
const SettingKey HangUpAfterUpload{"QN", "NET", "HANGUP", "1"};
const SettingKey CaptureYield{"VMORVANEL", "ADV", "YIELD", "1"};
// The desktop's volume control, started with its arguments as a list, never through a shell.
const SettingKey VolumeCommand{"MORVANEL", "Mixer", "Command", "pavucontrol"};
const SettingKey RecordingVolumeCommand{"MORVANEL", "Mixer", "RecordingCommand",
                                        "pavucontrol --tab=4"};

const QString InstallApplication = QStringLiteral("MORVANEL");
const QString InstallSection = QStringLiteral("Video Morvanel");

} // namespace StudioSettings

QString readSetting(const SettingKey &setting);
// Throws basic::RuntimeError when the store cannot be written.
void writeSetting(const SettingKey &setting, const QString &value);

struct ProgramVersionNumbers {
    int major;
    int minor;
    int revision;
};
ProgramVersionNumbers programVersion();

// "Version" (major.minor), "Build" (revision), "Path", "Date", "Time", in this order; a value
// that cannot be written is skipped and the rest still written.
void writeInstallRecord(const QString &appFolder, const ProgramVersionNumbers &version);

} // namespace studio
