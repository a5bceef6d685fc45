/*
 * Draws time, date and caption stamps onto a picture box and names dated archive copies. Stored
 * settings become an ImageStampOptions; StampPicture hands each stamp that is switched on to
 * DrawStampText, which works out an origin and prints there. The caption arrives as finished text,
 * so a caller that wants macros runs ExpandStampMacros first. The moment is passed in, so one
 * value can serve stamps, macros and file name alike.
 */
#include "common/imagestamp/ImageStamp.h"

#include "common/programsettings/ProgramSettings.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/shell/Folders.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace imagestamp {

namespace {

using programsettings::LeadingInteger;
using programsettings::LeadingNumber;

struct Origin {
    float left;
    float top;
};

// W and H are the picture's size, w and h the text's. Lines count down from the top and the
// centre, but up from the bottom. For a 320 x 240 picture, an 80 x 16 text and an offset of 16,
// TopRight gives (240, 16), Center (120, 128) and BottomRight (240, 208).
std::optional<Origin> placementOrigin(std::int32_t placement, float W, float H, float w, float h,
                                      float lineOffset) {
    switch (placement) {
    case TopLeft:
        return Origin{0, lineOffset};
    case TopCenter:
        return Origin{(W - w) / 2, lineOffset};
    case TopRight:
        return Origin{W - w, lineOffset};
    case Center:
        return Origin{(W - w) / 2, (H - h) / 2 + lineOffset};
    case BottomLeft:
        return Origin{0, H - (lineOffset + h)};
    case BottomCenter:
        return Origin{(W - w) / 2, H - (lineOffset + h)};
    case BottomRight:
        return Origin{W - w, H - (lineOffset + h)};
    default:
        return std::nullopt;
    }
}

} // namespace

ImageStampOptions ReadImageStampOptions(const QString &application, const QString &programTitle,
                                        const QString &currentFolder) {
    const auto read = [&application](const char *key, const QString &defaultValue) {
        return programsettings::ReadSetting(application, QStringLiteral("IMAGE"),
                                            QLatin1String(key), defaultValue);
    };
    const QString white = QStringLiteral("&H00FFFFFF&");
    const QString zero = QStringLiteral("0");
    // Only the low 24 bits are kept, so a stored value with a filled top byte still yields a plain
    // colour.
    const auto colour = [](const QString &text) {
        return static_cast<std::uint32_t>(LeadingInteger(text)) & 0xFFFFFFu;
    };
    ImageStampOptions o;
    o.Time = LeadingNumber(read("TIME", zero)) == 1;
    o.Date = LeadingNumber(read("DATE", zero)) == 1;
    o.Text = LeadingInteger(read("TEXT", zero)) == 1;
    o.TimeColor = colour(read("TIMECOLOR", white));
    o.DateColor = colour(read("DATECOLOR", white));
    o.TextColor = colour(read("TEXTCOLOR", white));
    o.Back = colour(read("BACK", zero));
    o.Transparent = LeadingInteger(read("TRANS", QStringLiteral("1"))) == 1;
    o.TextString = read("TEXTSTRING", programTitle);
    o.TimePos = LeadingInteger(read("TIMEPOS", zero));
    o.DatePos = LeadingInteger(read("DATEPOS", zero));
    o.TextPos = LeadingInteger(read("TEXTPOS", zero));
    o.FileName = read("FILENAME", QStringLiteral("webcam.jpg"));
    // A stored compression of 30 becomes quality 70. The value is not bounded here; the JPEG
    // writer clamps it to 1 to 100.
    o.Quality = 100 - LeadingInteger(read("COMPRESSION", zero));
    o.SaveACopy = LeadingNumber(read("SAVEACOPY", zero)) == 1;
    o.ArchiveFolder = shell::withTrailingSlash(read("PATH", currentFolder));
    return o;
}

void DrawStampText(PictureBox &picture, std::int32_t line, std::int32_t placement,
                   std::uint32_t colour, const QString &text) {
    const QString padded = QLatin1Char(' ') + text + QLatin1Char(' ');
    // Measured on a fixed text, so every stamp in the same font uses the same line spacing
    // whatever its own characters.
    const float lineHeight = picture.TextHeight(QStringLiteral("AAA"));
    const QImage &drawing = picture.Image();
    const auto origin = placementOrigin(placement, float(drawing.width()), float(drawing.height()),
                                        picture.TextWidth(padded), picture.TextHeight(padded),
                                        lineHeight * float(line));
    if (origin) {
        picture.CurrentX = origin->left;
        picture.CurrentY = origin->top;
    }
    picture.ForeColor = colour;
    picture.Print(padded);
}

void StampPicture(PictureBox &picture, const ImageStampOptions &options, const QString &caption,
                  const QDateTime &now) {
    picture.FontTransparent = options.Transparent;
    // The box's back colour is changed only for opaque stamps; transparent ones leave it as it
    // was.
    if (!options.Transparent) picture.BackColor = options.Back;
    // Each stamp has a fixed line, so stamps sharing a placement stack without a check for one
    // another. The line of a stamp that is off stays empty: the time alone at TopLeft still starts
    // two line heights down.
    if (options.Time)
        DrawStampText(picture, TimeLine, options.TimePos, options.TimeColor, StampTimeText(now));
    if (options.Date)
        DrawStampText(picture, DateLine, options.DatePos, options.DateColor, StampDateText(now));
    if (options.Text)
        DrawStampText(picture, CaptionLine, options.TextPos, options.TextColor, caption);
    picture.update();
}

QString StampDateText(const QDateTime &now) {
    return now.toString(QStringLiteral("MM-dd-yyyy"));
}

QString StampTimeText(const QDateTime &now) {
    return now.toString(QStringLiteral("HH:mm:ss"));
}

// With the sign "%", "Cam %DATE" on 16 December 2026 becomes "Cam 12-16-2026". A macro needs no
// word end, so "%DATES" gives the date followed by "S".
QString ExpandStampMacros(const QString &text, QChar sign, MacroCase matching, const QDateTime &now,
                          const QString &nextText) {
    const Qt::CaseSensitivity sensitivity =
        matching == MacroCase::Exact ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QString expanded = text;
    expanded.replace(sign + QStringLiteral("DATE"), StampDateText(now), sensitivity);
    expanded.replace(sign + QStringLiteral("TIME"), StampTimeText(now), sensitivity);
    // Replaced last, so a date or time macro inside nextText is left as written.
    expanded.replace(sign + QStringLiteral("NEXT"), nextText, sensitivity);
    return expanded;
}

// Dashes stand where StampTimeText has colons, which some file systems refuse in a name.
QString ArchiveCopyName(const QDateTime &now) {
    return now.toString(QStringLiteral("dd-MM-yyyy___HH-mm-ss")) + QStringLiteral(".JPG");
}

// The path is found, not reserved: until the file is written, another call in the same second
// returns the same one.
QString UniqueArchiveCopyPath(const QString &folder, const QDateTime &now) {
    const QString base = shell::withTrailingSlash(folder) + ArchiveCopyName(now);
    QString path = base;
    // Each try starts again from base, whose last 4 characters are ".JPG"; building on path would
    // pile the suffixes up as "_2_3".
    for (int copy = 2; QFileInfo::exists(path); ++copy)
        path = base.left(base.size() - 4) + QStringLiteral("_%1.JPG").arg(copy);
    return path;
}

} // namespace imagestamp
