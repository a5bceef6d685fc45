// The three stamps stack in fixed lines: at the top the caption starts on line 0, the date
// on line 1, the time on line 2; at the bottom the time takes the last line, the date the
// one above, and the caption ends two lines above the bottom edge. Positions are worked out
// in twips from the box's outer size and turned back into pixels, as the box measures.
#include "studio/stills/TextStamp.h"

#include "platform/basic/Twips.h"
#include "platform/picturebox/PictureBox.h"
#include "studio/StudioGlobals.h"

namespace studio {
namespace {

enum class StampLine { Caption, Date, Time };

bool isOn(std::int16_t flag) {
    return flag == StampOn;
}

float horizontalPosition(const PictureBox &box, StampPosition position, const QString &text) {
    const float W = float(box.WidthTwips());
    const float Px = float(basic::TwipsPerPixel);
    const float TW = box.TextWidth(text);
    switch (position) {
    case TopRight:
    case BottomRight:
        return (W - TW * Px) / Px;
    case TopCenter:
    case BottomCenter:
        return ((W - TW * Px) / 2) / Px;
    default:
        return 0;
    }
}

float verticalPosition(const PictureBox &box, StampPosition position, StampLine line,
                       const QString &text) {
    const float L = box.TextHeight("AAA");
    if (position <= TopCenter) {
        switch (line) {
        case StampLine::Caption:
            return 0;
        case StampLine::Date:
            return L;
        case StampLine::Time:
            return 2 * L;
        }
    }
    const float H = float(box.HeightTwips());
    const float Py = float(basic::TwipsPerPixel);
    switch (line) {
    case StampLine::Caption:
        return (H - (2 * L * Py + box.TextHeight(text) * Py)) / Py;
    case StampLine::Date:
        return (H - 2 * L * Py) / Py;
    case StampLine::Time:
        return (H - L * Py) / Py;
    }
    return 0;
}

// One routine for the three stamps; a position outside the list prints where the box's
// drawing position already is.
void printStamp(PictureBox &box, StampPosition position, std::uint32_t color, StampLine line,
                const QString &text) {
    if (position >= TopLeft && position <= BottomCenter) {
        box.CurrentX = horizontalPosition(box, position, text);
        box.CurrentY = verticalPosition(box, position, line, text);
    }
    box.ForeColor = color;
    box.Print(text);
}

} // namespace

QString StampDateText(const QDate &date) {
    return date.toString("MM-dd-yyyy");
}

QString StampTimeText(const QTime &time) {
    return time.toString("HH:mm:ss");
}

void InsertTextOnImage(PictureBox &box, std::int16_t TimeOn, std::uint32_t TimeColor,
                       StampPosition TimePosition, std::int16_t DateOn, std::uint32_t DateColor,
                       StampPosition DatePosition, std::int16_t TextOn, std::uint32_t TextColor,
                       StampPosition TextPosition, const QString &Text) {
    box.setAutoRedraw(true);
    box.Cls();
    box.CurrentX = 0;
    box.CurrentY = 0;
    if (isOn(TextOn)) PrintCaptionText(box, TextPosition, TextColor, ExpandTextMacros(Text));
    if (isOn(DateOn)) PrintDateStamp(box, DatePosition, DateColor);
    if (isOn(TimeOn)) PrintTimeStamp(box, TimePosition, TimeColor);
}

void InsertTextOnImage(PictureBox &box, const TextStampOptions &options) {
    InsertTextOnImage(box, options.TimeOn, options.TimeColor, options.TimePosition, options.DateOn,
                      options.DateColor, options.DatePosition, options.TextOn, options.TextColor,
                      options.TextPosition, options.Text);
}

void PrintCaptionText(PictureBox &box, StampPosition position, std::uint32_t color,
                      const QString &text) {
    printStamp(box, position, color, StampLine::Caption, text);
}

void PrintDateStamp(PictureBox &box, StampPosition position, std::uint32_t color) {
    printStamp(box, position, color, StampLine::Date, StampDateText(QDate::currentDate()));
}

void PrintTimeStamp(PictureBox &box, StampPosition position, std::uint32_t color) {
    printStamp(box, position, color, StampLine::Time, StampTimeText(QTime::currentTime()));
}

QString ExpandTextMacros(const QString &text) {
    constexpr qsizetype MacroLength = 5;
    QString expanded;
    qsizetype i = 0;
    // A macro closer than five characters to the end can't match: the rest is copied whole.
    while (i + MacroLength <= text.size()) {
        const QString candidate = text.mid(i, MacroLength).toUpper();
        if (candidate == "&DATE") {
            expanded += StampDateText(QDate::currentDate());
        } else if (candidate == "&TIME") {
            expanded += StampTimeText(QTime::currentTime());
        } else if (candidate == "&FRM&") {
            if (Globals.ImageCounter != 0) expanded += QString::number(Globals.ImageCounter);
        } else {
            expanded += text[i];
            ++i;
            continue;
        }
        i += MacroLength;
    }
    return expanded + text.mid(i);
}

} // namespace studio
