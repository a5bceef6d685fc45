/*
 * Paints the title pictures and the scrolling credits in memory with QPainter. The about box and
 * splash pictures share one routine and differ only in size and type size, while the credits are
 * white text on a transparent ground, so what lies behind them shows through. Drawing text needs a
 * running QGuiApplication.
 */
#include "common/smallwindows/ProgramArtwork.h"

#include <QLinearGradient>
#include <QPainter>

namespace smallwindows {

namespace {

QImage titledPicture(const QString &programTitle, QSize size, int titlePoints) {
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(24, 48, 96));
    sky.setColorAt(1, QColor(96, 144, 200));
    // A new QImage holds undefined pixels; the gradient covers all of them before the title is
    // drawn.
    painter.fillRect(picture.rect(), sky);
    QFont font = painter.font();
    font.setPointSize(titlePoints);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect().adjusted(16, 16, -16, -16), Qt::AlignBottom | Qt::AlignLeft,
                     programTitle);
    return picture;
}

} // namespace

QImage AboutArtwork(const QString &programTitle) {
    return titledPicture(programTitle, QSize(458, 281), 18);
}

QImage SplashArtwork(const QString &programTitle) {
    return titledPicture(programTitle, QSize(500, 307), 24);
}

QImage CreditsPicture(const QString &programTitle) {
    QImage picture(150, 600, QImage::Format_ARGB32_Premultiplied);
    // Clears the undefined pixels of the new image, which would otherwise show between the
    // letters.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    const QString credits =
        programTitle +
        QStringLiteral("\n\nMorvanel capture suite\n\nWritten by the Morvanel team\n\n"
                       "Thanks to everyone who tried the early versions and told us what "
                       "went wrong\n\nThis program is provided as it is, without any "
                       "warranty\n\nSupport and news:\nsee the README that came with the "
                       "program");
    // Lines wrap within 142 pixels, the width of 150 less 4 on each side. Text that runs below 600
    // pixels is cut off, so longer credits need a taller picture.
    painter.drawText(picture.rect().adjusted(4, 0, -4, 0),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, credits);
    return picture;
}

} // namespace smallwindows
