/*
 * Shows the program's artwork, its version and credits that scroll upwards in a clipped window. An
 * AboutBoxDesign supplies the layout in twips; the constructor converts it to pixels, and the
 * design is kept because scrolling and dragging go on using it. Form_Load sets the version text
 * and the starting position of the credits, Timer1 then moves them, and closing stops the timer
 * and drops the default instance.
 */
#include "common/smallwindows/frmAbout.h"

#include "common/smallwindows/ProgramArtwork.h"
#include "platform/basic/RuntimeError.h"
#include "platform/basic/Twips.h"
#include "platform/ui/Label.h"
#include "platform/ui/Timer.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <optional>

namespace smallwindows {

namespace {

constexpr int ScrollIntervalMs = 30;

std::optional<AboutBoxDesign> &configuredDesign() {
    static std::optional<AboutBoxDesign> design;
    return design;
}

QRect pixels(const QRect &twips) {
    return {basic::twipsToPixels(twips.x()), basic::twipsToPixels(twips.y()),
            basic::twipsToPixels(twips.width()), basic::twipsToPixels(twips.height())};
}

QSize pixels(const QSize &twips) {
    return {basic::twipsToPixels(twips.width()), basic::twipsToPixels(twips.height())};
}

} // namespace

// The values are in twips and in the order of the structure's members, so they must not be
// rearranged. The version's rectangle is relative to the artwork, whose child that label is; the
// others are relative to the window.
AboutBoxDesign WebcamAboutBox(const QString &programTitle, ProgramVersion version) {
    return {QSize(7125, 4950),
            QRect(105, 105, 6930, 4275),
            QRect(2820, 240, 3930, 255),
            QRect(1620, 1080, 3870, 1365),
            QSize(2250, 9000),
            QRect(120, 4500, 6930, 360),
            windowsapi::DragCursor::SizeAll,
            version,
            programTitle};
}

AboutBoxDesign MonitorAboutBox(const QString &programTitle, ProgramVersion version) {
    return {QSize(7155, 4950),
            QRect(105, 120, 6930, 4275),
            QRect(2880, 240, 3930, 255),
            QRect(1500, 1080, 3990, 1545),
            QSize(2250, 9000),
            QRect(120, 4440, 6930, 360),
            windowsapi::DragCursor::Unchanged,
            version,
            programTitle};
}

// A major or revision number of 0 is left out, while the minor number is padded to at least two
// digits: 2, 5 and 0 give "Version: 2.05 Build:", and 0, 12 and 7 give "Version: .12 Build:7".
QString VersionLine(ProgramVersion version) {
    const auto hashPattern = [](int number) {
        return number == 0 ? QString() : QString::number(number);
    };
    return QStringLiteral("Version: ") + hashPattern(version.major) + QLatin1Char('.') +
           QStringLiteral("%1").arg(version.minor, 2, 10, QLatin1Char('0')) +
           QStringLiteral(" Build:") + hashPattern(version.revision);
}

void frmAbout::Configure(const AboutBoxDesign &design) {
    configuredDesign() = design;
}

// Falls back to the webcam's layout with an empty title when Configure has not been called.
frmAbout::frmAbout()
    : frmAbout(configuredDesign().value_or(WebcamAboutBox(QString(), {}))) {}

frmAbout::frmAbout(const AboutBoxDesign &design, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , Picture1(new QLabel(this))
    , AppVersion(new ui::Label(QStringLiteral("Version:"), Picture1))
    , TextFrame(new QWidget(this))
    , AboutText(new QLabel(TextFrame))
    , Timer1(new ui::Timer(this, ScrollIntervalMs, true))
    , Quit_button(new QPushButton(QStringLiteral("OK"), this))
    , design_(design) {
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setFixedSize(pixels(design.client));
    Picture1->setGeometry(pixels(design.picture1));
    // Stretched to fill the label exactly: at 15 twips to the pixel, 6930 by 4275 makes 462 by
    // 285, slightly more than the 458 by 281 drawn.
    Picture1->setPixmap(QPixmap::fromImage(AboutArtwork(design.programTitle))
                            .scaled(Picture1->size(), Qt::IgnoreAspectRatio));
    AppVersion->setGeometry(pixels(design.appVersion));
    AppVersion->setForeColor(0xFFFFFF);
    // The credits window clips the picture that moves inside it.
    TextFrame->setGeometry(pixels(design.textFrame));
    AboutText->setPixmap(QPixmap::fromImage(CreditsPicture(design.programTitle)));
    // 2250 by 9000 twips makes 150 by 600 pixels at 15 to the pixel, the size of the credits
    // picture; a smaller label would cut it off.
    AboutText->resize(pixels(design.aboutText));
    Quit_button->setGeometry(pixels(design.quitButton));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    Timer1->Tick = [this] { Timer1_Timer(); };
    connect(Quit_button, &QPushButton::clicked, this, [this] { Quit_button_Click(); });
}

void frmAbout::Form_Load() {
    // The version and the credits are separate steps, so an error in one does not prevent the
    // other.
    basic::resumeNext([this] { AppVersion->setCaption(VersionLine(design_.version)); });
    basic::resumeNext([this] {
        // Starts the credits just below the visible part and centres them: with the webcam's
        // layout the top is 1365 and the left (3870 - 2250) / 2 = 810 twips.
        aboutTextTop_ = design_.textFrame.height();
        aboutTextLeft_ = (design_.textFrame.width() - design_.aboutText.width()) / 2;
        placeAboutText();
    });
}

// The position is kept in twips and converted only here, so rounding does not build up from tick
// to tick.
void frmAbout::placeAboutText() {
    AboutText->move(basic::twipsToPixels(aboutTextLeft_), basic::twipsToPixels(aboutTextTop_));
}

// One pixel up each tick; once the picture has left the window it comes in again at the
// bottom edge in the same tick.
void frmAbout::Timer1_Timer() {
    // With the webcam's layout and 15 twips to the pixel, the top goes from 1365 down to -9000 in
    // 691 ticks, about 21 seconds at 30 ms. The next tick sets it back to 1365 and moves it to
    // 1350 at once.
    if (-design_.aboutText.height() >= aboutTextTop_) aboutTextTop_ = design_.textFrame.height();
    aboutTextTop_ -= basic::TwipsPerPixel;
    placeAboutText();
}

void frmAbout::Quit_button_Click() {
    close();
}

// The window has no title bar, so a press of any mouse button drags it. Presses on the artwork
// arrive here too, because a plain QLabel passes on mouse events it does not use.
void frmAbout::mousePressEvent(QMouseEvent *) {
    windowsapi::DragForm(this, design_.dragCursor);
}

void frmAbout::closeEvent(QCloseEvent *event) {
    // Stops the scrolling, which would otherwise go on in the closed window for as long as the
    // object exists.
    Timer1->setEnabled(false);
    forgetDefaultInstance();
    QDialog::closeEvent(event);
}

} // namespace smallwindows
