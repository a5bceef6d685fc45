/*
 * Paints the colour-bar card on the first call and hands out that same picture afterwards. Since
 * it draws text, the first call needs a running QGuiApplication.
 */
#include "engine/TestCard.h"

#include <QFont>
#include <QPainter>

namespace TestCard {

QImage picture() {
    static const QImage card = [] {
        QImage image(Width, Height, QImage::Format_RGB32);
        QPainter painter(&image);
        static const QColor bars[] = {
            QColor(191, 191, 191), QColor(191, 191, 0), QColor(0, 191, 191), QColor(0, 191, 0),
            QColor(191, 0, 191),   QColor(191, 0, 0),   QColor(0, 0, 191)};
        const int barsHeight = Height * 2 / 3;
        for (int i = 0; i < 7; ++i) {
            // Each width is the gap between two truncated edges, so the bars meet without gaps and
            // end exactly at 454: the first spans 0 to 64, the second 64 to 129.
            const int left = i * Width / 7;
            painter.fillRect(left, 0, (i + 1) * Width / 7 - left, barsHeight, bars[i]);
        }
        painter.fillRect(0, barsHeight, Width, Height - barsHeight, QColor(16, 16, 16));
        for (int i = 0; i < 4; ++i)
            painter.fillRect(i * Width / 4, barsHeight, Width / 8, 12,
                             QColor(i * 80, i * 80, i * 80));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(40);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // The text area starts 12 pixels down, below the grey patches.
        painter.drawText(QRect(0, barsHeight + 12, Width, Height - barsHeight - 12),
                         Qt::AlignCenter, QStringLiteral("Halvane"));
        return image;
    }();
    return card;
}

} // namespace TestCard
