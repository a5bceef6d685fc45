/*
 * Paints the logo and the round tray pictures in code, and runs the start window built around that
 * logo. The constructor ties the window's timer to the handler that unloads it, and Form_Load fits
 * the frameless window to the logo's size.
 */
#include "screencap/Splash.h"

#include "platform/ui/MessageBox.h"

#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace screencap {

QPixmap logoPicture() {
    QPixmap picture(320, 120);
    QPainter painter(&picture);
    QLinearGradient shade(0, 0, 0, picture.height());
    shade.setColorAt(0, QColor(20, 40, 90));
    shade.setColorAt(1, QColor(0, 0, 0));
    painter.fillRect(picture.rect(), shade);
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(28);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(230, 230, 255));
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Pemrick"));
    return picture;
}

QIcon trayPicture(const QString &key) {
    // Any key other than "rec" and "yellow" gives green, so "ready" needs no case of its own and
    // an unknown key still yields a picture.
    const QColor colour = key == QStringLiteral("rec")      ? QColor(220, 20, 20)
                          : key == QStringLiteral("yellow") ? QColor(240, 200, 0)
                                                            : QColor(30, 170, 60);
    QPixmap picture(32, 32);
    // A new pixmap starts with undefined contents; without this fill the corners outside the disc
    // could show garbage.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawEllipse(QRect(3, 3, 26, 26));
    return QIcon(picture);
}

Splash::Splash()
    : Logo(new QLabel(this))
    , ExitTimer(new ui::Timer(this, ShowTimeMs, true)) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(ui::applicationTitle());
    ExitTimer->Tick = [this] { ExitTimer_Timer(); };
}

// The window is exactly the logo.
void Splash::Form_Load() {
    Logo->setPixmap(logoPicture());
    Logo->move(0, 0);
    Logo->resize(Logo->pixmap().size());
    setFixedSize(Logo->size());
}

void Splash::ExitTimer_Timer() {
    // Stopped first, so that no further tick arrives while the window unloads.
    ExitTimer->setEnabled(false);
    unload();
}

} // namespace screencap
