/*
 * Turns the connected driver's capabilities into coloured text lines and prints them on a black
 * picture in a fixed-size window. Form_Load gathers the driver caption, version and capability
 * record from VideoScreen and Globals, DeviceInformationLines makes the lines without touching the
 * window, and Say prints them in order. The capability record must already have been filled by a
 * successful connection.
 */
#include "studio/capture/VideoInfo.h"

#include "common/msvideo/MSVIDEO.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/ui/Colors.h"
#include "studio/StudioGlobals.h"
#include "studio/capture/VideoScreen.h"
#include "studio/window/Master.h"

#include <QCloseEvent>

namespace studio {
namespace {

constexpr std::uint32_t White = ui::rgb(255, 255, 255);
constexpr std::uint32_t Black = ui::rgb(0, 0, 0);
constexpr std::uint32_t Red = ui::rgb(250, 0, 0);

// Any value other than 1 reads as "No", so a flag of 2 does too.
QString yesNo(std::int32_t flag) {
    return flag == 1 ? QStringLiteral("Yes") : QStringLiteral("No");
}

} // namespace

// A version text without a NUL is kept whole, because indexOf then gives -1 and left(-1) returns
// the full string. The empty black line only leaves a gap before the capture system.
std::vector<InfoLine> DeviceInformationLines(const QString &driverCaption,
                                             const QString &versionText,
                                             const capture::CAPDRIVERCAPS &caps) {
    // The version buffer holds the text, a NUL and then blanks: the text is what shows.
    const QString version = versionText.left(versionText.indexOf(QChar(0)));
    return {
        {QStringLiteral("Driver:") + driverCaption, White},
        {QStringLiteral("Version: ") + version, White},
        {QString(), Black},
        {QStringLiteral("Capture System: MS-VIDEO"), White},
        {QStringLiteral("Has Source Dialog: ") + yesNo(caps.fHasDlgVideoSource), White},
        {QStringLiteral("Has Display Dialog: ") + yesNo(caps.fHasDlgVideoDisplay), White},
        {QStringLiteral("Has Format Dialog: ") + yesNo(caps.fHasDlgVideoFormat), White},
        caps.fHasOverlay == 1 ? InfoLine{QStringLiteral("Support Overlay"), White}
                              : InfoLine{QStringLiteral("Overlay not supported"), Red},
    };
}

VideoInfo::VideoInfo()
    : QWidget(&Master::instance(), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , TargetPic(new PictureBox(this)) {
    setWindowTitle(QStringLiteral("Device Information"));
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSizeF(8.25);
    TargetPic->setFont(arial);
    TargetPic->BackColor = Black;
    // The picture leaves 4 pixels free on every side: 4 + 300 + 4 = 308 wide and 4 + 140 + 4 = 148
    // high, the fixed size below.
    TargetPic->setGeometry(4, 4, 300, 140);
    TargetPic->Cls();
    setFixedSize(308, 148);
}

// Prints nothing unless DeviceFamily is exactly "vfw"; Disconnect empties it and a failed
// connection sets "0". RefreshWindow comes first because it puts the driver's name in
// VideoScreen's title, which is read below as the caption. The picture isn't cleared here, so a
// second call would print the lines again.
void VideoInfo::Form_Load() {
    VideoScreen &screen = VideoScreen::instance();
    if (screen.DeviceFamily != QLatin1String("vfw")) return;
    screen.RefreshWindow();
    const capture::CAPDRIVERCAPS &caps = Globals.DriverCaps;
    const QString version =
        msvideo::CapGetDriverVersion(static_cast<std::int32_t>(caps.wDeviceIndex));
    for (const InfoLine &line : DeviceInformationLines(screen.windowTitle(), version, caps))
        Say(line.text, line.color);
}

// The colour has to be set before Print, which is given only the text; it stays set afterwards.
void VideoInfo::Say(const QString &text, std::uint32_t color) {
    TargetPic->setAutoRedraw(true);
    TargetPic->ForeColor = color;
    TargetPic->Print(text);
}

void VideoInfo::closeEvent(QCloseEvent *event) {
    forgetDefaultInstance();
    event->accept();
}

} // namespace studio
