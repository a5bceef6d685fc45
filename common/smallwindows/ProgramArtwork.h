// The pictures of the about box and the splash window of the webcam program and the baby
// monitor, drawn from the program's title at the sizes their layouts are made for, so the
// programs carry no picture files.
#pragma once

#include <QImage>
#include <QString>

namespace smallwindows {

// 458 x 281: the about box's background.
QImage AboutArtwork(const QString &programTitle);
// 150 x 600: the credits that scroll through the about box.
QImage CreditsPicture(const QString &programTitle);
// 500 x 307: the splash window's background.
QImage SplashArtwork(const QString &programTitle);

} // namespace smallwindows
