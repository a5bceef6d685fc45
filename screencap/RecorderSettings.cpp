/*
 * Reads and writes the recorder's settings as strings and converts them to the types the program
 * uses. The stored... functions each pair a key with its default text, and the numeric ones share
 * numberSetting() for conversion and fallback.
 */
#include "screencap/RecorderSettings.h"

#include "common/programsettings/ProgramSettings.h"
#include "platform/basic/Numeric.h"
#include "platform/basic/RuntimeError.h"

namespace screencap {
namespace {

// The nearest whole number of the stored text's leading value; one too large for its field
// reads as the default, as an unreadable setting does.
template <typename Int, typename Convert>
Int numberSetting(const QString &key, const QString &defaultValue, Convert convert) {
    // The conversion reports a value outside its field by throwing. A stored Mode of 40000 does
    // not fit 16 bits, so the default "0" is converted instead.
    try {
        return convert(programsettings::LeadingNumber(readRecorderSetting(key, defaultValue)));
    } catch (const basic::RuntimeError &) {
        return convert(programsettings::LeadingNumber(defaultValue));
    }
}

} // namespace

QString readRecorderSetting(const QString &key, const QString &defaultValue) {
    return programsettings::ReadSetting(SettingsApplication, SettingsSection, key, defaultValue);
}

void writeRecorderSetting(const QString &key, const QString &value) {
    programsettings::WriteSetting(SettingsApplication, SettingsSection, key, value);
}

QString defaultMoviePath(const QString &currentDirectory) {
    // A root folder already ends in a slash: "/" gives "/screen.avi", while "/home" gives
    // "/home/screen.avi".
    const QString folder = currentDirectory.endsWith(QLatin1Char('/'))
                               ? currentDirectory
                               : currentDirectory + QLatin1Char('/');
    return folder + QStringLiteral("screen.avi");
}

std::int16_t storedCaptureMode() {
    // Only the field's width is checked here, so a Mode of 7 comes back as 7.
    return numberSetting<std::int16_t>(QStringLiteral("Mode"), QStringLiteral("0"), basic::toInt16);
}

QString storedFilePath(const QString &currentDirectory) {
    return readRecorderSetting(QStringLiteral("Path"), defaultMoviePath(currentDirectory));
}

std::int32_t storedFrameRate() {
    return numberSetting<std::int32_t>(QStringLiteral("FrameRate"), QStringLiteral("10"),
                                       basic::toInt32);
}

bool storedResize() {
    return readRecorderSetting(QStringLiteral("Resize"), QStringLiteral("No")) ==
           QStringLiteral("Yes");
}

int storedResolution() {
    return numberSetting<std::int32_t>(QStringLiteral("Resolution"), QStringLiteral("0"),
                                       basic::toInt32);
}

} // namespace screencap
