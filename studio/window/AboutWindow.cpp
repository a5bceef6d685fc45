/*
 * Shows a frameless black window whose credits scroll upwards in a loop. Form_Load builds one
 * version text, puts it in the Build label, paints it onto the credits picture and then starts the
 * timer. The picture is drawn once; after that Timer1_Timer only moves the AboutText label inside
 * TextFrame, which serves as the viewport. The label's y position is the whole scroll state.
 */
#include "studio/window/AboutWindow.h"

#include "common/windowsapi/WindowsAPI.h"
#include "platform/basic/RuntimeError.h"
#include "platform/ui/MessageBox.h"
#include "studio/StudioSettings.h"
#include "studio/window/Splash.h"

#include <QMouseEvent>
#include <QPainter>

namespace studio {
namespace {

QFont boldArial() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8.25);
    font.setBold(true);
    return font;
}

// The credits strip: who made the studio, one line after another down its length.
QPixmap creditsPicture(QSize size) {
    QPixmap picture(size);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setPen(QColor(192, 192, 192));
    painter.setFont(QFont(QStringLiteral("Arial"), 8));
    const QStringList lines = {ui::applicationTitle(),
                               QString(),
                               QStringLiteral("Capture"),
                               QStringLiteral("Stills and movies"),
                               QStringLiteral("Upload"),
                               QString(),
                               QStringLiteral("Thanks for using it.")};
    // The first 60 pixels stay free for the version text, which Form_Load draws into the top 20.
    // With a step of 24 the seventh line starts at 204 and ends at 224, so a lower picture would
    // cut it off.
    int top = 60;
    for (const QString &line : lines) {
        painter.drawText(QRect(0, top, size.width(), 20), Qt::AlignHCenter, line);
        top += 24;
    }
    return picture;
}

} // namespace

QString AboutWindow::versionText(int major, int minor, int revision) {
    // For 1, 2 and 34 this gives "Version: 1.02  Build: 34". The minor number is padded to at
    // least two digits, so 12 stays 12.
    return QStringLiteral("Version: ") + QString::number(major) + QLatin1Char('.') +
           QStringLiteral("%1").arg(minor, 2, 10, QLatin1Char('0')) + QStringLiteral("  Build: ") +
           QString::number(revision);
}

AboutWindow::AboutWindow()
    : Build(new QLabel(this))
    , TextFrame(new QWidget(this))
    , AboutText(new QLabel(TextFrame))
    , Command1(new QPushButton(QStringLiteral("OK"), this))
    , Timer1(new ui::Timer(this, 50, false)) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setFixedSize(ClientSize);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    auto *background = new QLabel(this);
    background->setPixmap(studioLogoPicture(QSize(458, 281)));
    background->setGeometry(0, 0, 458, 281);
    // Created after Build, the logo would otherwise be stacked above it and cover the version
    // text.
    background->lower();
    Build->setGeometry(224, 16, 226, 14);
    Build->setFont(boldArial());
    Build->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Build->setStyleSheet(QStringLiteral("color: yellow; background: transparent;"));
    TextFrame->setGeometry(TextFrameArea);
    TextFrame->setAutoFillBackground(true);
    TextFrame->setPalette(black);
    AboutText->resize(CreditsSize);
    Command1->setGeometry(468, 252, 147, 24);
    Command1->raise(); // the credits scroll behind the button
    connect(Command1, &QPushButton::clicked, this, [this] { unload(); });
    Timer1->Tick = [this] { Timer1_Timer(); };
}

// The version is drawn into the credits picture itself, so it scrolls with them.
void AboutWindow::Form_Load() {
    const ProgramVersionNumbers version = programVersion();
    const QString text = versionText(version.major, version.minor, version.revision);
    basic::resumeNext([&] { Build->setText(text); });
    basic::resumeNext([&] {
        // Starts with the top 40 pixels in view, so the version can be read at once; the first
        // credits line reaches the strip's lower edge 20 ticks later.
        AboutText->move((TextFrame->width() - AboutText->width()) / 2, TextFrame->height() - 40);
        QPixmap credits = creditsPicture(CreditsSize);
        QPainter painter(&credits);
        painter.setPen(Qt::white);
        painter.setFont(boldArial());
        painter.drawText(QRect(5, 0, credits.width() - 5, 20), Qt::AlignLeft | Qt::AlignTop, text);
        // Pixmap data is implicitly shared, so the painter has to let go of it before the label
        // takes its copy.
        painter.end();
        AboutText->setPixmap(credits);
    });
    Timer1->setEnabled(true);
}

// One pixel up per tick; once the picture has left the strip at the top it comes in again
// from just below the bottom.
void AboutWindow::Timer1_Timer() {
    basic::resumeNext([this] {
        int top = AboutText->y();
        // Tested before the move: at y = -height the picture is fully out for one tick, and the
        // next puts it at the frame's height minus 1, with its top row already showing.
        if (top <= -AboutText->height()) top = TextFrame->height();
        AboutText->move(AboutText->x(), top - 1);
    });
}

void AboutWindow::mousePressEvent(QMouseEvent *event) {
    // The frameless window has no title bar to drag, so a left press on its own surface moves it.
    if (event->button() == Qt::LeftButton) windowsapi::DragForm(this);
}

} // namespace studio
