// Frames as BMP files: the file header, a 40-byte bitmap information header and the
// frame's bits exactly as they are kept, so a saved still is the captured picture itself.
// Pictures (what a window shows, stamps and effects included) are saved the same way, as
// 24-bit frames.
#pragma once

#include "platform/capture/Frame.h"

#include <QByteArray>
#include <QString>

namespace capture {

QByteArray dibFileBytes(const Frame &frame);

// Writes the whole file or nothing: an existing file of that name stays as it was when the
// write fails.
bool saveDibFile(const Frame &frame, const QString &path);
// A picture as a 24-bit BMP file of its size, written the same way.
bool saveDibFile(const QImage &picture, const QString &path);

} // namespace capture
