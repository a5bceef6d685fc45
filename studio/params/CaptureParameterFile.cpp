/*
 * Turns capture settings into a text file of key=value lines and reads such a file back. Writing
 * gathers the bytes in a FileWriter, common sections first and then those of the capture mode in
 * use, before anything goes to disk. Reading splits the bytes into ParameterRecords, from which a
 * ParameterReader looks up keys by name and converts them, using a default where a key is missing.
 * Key names and number offsets are spelled out on both sides, so a change to one side needs the
 * same change on the other. The mode decides on both sides which keys are handled.
 */
#include "studio/params/CaptureParameterFile.h"

#include "platform/basic/Numeric.h"
#include "platform/basic/RuntimeError.h"
#include "platform/protect/DataProtection.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <cctype>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <vector>

namespace studio {
namespace {

constexpr std::string_view ProgramTitle = "Video Morvanel 2003";
constexpr int DashCount = 93;
// Largest values the panels' up-downs can show: movie limit hours 0-59, interval hours 0-23,
// minutes and seconds 0-59 each.
constexpr int32_t MaxMovieDurationSeconds = 59 * 3600 + 59 * 60 + 59;
constexpr int32_t MaxIntervalSeconds = 23 * 3600 + 59 * 60 + 59;
constexpr int PreviewRateCount = 40;
constexpr int PositionCount = 6;
constexpr int MultipleImageTypeCount = 6;
constexpr int AviRateCount = 30;
constexpr int32_t MaxPort = 65535;
// The position in this table is also the index into aviOtherInfo, for writing and reading alike,
// so reordering it would attach the texts to the wrong keys.
constexpr std::string_view AviOtherInfoKeys[AviOtherInfoCount] = {
    "Copyright", "Artist", "Subject", "Product", "Source", "Comments"};

// ---------------------------------------------------------------------------------------------
// Writing

QByteArray signedDecimal(int64_t value) {
    // A number that is not negative gets a blank where the sign would stand: 21 becomes " 21" and
    // -3 becomes "-3", so a line reads Port= 21.
    const QByteArray digits = QByteArray::number(value < 0 ? -value : value);
    return (value < 0 ? "-" : " ") + digits;
}

// A currency value: at most four decimals, no trailing zeros, no point when whole.
QByteArray currencyText(double value) {
    constexpr double CurrencyLimit = 922337203685477.0;
    // The limit keeps the product with 10000 inside 64 bits. The negated test also throws for a
    // value that is not a number.
    if (!(std::fabs(value) <= CurrencyLimit)) throw basic::RuntimeError(basic::ErrOverflow);
    // Works in whole ten-thousandths from here on: 29.97 becomes 299700, which splits into 29 and
    // 9700 and ends as " 29.97".
    const auto tenThousandths = static_cast<int64_t>(std::nearbyint(value * 10000.0));
    const int64_t magnitude = tenThousandths < 0 ? -tenThousandths : tenThousandths;
    QByteArray text = QByteArray::number(magnitude / 10000);
    if (const int64_t fraction = magnitude % 10000; fraction != 0) {
        // Padding keeps the zeros right after the point: 12.05 leaves a fraction of 500, which is
        // padded to 0500 and trimmed to 05. The fraction is not zero, so the trimming stops at a
        // digit.
        QByteArray decimals = QByteArray::number(fraction).rightJustified(4, '0');
        while (decimals.endsWith('0'))
            decimals.chop(1);
        text += '.' + decimals;
    }
    return (tenThousandths < 0 ? "-" : " ") + text;
}

QByteArray zeroPadded(int value, int width) {
    return QByteArray::number(value).rightJustified(width, '0');
}

QByteArray yesNo(bool yes) {
    return yes ? "Yes" : "No";
}

// Gathers the file in memory. Keys whose value could not be produced are remembered by name, so
// that the rest of the file can still be written and the caller told what is absent.
class FileWriter {
public:
    void line(QByteArrayView text) {
        bytes_ += text;
        bytes_ += "\r\n";
    }
    void dashLine() { line("; " + QByteArray(DashCount, '-')); }
    // Headings are for people. The reader looks keys up over the whole file and not by section, so
    // a key must not stand in two sections with different meanings.
    void section(QByteArrayView name) {
        line(";");
        line("; " + name.toByteArray());
        dashLine();
    }
    void key(QByteArrayView key, QByteArrayView value) {
        line(key.toByteArray() + '=' + value.toByteArray());
    }
    void number(QByteArrayView key, int64_t value) { this->key(key, signedDecimal(value)); }
    // A text holding a comma or a line break is written as one quoted record, so the reader
    // takes it whole instead of stopping at the comma; a quote inside it is doubled. Other
    // texts are written as they stand, as files have always had them.
    void text(QByteArrayView key, const QString &value) {
        // The quotes go round the whole record, key included, because the reader knows a quoted
        // record by its first character: Artist with the value A, B is written as "Artist=A, B". A
        // text with quotes but no comma or line break needs no doubling, since its record starts
        // with the key.
        const QByteArray encoded = value.toUtf8();
        if (!encoded.contains(',') && !encoded.contains('\r') && !encoded.contains('\n')) {
            this->key(key, encoded);
            return;
        }
        QByteArray quoted = encoded;
        quoted.replace('"', "\"\"");
        line('"' + key.toByteArray() + '=' + quoted + '"');
    }
    // Runs one key line's producer; a failure leaves the line out and notes the key.
    void guarded(QByteArrayView key, const std::function<void()> &produce) {
        // The producer must have its value ready before it calls key(), as the callers here do by
        // computing it in the argument; a failure then leaves no half line behind.
        if (basic::resumeNext(produce) != 0) keysLeftOut_ << QString::fromLatin1(key);
    }
    WrittenParameters result() const { return {bytes_, keysLeftOut_}; }

private:
    QByteArray bytes_;
    QStringList keysLeftOut_;
};

// Hexadecimal digits keep the sealed bytes from bringing a comma or a line end into the record. An
// empty password stays empty and gets no marker, so it reads back as an empty plain text.
QByteArray protectedPassword(const QString &password) {
    if (password.isEmpty()) return {};
    const QByteArray sealed = protect::protectBytes(password.toUtf8());
    return QByteArray(ProtectedPasswordMarker.data(),
                      static_cast<qsizetype>(ProtectedPasswordMarker.size())) +
           sealed.toHex();
}

void writeHeader(FileWriter &out, const ProgramVersion &version, const QDateTime &created) {
    out.line("; Video Capture Parameters File");
    // Major 1, minor 5 and revision 12 give "Version  1.05  Build:0012"; the second blank is the
    // one signedDecimal puts before the number.
    out.line("; " + QByteArray(ProgramTitle.data(), ProgramTitle.size()) + " Version " +
             signedDecimal(version.major) + '.' + zeroPadded(version.minor, 2) +
             "  Build:" + zeroPadded(version.revision, 4));
    out.dashLine();
    out.line("; Created " + created.toString(QStringLiteral("MM-dd-yyyy  HH:mm:ss")).toLatin1());
    out.dashLine();
    out.dashLine();
}

void writeCommonSections(FileWriter &out, const CaptureParameters &p) {
    out.section("Video Capture Device");
    out.number("Device Index", p.deviceIndex);
    out.text("Device Description", p.deviceDescription);
    out.key("View Mode", p.viewMode == ViewMode::Overlay ? "Overlay" : "Preview");
    // The file holds the rate itself, one more than the list index: index 14 is written as 15, and
    // no selection as 0.
    out.number("Preview Rate", p.previewRateIndex.value_or(-1) + 1);
    out.section("Autostart");
    out.number("Hours", p.autostartHours);
    out.number("Minutes", p.autostartMinutes);
    out.number("Seconds", p.autostartSeconds);
    out.section("Filename");
    out.text("Filename", p.captureFileName);
    out.section("Capture Type");
}

// Movie and multiple image mode share this section but have a flag each, so the caller passes in
// its own.
void writeAviOtherInformation(FileWriter &out, const CaptureParameters &p, bool writeAviInfo) {
    out.section("AVI Other Information");
    out.key("AVI Info", yesNo(writeAviInfo));
    for (int i = 0; i < AviOtherInfoCount; ++i)
        out.text(QByteArrayView(AviOtherInfoKeys[i].data(), AviOtherInfoKeys[i].size()),
                 p.aviOtherInfo[static_cast<size_t>(i)]);
}

void writeAdvancedSettings(FileWriter &out, const AdvancedCaptureSettings &a) {
    out.section("Advanced Settings");
    out.key("Capture Operation", a.backgroundTask ? "Background Task" : "Exclusive Task");
    out.number("Video Buffers", a.videoBuffers);
    out.number("Audio Buffers", a.audioBuffers);
    out.key("DOS Buffers", yesNo(a.dosBuffers));
    // The key says the opposite of the field: a disabled cache is written as No.
    out.key("Write Cache", yesNo(!a.disableWriteCache));
    out.number("Max Index Size", a.maxIndexSize);
    out.number("Chunk Granularity", a.chunkGranularity);
    out.number("Drop Error", a.dropErrorPercent);
}

void writeMovieMode(FileWriter &out, const CaptureParameters &p, AdvancedSection advanced) {
    out.key("Capture", "Movie");
    out.section("Audio Settings");
    out.key("Audio", yesNo(p.audio));
    // Indexes become real figures: channel index 0 is written as 1 and index 1 as 2, bits index 0
    // as 8 and index 1 as 16. No selection gives 0 for both.
    out.number("Audio Channels", p.audioChannelsIndex.value_or(-1) + 1);
    out.number("Audio Bits", (p.audioBitsIndex.value_or(-1) + 1) * 8);
    // Without a valid index the line is left out, and readMovieKeys then falls back to 8000.
    if (p.audioRateIndex && *p.audioRateIndex >= 0 &&
        *p.audioRateIndex < static_cast<int>(std::size(AudioRates)))
        out.key("Audio Rate", QByteArray::number(AudioRates[*p.audioRateIndex]));
    writeAviOtherInformation(out, p, p.movieWriteAviInfo);
    out.section("Movie Options");
    // An unset rate writes no line. For a rate beyond its limit currencyText throws, and guarded
    // notes the key instead of stopping the whole file.
    if (p.movieFrameRate)
        out.guarded("Frame Rate", [&] { out.key("Frame Rate", currencyText(*p.movieFrameRate)); });
    out.key("Limit", yesNo(!p.movieNoLimit));
    out.number("Duration(Seconds)", p.movieDurationSeconds);
    if (advanced == AdvancedSection::Included)
        writeAdvancedSettings(out, p.advanced.value_or(AdvancedCaptureSettings{}));
}

// The word forms the three keys, for example Insert Time, Time Color and Time Position. No
// position is written as -1, which listIndex refuses on reading, so it comes back as none.
void writeStampItem(FileWriter &out, const char *name, const StampItem &item) {
    const QByteArray word(name);
    out.key("Insert " + word, yesNo(item.insert));
    out.number(word + " Color", item.color);
    out.number(word + " Position", item.position.value_or(-1));
}

void writeImageOptions(FileWriter &out, const ImageStamp &stamp) {
    out.section("Image Options - Time Insertion");
    writeStampItem(out, "Time", stamp.time);
    out.section("Image Options - Date Insertion");
    writeStampItem(out, "Date", stamp.date);
    out.section("Image Options - Text Insertion");
    writeStampItem(out, "Text", stamp.text);
    out.text("Text", stamp.caption);
}

QByteArray triggerWord(ShotTrigger trigger) {
    switch (trigger) {
    case ShotTrigger::Manual:
        return "Manual";
    case ShotTrigger::Timer:
        return "Timer";
    case ShotTrigger::Motion:
        return "Motion";
    case ShotTrigger::Joystick:
        return "Joystick";
    case ShotTrigger::None:
        break;
    }
    return {};
}

void writeMultipleImageMode(FileWriter &out, const CaptureParameters &p) {
    out.key("Capture", "Multiple Image");
    out.number("Multiple Image Type", p.multipleImageTypeIndex.value_or(-1));
    out.number("AVI Rate", p.aviRateIndex.value_or(-1) + 1);
    writeImageOptions(out, p.multipleImageStamp);
    out.section("Trigger Type");
    // Without a trigger there is no line, and such a file reads back as Manual.
    if (p.trigger != ShotTrigger::None) out.key("Trigger", triggerWord(p.trigger));
    if (p.trigger == ShotTrigger::Timer) out.number("Interval", p.intervalSeconds);
    writeAviOtherInformation(out, p, p.multipleImageWriteAviInfo);
    out.section("Internet Settings");
    out.key("Send to FTP Server", yesNo(p.sendToFtp));
    out.text("URL", p.ftpUrl);
    out.number("Port", p.ftpPort);
    out.text("Username", p.ftpUsername);
    // If sealing the password fails, its line is left out and the key noted, while the keys after
    // it are still written.
    out.guarded("Password", [&] { out.key("Password", protectedPassword(p.ftpPassword)); });
    out.text("Directory", p.ftpDirectory);
    out.section("Image Effects ");
}

// ---------------------------------------------------------------------------------------------
// Reading

bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// The records of the file as the language's comma-delimited input gives them one text field at
// a time: blanks before a record skipped; a record ends at a comma or a line end; one that
// begins with a double quote runs to the next lone double quote (a doubled one stands for a
// quote, which is how the writer keeps quotes inside quoted texts), and whatever follows it up
// to the comma or line end is dropped.
class ParameterRecords {
public:
    explicit ParameterRecords(QByteArrayView bytes)
        : bytes_(bytes) {
        // Each call moves at_ on by at least one character, so the loop ends. Empty records, such
        // as those from blank lines, are dropped. The records are copies, so the caller's bytes
        // are not needed once the constructor is done.
        while (at_ < bytes_.size()) {
            const QByteArray record = nextRecord();
            if (!record.isEmpty()) records_.push_back(record);
        }
    }

    // Searches in file order and returns the first match, so a later line with the same key has no
    // effect. The value is whatever follows the first equals sign, untrimmed: Port= 21 gives "
    // 21", and Artist=a=b gives a=b.
    std::optional<QByteArray> find(QByteArrayView key) const {
        for (const QByteArray &record : records_) {
            const qsizetype equals = record.indexOf('=');
            // Only the first "=" can have the key before it: the text before any later one
            // holds an "=", which no key does.
            if (equals >= 0 &&
                QByteArrayView(record).first(equals).compare(key, Qt::CaseInsensitive) == 0)
                return record.mid(equals + 1);
        }
        return std::nullopt;
    }

private:
    QByteArray nextRecord() {
        while (at_ < bytes_.size() && (bytes_[at_] == ' ' || bytes_[at_] == '\t'))
            ++at_;
        QByteArray record;
        if (at_ < bytes_.size() && bytes_[at_] == '"') {
            record = quotedRecord();
            while (at_ < bytes_.size() && bytes_[at_] != ',' && !isLineEnd(bytes_[at_]))
                ++at_;
        } else {
            // Outside quotes a comma splits the line: Filename=a,b.avi makes the records
            // Filename=a and b.avi, which is why the writer quotes such texts.
            const qsizetype start = at_;
            while (at_ < bytes_.size() && bytes_[at_] != ',' && !isLineEnd(bytes_[at_]))
                ++at_;
            record = bytes_.sliced(start, at_ - start).toByteArray();
        }
        skipDelimiter();
        return record;
    }

    // Starts on the opening quote and keeps commas and line ends as part of the text. The input
    // "Artist=say ""hi"", ok" gives Artist=say "hi", ok. Without a closing quote the record runs
    // to the end of the file.
    QByteArray quotedRecord() {
        QByteArray record;
        ++at_;
        while (at_ < bytes_.size()) {
            const char c = bytes_[at_++];
            if (c != '"') {
                record += c;
            } else if (at_ < bytes_.size() && bytes_[at_] == '"') {
                record += '"';
                ++at_;
            } else {
                break;
            }
        }
        return record;
    }

    void skipDelimiter() {
        if (at_ >= bytes_.size()) return;
        if (bytes_[at_] == ',' || bytes_[at_] == '\n') {
            ++at_;
        } else if (bytes_[at_] == '\r') {
            ++at_;
            if (at_ < bytes_.size() && bytes_[at_] == '\n') ++at_;
        }
    }

    QByteArrayView bytes_;
    qsizetype at_ = 0;
    std::vector<QByteArray> records_;
};

// Files are written in UTF-8; older files in a single-byte code page still read, as Latin-1.
QString decodeText(const QByteArray &bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding takes place as the result becomes a QString, so hasError() can be asked only
    // after this line. A byte E9 before a plain letter is not valid UTF-8, so such a text is read
    // again as Latin-1.
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) return QString::fromLatin1(bytes);
    return text;
}

bool hasProtectedMarker(const QByteArray &value) {
    return value.startsWith(
        QByteArrayView(ProtectedPasswordMarker.data(), ProtectedPasswordMarker.size()));
}

// Gives nothing when the digits are damaged or cannot be unsealed, which lets readFtpPassword tell
// that case from an empty password. The digits are checked first because fromHex skips characters
// it does not know instead of failing.
std::optional<QString> unprotectedPassword(const QByteArray &value) {
    const QByteArray hex = value.mid(static_cast<qsizetype>(ProtectedPasswordMarker.size()));
    for (const char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    if (hex.size() % 2 != 0) return std::nullopt;
    const auto plain = protect::unprotectBytes(QByteArray::fromHex(hex));
    if (!plain) return std::nullopt;
    return QString::fromUtf8(*plain);
}

enum class Width { Bits16, Bits32 };

// Turns the conversion's error into an empty result: 70000 passes with Bits32 but gives nothing
// with Bits16.
std::optional<int32_t> wholeNumber(double number, Width width) {
    try {
        return width == Width::Bits16 ? basic::toInt16(number) : basic::toInt32(number);
    } catch (const basic::RuntimeError &) {
        return std::nullopt;
    }
}

// The conversions and checks of every key, each lookup with its own default.
class ParameterReader {
public:
    explicit ParameterReader(QByteArrayView bytes)
        : records_(bytes) {}

    // The default stands in for a missing key only; a key with nothing after its equals sign gives
    // an empty value.
    QByteArray raw(QByteArrayView key, QByteArrayView defaultValue) const {
        return records_.find(key).value_or(defaultValue.toByteArray());
    }
    QString text(QByteArrayView key, QByteArrayView defaultValue = "") const {
        return decodeText(raw(key, defaultValue));
    }
    double number(QByteArrayView key, QByteArrayView defaultValue) const {
        const QByteArray value = raw(key, defaultValue);
        return basic::numericValue(
            std::string_view(value.constData(), static_cast<size_t>(value.size())));
    }
    // upperWord must be in capitals, since the file's word is raised to capitals before the
    // comparison. An unknown word counts as false, just like the opposite word.
    bool word(QByteArrayView key, QByteArrayView defaultValue, QByteArrayView upperWord) const {
        return raw(key, defaultValue).toUpper() == upperWord;
    }

    // A whole number the studio cannot take (too large for its field, or outside what its
    // control shows) gives the key's default, which always fits.
    int32_t whole(QByteArrayView key, QByteArrayView defaultValue, Width width,
                  int32_t min = std::numeric_limits<int32_t>::min(),
                  int32_t max = std::numeric_limits<int32_t>::max()) const {
        return wholeOf(number(key, defaultValue), defaultValue, width, min, max);
    }
    static int32_t wholeOf(double number, QByteArrayView defaultValue, Width width, int32_t min,
                           int32_t max) {
        // With the port's limits of 0 to 65535, a value of 70000 is refused and the default 21
        // taken. The default is used without a test of its own, so it must convert at the given
        // width.
        const auto value = wholeNumber(number, width);
        if (value && *value >= min && *value <= max) return *value;
        return *wholeNumber(
            basic::numericValue(std::string_view(defaultValue.data(), defaultValue.size())), width);
    }

    // A list index taken only when the file's number is one the list has; otherwise the list
    // stays as it is. A number too large to convert gives the default.
    std::optional<int> listIndex(QByteArrayView key, QByteArrayView defaultValue, int first,
                                 int count) const {
        // first is the number the file uses for list entry 0. For the AVI rate first is 1 and
        // count is 30, so 10 gives index 9, while 0 and 31 give none.
        const int32_t value = whole(key, defaultValue, Width::Bits16);
        if (value < first || value >= first + count) return std::nullopt;
        return value - first;
    }

private:
    ParameterRecords records_;
};

void readCommonKeys(const ParameterReader &in, CaptureParameters &p) {
    p.captureFileName = in.text("Filename", "c:\\morvanel.avi");
    // The file holds the rate in frames per second; the list index is one less.
    const double previewRate = std::fabs(in.number("Preview Rate", "15") - 1);
    // "14": what the default "15" gives by the same arithmetic.
    p.previewRateIndex =
        ParameterReader::wholeOf(previewRate, "14", Width::Bits16, 0, PreviewRateCount - 1);
    p.viewMode = in.word("View Mode", "Overlay", "OVERLAY") ? ViewMode::Overlay : ViewMode::Preview;
    // The conversion at 16 bits comes first, so the cast loses nothing; a number too large for it
    // gives the default.
    p.autostartHours = static_cast<int16_t>(in.whole("Hours", "0", Width::Bits16));
    p.autostartMinutes = static_cast<int16_t>(in.whole("Minutes", "0", Width::Bits16));
    p.autostartSeconds = static_cast<int16_t>(in.whole("Seconds", "10", Width::Bits16));
}

CaptureMode readMode(const ParameterReader &in) {
    // A file without this key counts as a movie. An unknown word gives None, and
    // readCaptureParameters then reads no keys beyond the common ones.
    const QByteArray capture = in.raw("Capture", "Movie").toUpper();
    if (capture == "MOVIE") return CaptureMode::Movie;
    if (capture == "SINGLE IMAGE") return CaptureMode::SingleImage;
    if (capture == "MULTIPLE IMAGE") return CaptureMode::MultipleImage;
    return CaptureMode::None;
}

// Returns the "AVI Info" flag, which belongs to the panel of the file's mode.
bool readAviOtherInformation(const ParameterReader &in, CaptureParameters &p) {
    const bool writeAviInfo = in.word("AVI Info", "Yes", "YES");
    for (int i = 0; i < AviOtherInfoCount; ++i)
        p.aviOtherInfo[static_cast<size_t>(i)] =
            in.text(QByteArrayView(AviOtherInfoKeys[i].data(), AviOtherInfoKeys[i].size()));
    return writeAviInfo;
}

std::optional<double> readMovieFrameRate(const ParameterReader &in) {
    const double number = in.number("Frame Rate", "12");
    // This rate is tested before the conversion to a whole number, which would lose its decimals.
    if (number == 29.97) return 29.97;
    // Every rate the frame-rate up-down can set (1 to 40) reads back; others keep the rate.
    const int32_t rate =
        ParameterReader::wholeOf(number, "12", Width::Bits16, std::numeric_limits<int16_t>::min(),
                                 std::numeric_limits<int16_t>::max());
    // A rate of 50 converts but is refused here, while 40000 does not fit 16 bits and has already
    // become the default 12.
    if (rate < 1 || rate > 40) return std::nullopt;
    return rate;
}

AdvancedCaptureSettings readAdvancedSettings(const ParameterReader &in) {
    AdvancedCaptureSettings a;
    a.backgroundTask = in.word("Capture Operation", "Background Task", "BACKGROUND TASK");
    a.videoBuffers = in.whole("Video Buffers", "0", Width::Bits32);
    a.audioBuffers = in.whole("Audio Buffers", "0", Width::Bits32);
    // The two tests lean different ways: a word other than No turns the DOS buffers on, and a word
    // other than Yes disables the write cache. With both keys missing, the buffers are off and the
    // cache is on.
    a.dosBuffers = !in.word("DOS Buffers", "No", "NO");
    a.disableWriteCache = !in.word("Write Cache", "Yes", "YES");
    a.maxIndexSize = in.whole("Max Index Size", "324000", Width::Bits32);
    a.chunkGranularity = in.whole("Chunk Granularity", "0", Width::Bits32);
    a.dropErrorPercent = in.whole("Drop Error", "10", Width::Bits32);
    return a;
}

void readMovieKeys(const ParameterReader &in, CaptureParameters &p, AdvancedSection advanced) {
    p.audio = in.word("Audio", "Yes", "YES");
    // The number 1 gives index 0 and any other number index 1; the bits work the same way around
    // 8.
    p.audioChannelsIndex = in.number("Audio Channels", "1") == 1 ? 0 : 1;
    p.audioBitsIndex = in.number("Audio Bits", "8") == 8 ? 0 : 1;
    const double rate = in.number("Audio Rate", "8000");
    p.audioRateIndex = 0;
    for (int i = 0; i < static_cast<int>(std::size(AudioRates)); ++i)
        if (rate == AudioRates[i]) p.audioRateIndex = i;
    p.movieWriteAviInfo = readAviOtherInformation(in, p);
    p.movieFrameRate = readMovieFrameRate(in);
    p.movieDurationSeconds =
        in.whole("Duration(Seconds)", "30", Width::Bits32, 0, MaxMovieDurationSeconds);
    p.movieNoLimit = !in.word("Limit", "Yes", "YES");
    // When the section is left out, p.advanced is not touched, even if the file holds the keys.
    if (advanced == AdvancedSection::Included) p.advanced = readAdvancedSettings(in);
}

StampItem readStampItem(const ParameterReader &in, const QByteArray &word) {
    StampItem item;
    item.insert = in.word("Insert " + word, "Yes", "YES");
    item.color = in.whole(word + " Color", "0", Width::Bits32);
    item.position = in.listIndex(word + " Position", "0", 0, PositionCount);
    return item;
}

ImageStamp readImageOptions(const ParameterReader &in) {
    ImageStamp stamp;
    stamp.time = readStampItem(in, "Time");
    stamp.date = readStampItem(in, "Date");
    stamp.text = readStampItem(in, "Text");
    stamp.caption = in.text("Text");
    return stamp;
}

// A missing or unknown word gives Manual, so this never returns None.
ShotTrigger readTrigger(const ParameterReader &in) {
    const QByteArray trigger = in.raw("Trigger", "Manual").toUpper();
    if (trigger == "TIMER") return ShotTrigger::Timer;
    if (trigger == "MOTION") return ShotTrigger::Motion;
    if (trigger == "JOYSTICK") return ShotTrigger::Joystick;
    return ShotTrigger::Manual;
}

void readFtpPassword(const ParameterReader &in, CaptureParameters &p) {
    const QByteArray value = in.raw("Password", "");
    // A value without the marker is taken as plain text, an empty one included. Behind the marker,
    // a value that cannot be unsealed gives an empty password and sets the flag, so the two kinds
    // of empty can be told apart.
    if (!hasProtectedMarker(value)) {
        p.ftpPassword = decodeText(value);
        return;
    }
    const auto password = unprotectedPassword(value);
    p.ftpPassword = password.value_or(QString());
    p.ftpPasswordUnreadable = !password.has_value();
}

void readMultipleImageKeys(const ParameterReader &in, CaptureParameters &p) {
    p.multipleImageTypeIndex = in.listIndex("Multiple Image Type", "0", 0, MultipleImageTypeCount);
    p.aviRateIndex = in.listIndex("AVI Rate", "10", 1, AviRateCount);
    p.multipleImageStamp = readImageOptions(in);
    p.trigger = readTrigger(in);
    if (p.trigger == ShotTrigger::Timer)
        p.intervalSeconds = in.whole("Interval", "10", Width::Bits32, 0, MaxIntervalSeconds);
    p.multipleImageWriteAviInfo = readAviOtherInformation(in, p);
    p.sendToFtp = in.word("Send to FTP Server", "Yes", "YES");
    p.ftpUrl = in.text("URL");
    p.ftpPort = in.whole("Port", "21", Width::Bits32, 0, MaxPort);
    p.ftpUsername = in.text("Username");
    readFtpPassword(in, p);
    p.ftpDirectory = in.text("Directory");
}

} // namespace

AdvancedSection advancedSectionFor(const QString &fileName, const QString &appFolder) {
    // Folder and name are joined as they stand, with no separator put between them, and the
    // comparison is exact, so another spelling of the same path counts as a different file.
    const QString connectionStateFile =
        appFolder + QLatin1StringView(ConnectionStateFileName.data(),
                                      static_cast<qsizetype>(ConnectionStateFileName.size()));
    return fileName == connectionStateFile ? AdvancedSection::LeftOut : AdvancedSection::Included;
}

// Puts the file together in memory, with the version and creation time supplied by the caller. In
// mode None it ends after the Capture Type heading.
WrittenParameters captureParameterBytes(const CaptureParameters &parameters,
                                        AdvancedSection advanced, const ProgramVersion &version,
                                        const QDateTime &created) {
    FileWriter out;
    writeHeader(out, version, created);
    writeCommonSections(out, parameters);
    switch (parameters.mode) {
    case CaptureMode::Movie:
        writeMovieMode(out, parameters, advanced);
        break;
    case CaptureMode::SingleImage:
        out.key("Capture", "Single Image");
        writeImageOptions(out, parameters.imageStamp);
        break;
    case CaptureMode::MultipleImage:
        writeMultipleImageMode(out, parameters);
        break;
    case CaptureMode::None:
        break;
    }
    return out.result();
}

void writeCaptureParameterFile(const QString &fileName, const QString &appFolder,
                               const CaptureParameters &parameters, const ProgramVersion &version) {
    const WrittenParameters written = captureParameterBytes(
        parameters, advancedSectionFor(fileName, appFolder), version, QDateTime::currentDateTime());
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed write
    // leaves the old file as it was, except where the fallback below writes directly.
    QSaveFile file(fileName);
    // A folder the user may write files in but not create them in still gets its file.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(written.bytes) != written.bytes.size() ||
        !file.commit())
        throw basic::RuntimeError(basic::ErrPermissionDenied,
                                  QStringLiteral("Cannot write the capture parameters to ") +
                                      fileName + QStringLiteral(": ") + file.errorString());
    // Reached after the file has been saved, so this error means a file lacking some keys and not
    // a missing file.
    if (!written.keysLeftOut.isEmpty())
        throw basic::RuntimeError(basic::ErrPermissionDenied,
                                  QStringLiteral("The capture parameters were saved to ") +
                                      fileName + QStringLiteral(" without: ") +
                                      written.keysLeftOut.join(QStringLiteral(", ")));
}

QString parameterValueIn(QByteArrayView fileBytes, const QString &key,
                         const QString &defaultValue) {
    const auto value = ParameterRecords(fileBytes).find(key.toUtf8());
    return value ? decodeText(*value) : defaultValue;
}

QString GetParameterValue(const QString &fileName, const QString &key,
                          const QString &defaultValue) {
    QFile file(fileName);
    // A file that cannot be opened is treated like a missing key. Each call reads and splits the
    // file anew.
    if (!file.open(QIODevice::ReadOnly)) return defaultValue;
    return parameterValueIn(file.readAll(), key, defaultValue);
}

CaptureParameters readCaptureParameters(QByteArrayView fileBytes, AdvancedSection advanced) {
    const ParameterReader in(fileBytes);
    CaptureParameters p;
    readCommonKeys(in, p);
    p.mode = readMode(in);
    // Keys of the other modes are not looked up; their fields keep the values of a new
    // CaptureParameters.
    switch (p.mode) {
    case CaptureMode::Movie:
        readMovieKeys(in, p, advanced);
        break;
    case CaptureMode::SingleImage:
        p.imageStamp = readImageOptions(in);
        break;
    case CaptureMode::MultipleImage:
        readMultipleImageKeys(in, p);
        break;
    case CaptureMode::None:
        break;
    }
    return p;
}

CaptureParameters readCaptureParameterFile(const QString &fileName, const QString &appFolder) {
    QFile file(fileName);
    // A file that cannot be opened reads like an empty one, so the defaults apply: movie mode, 12
    // frames a second and a limit of 30 seconds.
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return readCaptureParameters(bytes, advancedSectionFor(fileName, appFolder));
}

} // namespace studio
