// Text stamping of stills: a caption (with the macros "&DATE", "&TIME" and "&FRM&"), the
// date and the time, each switched on by itself, printed in its own colour at one of six
// positions onto a picture box whose drawing the save step then stores. The single-image
// operation and the multiple-image shot call it with the stamp controls of their panel.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

class PictureBox;

namespace studio {

// The list index of the position lists.
using StampPosition = std::int16_t;
enum StampPositionIndex : StampPosition {
    TopLeft = 0,
    TopRight = 1,
    TopCenter = 2,
    BottomLeft = 3,
    BottomRight = 4,
    BottomCenter = 5,
};

// An on-flag counts only when it holds True exactly: all 16 bits set.
constexpr std::int16_t StampOn = -1;
constexpr std::int16_t StampOff = 0;

// The stamp settings of one capture mode; colours are RGB with red in the low byte.
struct TextStampOptions {
    std::int16_t TimeOn = StampOff;
    std::uint32_t TimeColor = 0;
    StampPosition TimePosition = TopLeft;
    std::int16_t DateOn = StampOff;
    std::uint32_t DateColor = 0;
    StampPosition DatePosition = TopLeft;
    std::int16_t TextOn = StampOff;
    std::uint32_t TextColor = 0;
    StampPosition TextPosition = TopLeft;
    QString Text;
};

void InsertTextOnImage(PictureBox &box, std::int16_t TimeOn, std::uint32_t TimeColor,
                       StampPosition TimePosition, std::int16_t DateOn, std::uint32_t DateColor,
                       StampPosition DatePosition, std::int16_t TextOn, std::uint32_t TextColor,
                       StampPosition TextPosition, const QString &Text);
void InsertTextOnImage(PictureBox &box, const TextStampOptions &options);

void PrintCaptionText(PictureBox &box, StampPosition position, std::uint32_t color,
                      const QString &text);
void PrintDateStamp(PictureBox &box, StampPosition position, std::uint32_t color);
void PrintTimeStamp(PictureBox &box, StampPosition position, std::uint32_t color);

// "&DATE", "&TIME" and "&FRM&" in any case become the date, the time and the image number
// of the running series (ImageCounter, empty while 0).
QString ExpandTextMacros(const QString &text);

// The stamp texts, whatever the regional settings: mm-dd-yyyy and hh:mm:ss (24 hours).
QString StampDateText(const QDate &date);
QString StampTimeText(const QTime &time);

} // namespace studio
