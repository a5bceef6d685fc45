/*
 * Builds a small about window of fixed size from four labels, draws its picture in memory instead
 * of loading one, and ends with an accepted result on a key or mouse press. Positions are set by
 * hand without a layout, so the size constants and the offsets must be changed together.
 */
#include "engine/ActiveXAbout.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>

namespace {

constexpr int WindowWidth = 380;
constexpr int WindowHeight = 150;
constexpr int PictureWidth = 330;
constexpr int PictureHeight = 100;

QPixmap aboutPicture() {
    QImage image(PictureWidth, PictureHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, PictureWidth, 0);
    gradient.setColorAt(0, QColor(20, 40, 90));
    gradient.setColorAt(1, QColor(90, 140, 200));
    // The fill has to cover the whole image, whose pixels start out uninitialised.
    painter.fillRect(image.rect(), gradient);
    return QPixmap::fromImage(image);
}

} // namespace

ActiveXAbout::ActiveXAbout(QWidget *parent)
    : QDialog(parent)
    , Title(new QLabel(this))
    , VersionLabel(new QLabel(this))
    , Notice(new QLabel(this))
    , Picture(new QLabel(this)) {
    setFixedSize(WindowWidth, WindowHeight);
    setWindowTitle(QStringLiteral("Halvane"));
    Picture->setPixmap(aboutPicture());
    // Centred: (380 - 330) / 2 leaves 25 pixels on each side. The picture ends at 108, and the
    // notice takes 114 to 138 of the 150.
    Picture->setGeometry((WindowWidth - PictureWidth) / 2, 8, PictureWidth, PictureHeight);
    Title->setText(QStringLiteral("Halvane capture engine"));
    Title->setGeometry(Picture->x() + 10, 14, PictureWidth - 20, 24);
    Title->setStyleSheet(QStringLiteral("color: white; font-weight: bold"));
    VersionLabel->setText(
        versionText(MORVANEL_VERSION_MAJOR, MORVANEL_VERSION_MINOR, MORVANEL_VERSION_REVISION));
    VersionLabel->setGeometry(Picture->x() + 10, 42, PictureWidth - 20, 20);
    VersionLabel->setStyleSheet(QStringLiteral("color: white"));
    Notice->setText(QStringLiteral("Copyright (C) the Morvanel developers"));
    Notice->setGeometry(10, PictureHeight + 14, WindowWidth - 20, 24);
    // Handles pending events before the constructor returns, so other code of the program may run
    // at this point.
    QCoreApplication::processEvents();
}

QString ActiveXAbout::versionText(int major, int minor, int revision) {
    return QStringLiteral("Version %1.%2 Build: %3").arg(major).arg(minor).arg(revision);
}

// Replaces QDialog's own key handling, so Escape accepts too instead of rejecting.
void ActiveXAbout::keyPressEvent(QKeyEvent *) {
    accept();
}

void ActiveXAbout::mousePressEvent(QMouseEvent *) {
    accept();
}
