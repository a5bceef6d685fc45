/*
 * Converts times, bit strings and byte strings, and wraps a few system services. The conversions
 * keep no state. HookWindowProc and UnhookWindowProc share KeptWindowProc, so a hook must come
 * before its unhook. ShowSystemInformation finds its program through QueryRegistryValue, which
 * answers from a setting instead of a registry.
 */
#include "common/windowsapi/WinApi32.h"

#include "platform/basic/Numeric.h"
#include "platform/basic/RuntimeError.h"
#include "platform/shell/DiskSpace.h"
#include "platform/shell/Programs.h"
#include "platform/shell/SystemInformation.h"
#include "platform/ui/MessageBox.h"

#include <QFileInfo>

namespace windowsapi {
namespace {

// Pads with zeros but never cuts: with a minimum of 8, the value 5 gives "00000101" and 300 gives
// the nine digits "100101100".
QString binaryDigits(std::uint64_t value, int minimumDigits) {
    return QString::number(value, 2).rightJustified(minimumDigits, QLatin1Char('0'));
}

// Reads from the left, so missing digits count as zeros on the right: "101" read as 8 digits is
// 10100000, or 160. Characters past the count are ignored, and anything but "1" weighs 0.
std::uint64_t weighDigits(const QString &bits, int digits) {
    std::uint64_t value = 0;
    for (int i = 0; i < digits; ++i) {
        value <<= 1;
        if (i < bits.size() && bits[i] == QLatin1Char('1')) value |= 1;
    }
    return value;
}

const QString MsInfoKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString MsInfoLocationKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");

// The registry values the programs look up, and the settings that stand for them.
bool isSystemInformationPath(std::uint32_t root, const QString &keyPath, const QString &valueName) {
    return root == HKEY_LOCAL_MACHINE && keyPath.compare(MsInfoKey, Qt::CaseInsensitive) == 0 &&
           valueName.compare(QStringLiteral("PATH"), Qt::CaseInsensitive) == 0;
}

const QString SystemInformationUnavailable =
    QStringLiteral("System Information Is Unavailable At This Time");

// The program path: the command setting, else a folder that holds MSINFO32.EXE.
QString systemInformationProgram() {
    QString text;
    if (QueryRegistryValue(HKEY_LOCAL_MACHINE, MsInfoKey, QStringLiteral("PATH"), text))
        return text;
    if (!QueryRegistryValue(HKEY_LOCAL_MACHINE, MsInfoLocationKey, QStringLiteral("MSINFO"), text))
        return {};
    const QString program = text + QStringLiteral("/MSINFO32.EXE");
    return QFileInfo::exists(program) ? program : QString();
}

} // namespace

std::intptr_t KeptWindowProc = 0;

// The three functions split one count: 7384 seconds give 2 hours, 3 minutes and 4 seconds.
std::int32_t SecondsToHours(std::int32_t seconds) {
    return seconds / 3600;
}
std::int32_t SecondsToMinutes(std::int32_t seconds) {
    return (seconds % 3600) / 60;
}
std::int32_t SecondsToSeconds(std::int32_t seconds) {
    return seconds % 60;
}

std::int32_t HmsToSeconds(std::int32_t hours, std::int32_t minutes, std::int32_t seconds) {
    // Worked in 64 bits so that the product cannot wrap before it is checked. A negative term is
    // dropped, but seconds are added with their sign: 1, -5, 30 gives 3630, and 1, 0, -10 gives
    // 3590.
    std::int64_t hourTerm = std::int64_t{3600} * hours;
    if (hourTerm < 0) hourTerm = 0;
    std::int64_t minuteTerm = basic::toInt32(std::int64_t{60} * minutes);
    if (minuteTerm < 0) minuteTerm = 0;
    return basic::toInt32(basic::toInt32(hourTerm) + minuteTerm + seconds);
}

QString ByteToBitString(std::int16_t value) {
    if (value < 0) throw basic::RuntimeError(basic::ErrInvalidProcedureCall);
    return binaryDigits(static_cast<std::uint64_t>(value), 8);
}

QString DwordToBitString(std::uint32_t value) {
    return binaryDigits(value, 32);
}

std::int16_t BitStringToByte(const QString &bits) {
    return static_cast<std::int16_t>(weighDigits(bits, 8));
}

std::uint32_t BitStringToDword(const QString &bits) {
    return static_cast<std::uint32_t>(weighDigits(bits, 32));
}

// Takes the low byte first by shifting, whatever the machine's own byte order: 0x01020304 becomes
// 04 03 02 01.
QByteArray DwordToBytes(std::uint32_t value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

std::uint32_t BytesToDword(const QByteArray &bytes) {
    if (bytes.size() < 4) throw basic::RuntimeError(basic::ErrInvalidProcedureCall);
    std::uint32_t value = 0;
    // Starts at the highest byte and shifts it up; bytes after the fourth are ignored. The
    // unsigned cast keeps a byte of 0x80 or more from being sign-extended over the bits above it.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
    return value;
}

void ShowSystemInformation() {
    const QString program = systemInformationProgram();
    // A program that was found but did not start ends in the same message as one that was not
    // found.
    if (!program.isEmpty() && shell::startCommand(program)) return;
    ui::MsgBox(SystemInformationUnavailable, ui::vbOKOnly);
}

bool QueryRegistryValue(std::uint32_t root, const QString &keyPath, const QString &valueName,
                        QString &text) {
    // Cleared first so that a failed look-up cannot leave the caller's old text; an empty setting
    // also counts as not found.
    text.clear();
    if (!isSystemInformationPath(root, keyPath, valueName)) return false;
    text = shell::systemInformationCommand();
    return !text.isEmpty();
}

void HookWindowProc(win::HWND window, std::intptr_t procedure) {
    const std::intptr_t replaced = win::SetWindowLongA(window, win::GWL_WNDPROC, procedure);
    // Hooking a window twice must not keep the hook as its own original: every message
    // would then call itself without end.
    if (replaced != procedure) KeptWindowProc = replaced;
}

// Puts back whatever KeptWindowProc holds, so it must be given the window that was hooked last.
void UnhookWindowProc(win::HWND window) {
    win::SetWindowLongA(window, win::GWL_WNDPROC, KeptWindowProc);
}

std::int64_t GetDiskFreeBytes(const QString &path) {
    // A failed query and a full disk both give 0, so callers cannot tell them apart.
    return shell::freeBytes(path).value_or(0);
}

} // namespace windowsapi
