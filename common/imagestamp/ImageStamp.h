// The stamp of the webcam program and the baby monitor: the time, the date and a caption,
// each switched on by itself, drawn in its own colour at one of seven places of a picture
// box, on the picture's background or without one; the caption's macros; and the dated
// names of archive copies. Options are read from the "IMAGE" section of the linking
// program's settings tree at every capture.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

class PictureBox;

namespace imagestamp {

enum StampPlacement : std::int32_t {
    TopLeft = 0,
    TopCenter = 1,
    TopRight = 2,
    Center = 3,
    BottomLeft = 4,
    BottomCenter = 5,
    BottomRight = 6,
};

// Which line of a shared placement a stamp takes: the caption nearest the edge.
enum StampLine : std::int32_t { CaptionLine = 0, DateLine = 1, TimeLine = 2 };

struct ImageStampOptions {
    bool Time = false;
    bool Date = false;
    bool Text = false;
    std::uint32_t TimeColor = 0xFFFFFF;
    std::uint32_t DateColor = 0xFFFFFF;
    std::uint32_t TextColor = 0xFFFFFF;
    std::uint32_t Back = 0;
    bool Transparent = true;
    QString TextString;
    std::int32_t TimePos = TopLeft;
    std::int32_t DatePos = TopLeft;
    std::int32_t TextPos = TopLeft;
    QString FileName = QStringLiteral("webcam.jpg");
    std::int32_t Quality = 100;
    bool SaveACopy = false;
    QString ArchiveFolder; // ends with "/"
};

// programTitle is the caption's default; currentFolder the archive folder's.
ImageStampOptions ReadImageStampOptions(const QString &application, const QString &programTitle,
                                        const QString &currentFolder);

// Draws " text " once at the placement's line; a placement outside 0 to 6 draws at the box's
// current position.
void DrawStampText(PictureBox &picture, std::int32_t line, std::int32_t placement,
                   std::uint32_t colour, const QString &text);

// Time, date and caption as the options say, in that order, at the clock's moment.
void StampPicture(PictureBox &picture, const ImageStampOptions &options, const QString &caption,
                  const QDateTime &now);

// mm-dd-yyyy and hh:mm:ss (24 hours), whatever the regional settings.
QString StampDateText(const QDateTime &now);
QString StampTimeText(const QDateTime &now);

// The caption macros DATE, TIME and NEXT behind the program's sign ("%" in the webcam, "&" in
// the baby monitor); nextText is the schedule's next time as the caller writes it.
enum class MacroCase { Exact, AnyCase };
QString ExpandStampMacros(const QString &text, QChar sign, MacroCase matching, const QDateTime &now,
                          const QString &nextText);

// "16-12-2026___09-05-03.JPG".
QString ArchiveCopyName(const QDateTime &now);
// The archive copy's path in folder: a second copy in the same second gets "_2" before the
// extension, a third "_3", so no copy overwrites another.
QString UniqueArchiveCopyPath(const QString &folder, const QDateTime &now);

} // namespace imagestamp
