/*
 * Drives a video capture window through WM_CAP messages and lists the drivers it can use. Most
 * calls send one message and report a nonzero answer as true. A caller creates the window,
 * connects a driver, then sets up, previews or captures through the handle, and ends with
 * CapDriverDisconnect, which destroys the window too. The state shared between calls is
 * failureMessages, which decides whether failures are shown and also affects the result of
 * CapPreview.
 */
#include "common/msvideo/MSVIDEO.h"

#include "platform/basic/Numeric.h"
#include "platform/basic/RuntimeError.h"
#include "platform/capture/CaptureApi.h"
#include "platform/ui/MessageBox.h"

#include <limits>
#include <vector>

namespace msvideo {
namespace {

using namespace capture;

// Spares the window the WM_WINDOWPOSCHANGING message that would otherwise come before the change.
constexpr win::UINT SWP_NOSENDCHANGING = 0x0400;
// Also serves as the end mark: CapDriverCount stops at the first index that yields this text.
const QString DriverError = QStringLiteral("Error!");
// One setting for the whole process; until a program asks for messages, failures are told by
// results alone.
FailureMessages failureMessages = FailureMessages::Silent;

void tellFailure(const QString &text) {
    if (failureMessages == FailureMessages::Shown) ui::MsgBox(text, ui::vbCritical);
}

void showDriverDialog(HWND window, win::UINT message, const QString &failureText) {
    if (win::SendMessage(window, message, 0, 0) == 0) tellFailure(failureText);
}

win::LRESULT send(HWND window, win::UINT message, win::WPARAM wParam = 0, win::LPARAM lParam = 0) {
    return win::SendMessage(window, message, wParam, lParam);
}

// The size goes in wParam and the address in lParam. The reference is not const because the window
// fills the record for the GET messages.
template <typename Record> win::LRESULT sendRecord(HWND window, win::UINT message, Record &record) {
    return send(window, message, sizeof(Record), reinterpret_cast<win::LPARAM>(&record));
}

win::LRESULT sendText(HWND window, win::UINT message, const QString &text) {
    // The messages used here are the "A" variants, which take 8-bit text. The bytes need a named
    // variable so that the pointer stays valid until send returns.
    const QByteArray ansi = text.toLocal8Bit();
    return send(window, message, 0, reinterpret_cast<win::LPARAM>(ansi.constData()));
}

// The driver description call with both buffers prepared as the caller asks; the buffer
// wanted is handed back whole, or "Error!" unless the call answered exactly 1.
enum class Wanted { Name, Version };
QString driverText(std::int32_t driverIndex, Wanted wanted) {
    std::vector<char> name(DriverTextLength, '\0');
    std::vector<char> version(DriverTextLength, wanted == Wanted::Version ? ' ' : '\0');
    const int answer = capGetDriverDescriptionA(driverIndex, name.data(), DriverTextLength,
                                                version.data(), DriverTextLength);
    if (answer != 1) return DriverError;
    const std::vector<char> &buffer = wanted == Wanted::Name ? name : version;
    // The explicit length converts the whole buffer instead of stopping at the first null, so the
    // fill characters behind the driver's text are part of the result and callers have to cut them
    // off.
    return QString::fromLocal8Bit(buffer.data(), DriverTextLength);
}

// The sum arrives in 64 bits, where two 32-bit values cannot overflow, and is checked before
// narrowing: 2147483647 + 1 throws the overflow error instead of wrapping to a negative number.
std::int32_t checkedSum(std::int64_t sum) {
    if (sum < std::numeric_limits<std::int32_t>::min() ||
        sum > std::numeric_limits<std::int32_t>::max())
        throw basic::RuntimeError(basic::ErrOverflow);
    return static_cast<std::int32_t>(sum);
}

} // namespace

void SetFailureMessages(FailureMessages messages) {
    failureMessages = messages;
}

FailureMessages CurrentFailureMessages() {
    return failureMessages;
}

QString CapGetDriverName(std::int32_t driverIndex) {
    return driverText(driverIndex, Wanted::Name);
}

QString CapGetDriverVersion(std::int32_t driverIndex) {
    return driverText(driverIndex, Wanted::Version);
}

// Asks for index 0 and upward until one fails, so the count covers an unbroken run: drivers at 0
// and 2 alone count as 1.
std::int16_t CapDriverCount() {
    std::int16_t count = 0;
    while (CapGetDriverName(count) != DriverError)
        ++count;
    return count;
}

bool CapDriversPresent() {
    return CapDriverCount() >= 1;
}

// The 160 x 120 size is only a start; once a driver is connected, CapSetWindowPos with four zeros
// fits the window to the image.
HWND CapCreateWindow(HWND parent) {
    return capCreateCaptureWindowA("VIDEO WINDOW", WS_CHILD | WS_VISIBLE, 0, 0, 160, 120, parent,
                                   0);
}

bool CapDriverConnect(HWND window, std::int32_t driverIndex) {
    return send(window, WM_CAP_DRIVER_CONNECT, static_cast<win::WPARAM>(driverIndex)) != 0;
}

// The answer to the disconnect is ignored, so the window goes even if no driver was connected. The
// result is that of the destruction, and the handle must not be used afterwards.
bool CapDriverDisconnect(HWND window) {
    send(window, WM_CAP_DRIVER_DISCONNECT);
    return win::DestroyWindow(window);
}

bool CapDriverGetCaps(HWND window, CAPDRIVERCAPS &caps) {
    return sendRecord(window, WM_CAP_DRIVER_GET_CAPS, caps) != 0;
}

bool CapSetWindowPos(HWND window, const std::int32_t &top, const std::int32_t &left,
                     const std::int32_t &height, const std::int32_t &width) {
    CAPSTATUS status;
    // The status is required in all three cases below, though only the first uses its image size;
    // without it the window is left alone and the result is false.
    if (sendRecord(window, WM_CAP_GET_STATUS, status) == 0) return false;
    // Summed left to right, each step within 32 bits, as the programs' arithmetic does.
    std::int32_t all = checkedSum(std::int64_t{top} + left);
    all = checkedSum(std::int64_t{all} + height);
    all = checkedSum(std::int64_t{all} + width);
    constexpr win::UINT keep = win::SWP_NOZORDER | SWP_NOSENDCHANGING;
    // The sums pick the case. Four zeros give the window the image's size where it stands; top 10
    // and left 20 with no size only move it; adding height 120 and width 160 sets both. Note that
    // the parameters run top, left, height, width, while SetWindowPos takes x, y, width, height.
    if (all == 0)
        win::SetWindowPos(window, 0, 0, 0, static_cast<int>(status.uiImageWidth),
                          static_cast<int>(status.uiImageHeight), win::SWP_NOMOVE | keep);
    else if (checkedSum(std::int64_t{height} + width) == 0)
        win::SetWindowPos(window, 0, left, top, 0, 0, win::SWP_NOSIZE | keep);
    else
        win::SetWindowPos(window, 0, left, top, width, height, keep);
    return true;
}

bool CapGetStatus(HWND window, CAPSTATUS &status) {
    return sendRecord(window, WM_CAP_GET_STATUS, status) != 0;
}

void CapDlgVideoFormat(HWND window) {
    showDriverDialog(window, WM_CAP_DLG_VIDEOFORMAT,
                     QStringLiteral("Quenzel: Cannot show Video Format Dialog."));
}
void CapDlgVideoSource(HWND window) {
    showDriverDialog(window, WM_CAP_DLG_VIDEOSOURCE,
                     QStringLiteral("Quenzel: Cannot show Video Source Dialog."));
}
void CapDlgVideoDisplay(HWND window) {
    showDriverDialog(window, WM_CAP_DLG_VIDEODISPLAY,
                     QStringLiteral("Quenzel: Cannot show Video Display Dialog."));
}
// Unlike the other three dialogs, a refusal here is not told, whatever the failure setting.
void CapDlgVideoCompression(HWND window) {
    send(window, WM_CAP_DLG_VIDEOCOMPRESSION);
}

// The window wants an interval, not a rate: 25 frames a second become 40 milliseconds, and rates
// below 1 become 0, which also avoids the division by zero. A refused rate makes the result false
// only when messages are shown; when silent, the result speaks for switching the preview on alone.
bool CapPreview(HWND window, std::int16_t framesPerSecond) {
    const std::int32_t milliseconds =
        framesPerSecond >= 1 ? basic::toInt32(1000.0 / framesPerSecond) : 0;
    const bool previewing = send(window, WM_CAP_SET_PREVIEW, 1) != 0;
    if (send(window, WM_CAP_SET_PREVIEWRATE, static_cast<win::WPARAM>(milliseconds)) == 0 &&
        failureMessages == FailureMessages::Shown) {
        tellFailure(QStringLiteral("Quenzel: Cannot set preview mode."));
        return false;
    }
    return previewing;
}

bool CapOverlay(HWND window) {
    return send(window, WM_CAP_SET_OVERLAY, 1) != 0;
}

bool CapPreviewScale(HWND window, bool on) {
    return send(window, WM_CAP_SET_SCALE, on ? 1 : 0) != 0;
}

// Read the setup before changing it: CapCaptureSetSetup sends the whole record, so fields the
// caller never filled would replace the window's own settings.
bool CapCaptureGetSetup(HWND window, CAPTUREPARMS &parms) {
    return sendRecord(window, WM_CAP_GET_SEQUENCE_SETUP, parms) != 0;
}

bool CapCaptureSetSetup(HWND window, const CAPTUREPARMS &parms) {
    CAPTUREPARMS sent = parms; // the window only reads it; the caller's record stays its own
    return sendRecord(window, WM_CAP_SET_SEQUENCE_SETUP, sent) != 0;
}

QString CapFileGetCaptureFile(HWND window) {
    std::vector<char> buffer(DriverTextLength, '\0');
    if (send(window, WM_CAP_FILE_GET_CAPTURE_FILEA, DriverTextLength,
             reinterpret_cast<win::LPARAM>(buffer.data())) == 0)
        return {};
    // A name that fills the buffer might lack its closing null; this one bounds the conversion,
    // which here stops at the first null.
    buffer.back() = '\0';
    return QString::fromLocal8Bit(buffer.data());
}

bool CapFileSetCaptureFile(HWND window, const QString &fileName) {
    return sendText(window, WM_CAP_FILE_SET_CAPTURE_FILEA, fileName) != 0;
}

bool CapFileSaveDib(HWND window, const QString &fileName) {
    return sendText(window, WM_CAP_FILE_SAVEDIBA, fileName) != 0;
}

bool CapEditCopy(HWND window) {
    return send(window, WM_CAP_EDIT_COPY) != 0;
}

// Sent with no size and no buffer, the message asks how many bytes the format needs. Call this
// before CapGetAudioFormat.
std::int32_t CapGetAudioFormatSize(HWND window) {
    return static_cast<std::int32_t>(send(window, WM_CAP_GET_AUDIOFORMAT));
}

// A format can be longer than WAVEFORMATEX itself, so format must be the start of a buffer of at
// least size bytes.
bool CapGetAudioFormat(HWND window, WAVEFORMATEX &format, std::int32_t size) {
    // A negative size would turn into a huge unsigned one in wParam.
    if (size < 0) return false;
    return send(window, WM_CAP_GET_AUDIOFORMAT, static_cast<win::WPARAM>(size),
                reinterpret_cast<win::LPARAM>(&format)) != 0;
}

bool CapSetAudioFormat(HWND window, const WAVEFORMATEX &format, std::int32_t size) {
    if (size < 0) return false;
    WAVEFORMATEX sent = format;
    return send(window, WM_CAP_SET_AUDIOFORMAT, static_cast<win::WPARAM>(size),
                reinterpret_cast<win::LPARAM>(&sent)) != 0;
}

// The address travels as a plain integer in lParam, so the procedure has to stay callable for as
// long as it is set.
bool CapSetCallbackOnStatus(HWND window, const std::intptr_t &procedureAddress) {
    return send(window, WM_CAP_SET_CALLBACK_STATUSA, 0, procedureAddress) != 0;
}

bool CapCaptureSequence(HWND window) {
    return send(window, WM_CAP_SEQUENCE) != 0;
}
bool CapCaptureStop(HWND window) {
    return send(window, WM_CAP_STOP) != 0;
}
// Single-frame capture runs in a fixed order: open, one CapCaptureSingleFrame for each picture
// wanted, then close.
bool CapCaptureSingleFrameOpen(HWND window) {
    return send(window, WM_CAP_SINGLE_FRAME_OPEN) != 0;
}
bool CapCaptureSingleFrameClose(HWND window) {
    return send(window, WM_CAP_SINGLE_FRAME_CLOSE) != 0;
}
bool CapCaptureSingleFrame(HWND window) {
    return send(window, WM_CAP_SINGLE_FRAME) != 0;
}

// 40000 microseconds give 25. Zero stands for no rate and avoids the division. The result is a
// whole number, so a setup of 400000 microseconds, 2.5 frames a second, does not survive the way
// back through MicroSecondsPerFrame.
std::int32_t FramesPerSecondFromSetup(const CAPTUREPARMS &parms) {
    if (parms.dwRequestMicroSecPerFrame == 0) return 0;
    return basic::toInt32(1000000.0 / parms.dwRequestMicroSecPerFrame);
}

// The inverse, for filling dwRequestMicroSecPerFrame: 25 gives 40000 and 30 gives 33333.
// Fractional rates are allowed, so 2.5 gives 400000; zero stays zero.
std::int32_t MicroSecondsPerFrame(const double &framesPerSecond) {
    if (framesPerSecond == 0) return 0;
    return basic::toInt32(1000000.0 / framesPerSecond);
}

} // namespace msvideo
