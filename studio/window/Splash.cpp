#include "studio/window/Splash.h"

#include "platform/basic/RuntimeError.h"
#include "platform/ui/MessageBox.h"
#include "studio/StudioSettings.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>

namespace studio {

QPixmap studioLogoPicture(QSize size) {
    QPixmap picture(size);
    QPainter painter(&picture);
    QLinearGradient shade(0, 0, 0, size.height());
    shade.setColorAt(0, QColor(10, 30, 60));
    shade.setColorAt(1, QColor(0, 0, 0));
    painter.fillRect(picture.rect(), shade);
    QFont title(QStringLiteral("Arial"));
    title.setPixelSize(std::max(12, size.height() / 8));
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(216, 255, 95));
    painter.drawText(picture.rect(), Qt::AlignCenter, ui::applicationTitle());
    return picture;
}

QString Splash::versionText(int major, int minor, int revision) {
    return QStringLiteral("Version ") + QString::number(major) + QLatin1Char('.') +
           QStringLiteral("%1").arg(minor, 2, 10, QLatin1Char('0')) + QStringLiteral(" Build ") +
           (revision == 0 ? QString() : QString::number(revision));
}

// The window is exactly the logo: no border, no title bar.
Splash::Splash()
    : logo(new QLabel(this))
    , Timer1(new ui::Timer(this, ShowTimeMs, false))
    , logoPicture_(studioLogoPicture(LogoSize)) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(ui::applicationTitle());
    setStyleSheet(QStringLiteral("background: white;"));
    logo->setPixmap(logoPicture_);
    logo->move(0, 0);
    logo->resize(LogoSize);
    setFixedSize(LogoSize);
    Timer1->Tick = [this] { Timer1_Timer(); };
}

// The countdown starts when the window is first activated. A desktop that never activates it
// (no window manager, a headless session) starts it when the window shows, so the start
// never hangs on the splash.
bool Splash::event(QEvent *event) {
    if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) &&
        !Timer1->Enabled())
        Form_Activate();
    return QDialog::event(event);
}

// The version line is drawn afresh over the plain logo.
void Splash::Form_Activate() {
    basic::resumeNext([this] {
        QPixmap drawn = logoPicture_;
        QPainter painter(&drawn);
        painter.setPen(QColor(216, 255, 95));
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(8);
        painter.setFont(font);
        const ProgramVersionNumbers version = programVersion();
        const QRect line(5, 0, drawn.width() - 5, painter.fontMetrics().height());
        painter.drawText(line, Qt::AlignLeft | Qt::AlignTop,
                         versionText(version.major, version.minor, version.revision));
        painter.end();
        logo->setPixmap(drawn);
    });
    Timer1->setEnabled(true);
}

void Splash::Timer1_Timer() {
    Timer1->setEnabled(false);
    unload();
}

} // namespace studio
