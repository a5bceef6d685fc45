// The capture parameter file without the studio: the writer's exact bytes against golden
// files, every key written and read back, the reader's record rules on hostile input, the
// reader's conversions and checks, the protected FTP password and failures to save.
#include "studio/params/CaptureParameterFile.h"

#include "platform/basic/RuntimeError.h"
#include "platform/protect/DataProtection.h"
#include "tests/studio/params/paramfile/CreatedLine.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace studio;
using testing_support::TempFolder;

namespace {

const ProgramVersion Version{2, 5, 37};
// A fixed moment keeps the written bytes repeatable. Day, month and hour differ, so swapped fields
// would show in the created line.
const QDateTime Created(QDate(2026, 3, 4), QTime(17, 5, 9));

// Each set-up fills only what its mode's file carries; the rest keeps the reader's defaults.
CaptureParameters commonSetup(CaptureMode mode) {
    // The mode is only stored here; the callers add the values that belong to it. Preview index 14
    // stands for a rate of 15, since the index is the rate less one.
    CaptureParameters p;
    p.deviceIndex = 0;
    p.deviceDescription = QStringLiteral("Test Card");
    p.viewMode = ViewMode::Preview;
    p.previewRateIndex = 14;
    p.autostartHours = 0;
    p.autostartMinutes = 1;
    p.autostartSeconds = 30;
    p.captureFileName = QStringLiteral("/home/ann/capture.avi");
    p.mode = mode;
    return p;
}

// The mode must be set before this is called, because it decides which of the two flags is
// changed. With the wrong mode the flag would land in the other panel's field and the round trip
// would not compare equal.
void setAviOtherInfo(CaptureParameters &p, bool writeInfo) {
    // The flag of the panel whose mode the file carries.
    (p.mode == CaptureMode::Movie ? p.movieWriteAviInfo : p.multipleImageWriteAviInfo) = writeInfo;
    // The fourth text is left empty, so a key with no value is written and read back too.
    p.aviOtherInfo = {QStringLiteral("Morvanel, Inc."), QStringLiteral("Ann"),
                      QStringLiteral("Harbour"),        QString(),
                      QStringLiteral("Test Card"),      QStringLiteral("first take")};
}

// Carries the movie keys and the capture set-up section. The frame rate has a fraction, which
// shows that decimals survive writing and reading.
CaptureParameters movieSetup() {
    CaptureParameters p = commonSetup(CaptureMode::Movie);
    p.audio = true;
    p.audioChannelsIndex = 1;
    p.audioBitsIndex = 1;
    p.audioRateIndex = 2;
    setAviOtherInfo(p, true);
    p.movieFrameRate = 29.97;
    p.movieDurationSeconds = 90;
    p.movieNoLimit = false;
    p.advanced = AdvancedCaptureSettings{true, 10, 4, false, true, 324000, 0, 10};
    return p;
}

// The three stamps differ in their flags, colours and positions, so values mixed up between time,
// date and text are noticed. The text stamp has no position at all, and that must come back as no
// position, not as 0.
CaptureParameters singleImageSetup() {
    CaptureParameters p = commonSetup(CaptureMode::SingleImage);
    p.imageStamp.time = {true, 255, 0};
    p.imageStamp.date = {false, 65280, 5};
    p.imageStamp.text = {true, 16777215, std::nullopt};
    p.imageStamp.caption = QStringLiteral("Garden cam");
    return p;
}

CaptureParameters multipleImageSetup() {
    CaptureParameters p = singleImageSetup();
    p.mode = CaptureMode::MultipleImage;
    // The stamp is copied before the single-image one is reset. The reader fills only the stamp of
    // the file's own mode, so a value left in imageStamp would make the round trip compare
    // unequal.
    p.multipleImageStamp = p.imageStamp;
    p.imageStamp = {};
    p.multipleImageTypeIndex = 2;
    p.aviRateIndex = 4;
    // The comma in this caption would end an unquoted value, so the record has to be written in
    // quotes.
    p.multipleImageStamp.caption = QStringLiteral("Frame &FRM&, &DATE");
    p.trigger = ShotTrigger::Timer;
    // 3725 s is 1 h 2 min 5 s, so a unit dropped during conversion would change the result.
    p.intervalSeconds = 3725;
    setAviOtherInfo(p, false);
    p.sendToFtp = true;
    p.ftpUrl = QStringLiteral("127.0.0.1");
    p.ftpPort = 2121;
    p.ftpUsername = QStringLiteral("cam");
    // Empty on purpose in the golden set-up: a stored password depends on the user's key and could
    // not match fixed bytes.
    p.ftpPassword = QString();
    p.ftpDirectory = QStringLiteral("/uploads");
    return p;
}

CaptureParameters noModeSetup() {
    return commonSetup(CaptureMode::None);
}

// Writes with the fixed version and time, and fails the calling test if a key had to be left out,
// so the callers can take the bytes as a complete file. Tests that expect missing keys call
// captureParameterBytes themselves.
QByteArray bytesOf(const CaptureParameters &p, AdvancedSection advanced) {
    const WrittenParameters written = captureParameterBytes(p, advanced, Version, Created);
    EXPECT_TRUE(written.keysLeftOut.isEmpty()) << written.keysLeftOut.join(',').toStdString();
    return written.bytes;
}

// Each test gets two fresh stores and starts as user A. Switching users means pointing the
// environment variable at the other store; it is process-wide, so the next SetUp has to set it
// again.
class CaptureParameterFileTest : public ::testing::Test {
protected:
    void SetUp() override { useUser(userA); }
    void useUser(const TempFolder &store) {
        qputenv("MORVANEL_CONFIG_HOME", store.path().toUtf8());
    }
    TempFolder userA;
    TempFolder userB;
};

} // namespace

TEST_F(CaptureParameterFileTest, WritesTheGoldenFilesByteForByte) {
    struct Row {
        const char *golden;
        CaptureParameters setup;
        AdvancedSection advanced;
    };
    // The movie set-up appears twice, with and without the capture set-up section, so both layouts
    // of the same values are pinned down.
    const Row rows[] = {
        {"movie.qsp", movieSetup(), AdvancedSection::Included},
        {"movie.qnsr.qn3", movieSetup(), AdvancedSection::LeftOut},
        {"single-image.qsp", singleImageSetup(), AdvancedSection::Included},
        {"multiple-image.qsp", multipleImageSetup(), AdvancedSection::Included},
        {"no-mode.qsp", noModeSetup(), AdvancedSection::Included},
    };
    const QString actualFolder = QStringLiteral(PARAMFILE_ACTUAL_DIR);
    QDir().mkpath(actualFolder);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.golden);
        // The created line is masked so that the comparison does not hang on a time stamp; its
        // real text is checked in the next test.
        const QByteArray actual = maskCreatedLine(bytesOf(row.setup, row.advanced));
        const QByteArray expected = testing_support::readFile(
            QStringLiteral(PARAMFILE_GOLDEN_DIR "/") + QLatin1StringView(row.golden));
        if (actual != expected) // left for a diff against the golden file
            testing_support::writeFile(actualFolder + '/' + QLatin1StringView(row.golden), actual);
        // Compared as std::string so that gtest prints readable text when the bytes differ.
        EXPECT_EQ(actual.toStdString(), expected.toStdString());
    }
}

TEST_F(CaptureParameterFileTest, TheCreatedLineCarriesDateAndTime) {
    const QByteArray bytes = bytesOf(noModeSetup(), AdvancedSection::Included);
    // The date is written month first: 4 March 2026 becomes 03-04-2026. Version {2, 5, 37} becomes
    // 2.05 with build 0037, the minor number padded to two digits and the build to four.
    EXPECT_TRUE(bytes.contains("\r\n; Created 03-04-2026  17:05:09\r\n"));
    EXPECT_TRUE(bytes.contains("\r\n; Video Morvanel 2003 Version  2.05  Build:0037\r\n"));
}

// Each row builds a fresh set-up through its base function, applies one change, writes it and
// reads it back. The whole struct is compared, so a value that leaks into a neighbouring field
// fails as well as one that gets lost.
TEST_F(CaptureParameterFileTest, EveryKeyReadsBackAsWritten) {
    struct Row {
        const char *name;
        CaptureParameters (*base)();
        std::function<void(CaptureParameters &)> change;
    };
    const Row rows[] = {
        {"movie", movieSetup, [](CaptureParameters &) {}},
        {"single image", singleImageSetup, [](CaptureParameters &) {}},
        {"multiple image", multipleImageSetup, [](CaptureParameters &) {}},
        {"overlay, slowest preview", movieSetup,
         [](CaptureParameters &p) { p.viewMode = ViewMode::Overlay, p.previewRateIndex = 0; }},
        {"fastest preview", movieSetup, [](CaptureParameters &p) { p.previewRateIndex = 39; }},
        {"negative autostart", movieSetup,
         [](CaptureParameters &p) { p.autostartHours = -3, p.autostartSeconds = 32767; }},
        {"file name with commas and quotes", movieSetup,
         [](CaptureParameters &p) { p.captureFileName = QStringLiteral("/v/a,b \"c\", d.avi"); }},
        {"texts with line breaks and non-Latin letters", movieSetup,
         [](CaptureParameters &p) {
             // Line breaks and commas both end an unquoted record, and the other letters need more
             // than Latin-1, so this text relies on quoting and on the encoding together.
             p.aviOtherInfo[5] = QStringLiteral("line one\r\nline two, \u00e9t\u00e9 \u6771\u4eac");
             // A value that begins and ends with quotes must come back with them, not be taken for
             // a quoted record and stripped.
             p.aviOtherInfo[0] = QStringLiteral("\"quoted\"");
         }},
        {"text that looks like a later key", movieSetup,
         [](CaptureParameters &p) { p.aviOtherInfo[1] = QStringLiteral("x,Frame Rate=40"); }},
        {"mono 8 bits at 44100 Hz", movieSetup,
         [](CaptureParameters &p) {
             p.audio = false, p.audioChannelsIndex = 0, p.audioBitsIndex = 0;
             p.audioRateIndex = 3;
         }},
        {"slowest frame rate", movieSetup, [](CaptureParameters &p) { p.movieFrameRate = 1; }},
        {"fastest frame rate", movieSetup, [](CaptureParameters &p) { p.movieFrameRate = 40; }},
        {"longest limit, no limit", movieSetup,
         [](CaptureParameters &p) { p.movieDurationSeconds = 215999, p.movieNoLimit = true; }},
        {"exclusive capture set-up", movieSetup,
         [](CaptureParameters &p) {
             // 2147483647 is the largest signed 32-bit number; a narrower type or a
             // single-precision float on the way would not return it exactly.
             p.advanced =
                 AdvancedCaptureSettings{false, 1000, 2000, true, false, 2147483647, 65535, 100};
         }},
        {"positions at the end of the lists", singleImageSetup,
         [](CaptureParameters &p) {
             p.imageStamp.time.position = 5, p.imageStamp.date.position = 5;
             // The stamp is switched off but keeps its colour and position, so those keys have to
             // be written whatever the flag says.
             p.imageStamp.text = {false, 1234567, 3};
             p.imageStamp.caption = QStringLiteral("&DATE, &TIME");
         }},
        {"clipboard at 30 fps", multipleImageSetup,
         [](CaptureParameters &p) { p.multipleImageTypeIndex = 5, p.aviRateIndex = 29; }},
        {"longest interval", multipleImageSetup,
         [](CaptureParameters &p) { p.intervalSeconds = 86399; }},
        {"motion trigger", multipleImageSetup,
         [](CaptureParameters &p) { p.trigger = ShotTrigger::Motion, p.intervalSeconds = 10; }},
        {"joystick trigger", multipleImageSetup,
         [](CaptureParameters &p) { p.trigger = ShotTrigger::Joystick, p.intervalSeconds = 10; }},
        {"highest port, FTP fields with commas", multipleImageSetup,
         [](CaptureParameters &p) {
             // Sending is off while the server fields are filled: turning the flag off must not
             // drop them from the file.
             p.ftpPort = 65535, p.sendToFtp = false;
             p.ftpUrl = QStringLiteral("host,name"), p.ftpUsername = QStringLiteral("a,b");
             p.ftpDirectory = QStringLiteral("/x,y/");
         }},
        {"password", multipleImageSetup,
         [](CaptureParameters &p) {
             // Quotes, commas and equals signs in a password never meet the record rules, since it
             // is stored as a prefix followed by hex digits.
             p.ftpPassword = QStringLiteral("s3cret, with \"all\" = kinds");
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CaptureParameters written = row.base();
        row.change(written);
        // The section choice has to be the same for writing and reading. With the section left out
        // on reading, the movie rows would lose their capture set-up and no longer compare equal.
        CaptureParameters read = readCaptureParameters(bytesOf(written, AdvancedSection::Included),
                                                       AdvancedSection::Included);
        // Never read back: loading a file does not change the connected device.
        read.deviceIndex = written.deviceIndex;
        read.deviceDescription = written.deviceDescription;
        EXPECT_EQ(read, written);
    }
}

TEST_F(CaptureParameterFileTest, TheConnectionStateFileLeavesTheCaptureSetUpAlone) {
    // The path ends in a slash because file names are appended to it directly and
    // advancedSectionFor is given the folder in that form.
    const QString appFolder = userA.path() + '/';
    // The match is exact, including letter case: QNSR.QN3 in the same folder counts as an ordinary
    // parameter file and carries the section.
    EXPECT_EQ(advancedSectionFor(appFolder + "qnsr.qn3", appFolder), AdvancedSection::LeftOut);
    EXPECT_EQ(advancedSectionFor(appFolder + "QNSR.QN3", appFolder), AdvancedSection::Included);
    EXPECT_EQ(advancedSectionFor(appFolder + "qnsr.qn2", appFolder), AdvancedSection::Included);

    // Written without the section, read without it: the record stays as the driver left it.
    writeCaptureParameterFile(appFolder + "qnsr.qn3", appFolder, movieSetup(), Version);
    EXPECT_FALSE(testing_support::readFile(appFolder + "qnsr.qn3").contains("Advanced"));
    // The reader tells "not in this file" from "all defaults": the connection state file gives no
    // record, so a caller can keep the driver's values.
    EXPECT_EQ(readCaptureParameterFile(appFolder + "qnsr.qn3", appFolder).advanced, std::nullopt);
    // The same bytes under another name give the section's defaults.
    QFile::copy(appFolder + "qnsr.qn3", appFolder + "copy.qsp");
    // The path, not the contents, decides whether the section is read. The copy has no such keys
    // either, yet it yields a record filled with defaults.
    EXPECT_EQ(readCaptureParameterFile(appFolder + "copy.qsp", appFolder).advanced,
              AdvancedCaptureSettings{});
}

// Looks up one key in raw bytes, so each row shows a single rule for splitting the file into
// records without the conversions that follow in a full read.
TEST_F(CaptureParameterFileTest, RecordRulesOfTheReader) {
    struct Row {
        QByteArray file;
        const char *key;
        // The marker keeps two outcomes apart: "Port=" is found with an empty value, while "Port
        // =21" is not found, because the blank before the equals sign belongs to the key.
        QByteArray expected; // "<default>" when no record matches
    };
    // Line ends and unquoted commas separate records; the first equals sign splits key from value,
    // and the first record with the key wins. So "Text=a,Port=9" holds two records, while
    // "Text=a=b" has the value "a=b". Blanks before a key are skipped and those in a value are
    // kept. A quote at the start of a record shields commas and line breaks up to its closing
    // quote, a doubled quote standing for one; whatever follows the closing quote, up to the next
    // separator, is dropped.
    const Row rows[] = {
        {"Port=2121\r\n", "Port", "2121"},
        {"capture=single image\r\n", "Capture", "single image"},
        {"Port= 21\r\n", "Port", " 21"},
        {"   \tPort=21\r\n", "Port", "21"},
        {"Port =21\r\n", "Port", "<default>"},
        {"Port\r\nPort 21\r\n", "Port", "<default>"},
        {"Port=\r\n", "Port", ""},
        {"Port=1\r\nPort=2\r\n", "Port", "1"},
        {"Text=a,b\r\n", "Text", "a"},
        {"Text=a,Port=9\r\n", "Port", "9"},
        {"Text=a=b\r\n", "Text", "a=b"},
        {"X=Text=b\r\n", "Text", "<default>"},
        {"; Port=5\r\n", "Port", "<default>"},
        {"Text=trailing  \r\n", "Text", "trailing  "},
        {"Text=say \"hi\"\r\n", "Text", "say \"hi\""},
        {"\"Text=a, b\"\r\n", "Text", "a, b"},
        {"\"Text=say \"\"hi\"\", ok\"\r\n", "Text", "say \"hi\", ok"},
        {"\"Text=two\r\nlines\"\r\n", "Text", "two\r\nlines"},
        {"\"Text=ab\"cd,Port=1\r\n", "Text", "ab"},
        {"\"Text=ab\"cd,Port=1\r\n", "Port", "1"},
        {"\"Text=unclosed, to the end", "Text", "unclosed, to the end"},
        {"\"", "Text", "<default>"},
        {"Text=lf\nPort=1\rDirectory=cr", "Directory", "cr"},
        {"Text=no line end", "Text", "no line end"},
        {"Text=caf\xe9\r\n", "Text", "caf\xc3\xa9"},
        {"Text=\xe6\x9d\xb1\r\n", "Text", "\xe6\x9d\xb1"},
        {"", "Port", "<default>"},
        {QByteArray("\0\xff\xfe=\x01,\r\r\n\n,,,\"\"\"", 14), "Port", "<default>"},
        {QByteArray("Port=1\0"
                    "2",
                    8),
         "Port",
         QByteArray("1\0"
                    "2",
                    3)},
        {QByteArray(100000, ',') + "Port=7", "Port", "7"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file.toStdString());
        // The key is plain Latin text, but the file may hold anything. The lone byte e9 is not
        // valid UTF-8 and is read as Latin-1, whereas the three bytes e6 9d b1 are valid and stay
        // one character. Rows with NUL bytes give their length explicitly, as the literal would
        // otherwise end at the first NUL.
        const QString value =
            parameterValueIn(row.file, QString::fromLatin1(row.key), QStringLiteral("<default>"));
        EXPECT_EQ(value.toUtf8().toStdString(), row.expected.toStdString());
    }
}

TEST_F(CaptureParameterFileTest, FileLookupsFallBackToTheDefault) {
    EXPECT_EQ(GetParameterValue(userA.file("missing.qsp"), "Port", "21"), "21");
    // A folder exists but cannot be read as a file, and this has to end in the default just like a
    // missing file.
    EXPECT_EQ(GetParameterValue(userA.path(), "Port", "21"), "21"); // a folder
    testing_support::writeFile(userA.file("a.qsp"), "Port=2121\r\n");
    EXPECT_EQ(GetParameterValue(userA.file("a.qsp"), "PORT", "21"), "2121");
}

TEST_F(CaptureParameterFileTest, AMissingFileGivesTheDefaultSetUp) {
    CaptureParameters defaults;
    // Set by hand because a read that includes the section fills it with defaults even when the
    // file has no such keys.
    defaults.advanced = AdvancedCaptureSettings{};
    EXPECT_EQ(readCaptureParameterFile(userA.file("none.qsp"), userA.path() + '/'), defaults);
    EXPECT_EQ(readCaptureParameters("", AdvancedSection::Included), defaults);
    EXPECT_EQ(defaults.previewRateIndex, 14);
    EXPECT_EQ(defaults.advanced->maxIndexSize, 324000);
}

// Reads a whole small file per row and checks only the fields it is about. The rows show three
// outcomes for a bad value: a default, no value at all, or a converted 0, and which one applies
// depends on the key.
TEST_F(CaptureParameterFileTest, ConversionsAndChecksOfEveryKindOfKey) {
    using Check = std::function<void(const CaptureParameters &)>;
    struct Row {
        QByteArray file;
        Check check;
    };
    const Row rows[] = {
        // Preview rate: the list index is |rate - 1|; one the list lacks gives the default.
        {"Preview Rate= 0", [](auto &p) { EXPECT_EQ(p.previewRateIndex, 1); }},
        {"Preview Rate= 40", [](auto &p) { EXPECT_EQ(p.previewRateIndex, 39); }},
        {"Preview Rate= 41\r\nView Mode=preview",
         [](auto &p) {
             // Rate 41 would be index 40, one past the last entry at 39, so the default 14 stays.
             // Rate 0 still gives index 1 because the sign of rate - 1 is dropped.
             EXPECT_EQ(p.previewRateIndex, 14);
             EXPECT_EQ(p.viewMode, ViewMode::Preview); // the load goes on
         }},
        {"Preview Rate=1e30", [](auto &p) { EXPECT_EQ(p.previewRateIndex, 14); }},
        {"View Mode=Anything", [](auto &p) { EXPECT_EQ(p.viewMode, ViewMode::Preview); }},
        {"View Mode=oVeRlAy", [](auto &p) { EXPECT_EQ(p.viewMode, ViewMode::Overlay); }},
        {"Hours=40000\r\nMinutes=7.5\r\nSeconds=6.5",
         [](auto &p) {
             // Halves round to the even number, so 7.5 minutes become 8 and 6.5 seconds become 6.
             // The hours value is too large to be accepted and ends as 0 without disturbing the
             // two keys after it.
             EXPECT_EQ(p.autostartHours, 0);
             EXPECT_EQ(p.autostartMinutes, 8);
             EXPECT_EQ(p.autostartSeconds, 6);
         }},
        {"Seconds=abc", [](auto &p) { EXPECT_EQ(p.autostartSeconds, 0); }},
        // Mode: the first matching "Capture" decides; only its keys are read.
        {"Capture=Movie\r\nCapture=Single Image\r\nInsert Time=No",
         [](auto &p) {
             // The second Capture line is ignored, and with it the image keys: "Insert Time=No"
             // goes unread and the flag keeps its default of true.
             EXPECT_EQ(p.mode, CaptureMode::Movie);
             EXPECT_TRUE(p.imageStamp.time.insert);
         }},
        {"capture=single image\r\nAudio=No",
         [](auto &p) {
             EXPECT_EQ(p.mode, CaptureMode::SingleImage);
             EXPECT_TRUE(p.audio);
         }},
        {"Capture=Screen\r\nFilename=x\r\nAudio=No",
         [](auto &p) {
             // An unknown mode means no mode, not an error. Common keys such as the file name are
             // still read, while the movie key Audio is not.
             EXPECT_EQ(p.mode, CaptureMode::None);
             EXPECT_EQ(p.captureFileName, "x");
             EXPECT_TRUE(p.audio);
         }},
        // Movie keys.
        {"Audio Channels= 7\r\nAudio Bits=x\r\nAudio Rate= 12345",
         [](auto &p) {
             // The fallbacks differ: unknown channels and bits choose index 1, an unknown rate
             // chooses index 0.
             EXPECT_EQ(p.audioChannelsIndex, 1);
             EXPECT_EQ(p.audioBitsIndex, 1);
             EXPECT_EQ(p.audioRateIndex, 0);
         }},
        {"Audio Rate= 44100", [](auto &p) { EXPECT_EQ(p.audioRateIndex, 3); }},
        {"Frame Rate= 29.97", [](auto &p) { EXPECT_EQ(p.movieFrameRate, 29.97); }},
        {"Frame Rate= 15", [](auto &p) { EXPECT_EQ(p.movieFrameRate, 15); }},
        {"Frame Rate= 1", [](auto &p) { EXPECT_EQ(p.movieFrameRate, 1); }},
        {"Frame Rate= 40", [](auto &p) { EXPECT_EQ(p.movieFrameRate, 40); }},
        {"Frame Rate= 41", [](auto &p) { EXPECT_EQ(p.movieFrameRate, std::nullopt); }},
        {"Frame Rate= 0", [](auto &p) { EXPECT_EQ(p.movieFrameRate, std::nullopt); }},
        {"Frame Rate= 99999", [](auto &p) { EXPECT_EQ(p.movieFrameRate, 12); }},
        {"Duration(Seconds)= 215999", [](auto &p) { EXPECT_EQ(p.movieDurationSeconds, 215999); }},
        {"Duration(Seconds)= 216000\r\nLimit=No",
         [](auto &p) {
             // 216000 s is 60 hours, one second above the highest accepted value, so the default
             // of 30 returns. "Limit=No" means the flag movieNoLimit is true; the key and the
             // field have opposite senses.
             EXPECT_EQ(p.movieDurationSeconds, 30);
             EXPECT_TRUE(p.movieNoLimit);
         }},
        {"Duration(Seconds)=-1", [](auto &p) { EXPECT_EQ(p.movieDurationSeconds, 30); }},
        {"Write Cache=No\r\nDOS Buffers=yes\r\nCapture Operation=Exclusive Task",
         [](auto &p) {
             // The field is the reverse of the key here: "Write Cache=No" sets disableWriteCache.
             // Yes and no are matched without regard to case.
             EXPECT_TRUE(p.advanced->disableWriteCache);
             EXPECT_TRUE(p.advanced->dosBuffers);
             EXPECT_FALSE(p.advanced->backgroundTask);
         }},
        {"Video Buffers= 3000000000\r\nDrop Error= 5",
         [](auto &p) {
             // Three thousand million does not fit a signed 32-bit number and gives 0, and the key
             // after it is read as usual.
             EXPECT_EQ(p.advanced->videoBuffers, 0);
             EXPECT_EQ(p.advanced->dropErrorPercent, 5);
         }},
        // Image keys: a position the list lacks leaves the list as it is.
        {"Capture=Single Image\r\nTime Position= 7\r\nDate Position=-1\r\nText Position=x",
         [](auto &p) {
             // 7 and -1 are numbers outside the list and leave no position. "x" is converted to 0,
             // which is a valid position, so the first entry is chosen.
             EXPECT_EQ(p.imageStamp.time.position, std::nullopt);
             EXPECT_EQ(p.imageStamp.date.position, std::nullopt);
             EXPECT_EQ(p.imageStamp.text.position, 0);
         }},
        {"Capture=Single Image\r\nTime Position= 99999\r\nTime Color= 255",
         [](auto &p) {
             // Unlike 7 in the row above, 99999 ends as position 0 and not as no position. The
             // colour in the same file is unaffected.
             EXPECT_EQ(p.imageStamp.time.position, 0);
             EXPECT_EQ(p.imageStamp.time.color, 255);
         }},
        {"Capture=Single Image\r\nText=a, b\r\nInsert Text=no",
         [](auto &p) {
             EXPECT_EQ(p.imageStamp.caption, "a"); // an unquoted comma still ends the value
             EXPECT_FALSE(p.imageStamp.text.insert);
         }},
        // Multiple-image keys.
        {"Capture=Multiple Image\r\nMultiple Image Type= 6\r\nAVI Rate= 0",
         [](auto &p) {
             // Types run from 0 to 5 and rates from 1 to 30, so 6 and 0 both fall outside and
             // leave their lists untouched. The next row takes the upper ends, where rate 30
             // becomes index 29.
             EXPECT_EQ(p.multipleImageTypeIndex, std::nullopt);
             EXPECT_EQ(p.aviRateIndex, std::nullopt);
         }},
        {"Capture=Multiple Image\r\nMultiple Image Type= 5\r\nAVI Rate= 30",
         [](auto &p) {
             EXPECT_EQ(p.multipleImageTypeIndex, 5);
             EXPECT_EQ(p.aviRateIndex, 29);
         }},
        {"Capture=Multiple Image\r\nTrigger=joystick",
         [](auto &p) { EXPECT_EQ(p.trigger, ShotTrigger::Joystick); }},
        {"Capture=Multiple Image\r\nTrigger=Sometimes\r\nInterval= 60",
         [](auto &p) {
             // An unknown trigger falls back to Manual, and the interval counts only for the
             // timer, so 60 is ignored and 10 stays. With the timer, 86399 s is the longest
             // interval; 86400, a full day, gives 10 again.
             EXPECT_EQ(p.trigger, ShotTrigger::Manual);
             EXPECT_EQ(p.intervalSeconds, 10);
         }},
        {"Capture=Multiple Image\r\nTrigger=Timer\r\nInterval= 86400",
         [](auto &p) { EXPECT_EQ(p.intervalSeconds, 10); }},
        {"Capture=Multiple Image\r\nTrigger=TIMER\r\nInterval= 3600",
         [](auto &p) { EXPECT_EQ(p.intervalSeconds, 3600); }},
        {"Capture=Multiple Image", [](auto &p) { EXPECT_EQ(p.ftpPort, 21); }},
        {"Capture=Multiple Image\r\nPort=", [](auto &p) { EXPECT_EQ(p.ftpPort, 0); }},
        {"Capture=Multiple Image\r\nPort= 40000", [](auto &p) { EXPECT_EQ(p.ftpPort, 40000); }},
        {"Capture=Multiple Image\r\nPort= 65536\r\nUsername=u",
         [](auto &p) {
             // A port that is absent, negative or above 65535 becomes 21, but an empty value
             // converts to 0 and is kept. The user name shows that reading continues after a bad
             // port.
             EXPECT_EQ(p.ftpPort, 21);
             EXPECT_EQ(p.ftpUsername, "u");
         }},
        {"Capture=Multiple Image\r\nPort=-5", [](auto &p) { EXPECT_EQ(p.ftpPort, 21); }},
        {"Capture=Multiple Image\r\nSend to FTP Server=No\r\nAVI Info=nope",
         [](auto &p) {
             // "nope" is not a recognised word, yet it reads as false, the same as No.
             EXPECT_FALSE(p.sendToFtp);
             EXPECT_FALSE(p.multipleImageWriteAviInfo);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file.toStdString());
        row.check(readCaptureParameters(row.file, AdvancedSection::Included));
    }
}

TEST_F(CaptureParameterFileTest, ThePasswordIsStoredProtected) {
    CaptureParameters setup = multipleImageSetup();
    setup.ftpPassword = QStringLiteral("hunter2");
    const QByteArray bytes = bytesOf(setup, AdvancedSection::Included);
    // The clear text must not appear anywhere in the file, not merely be missing from the Password
    // record.
    EXPECT_FALSE(bytes.contains("hunter2"));
    const QString stored = parameterValueIn(bytes, "Password", "");
    EXPECT_TRUE(stored.startsWith("$protected$")) << stored.toStdString();

    const CaptureParameters sameUser = readCaptureParameters(bytes, AdvancedSection::Included);
    EXPECT_EQ(sameUser.ftpPassword, "hunter2");
    EXPECT_FALSE(sameUser.ftpPasswordUnreadable);

    useUser(userB);
    // Protecting something creates B's own key first, so the read below meets a different key and
    // not merely an absent one.
    protect::protectBytes("gives B a key of its own");
    const CaptureParameters otherUser = readCaptureParameters(bytes, AdvancedSection::Included);
    EXPECT_EQ(otherUser.ftpPassword, "");
    // The flag tells an unreadable password from one that was never set, since both come back as
    // an empty string.
    EXPECT_TRUE(otherUser.ftpPasswordUnreadable);
    EXPECT_EQ(otherUser.ftpUrl, "127.0.0.1"); // the rest of the file still reads
}

TEST_F(CaptureParameterFileTest, PasswordValuesOfEveryForm) {
    struct Row {
        QByteArray value;
        const char *password;
        bool unreadable;
    };
    // The stored form is built by hand: the marker, then the protected bytes as hex digits. Each
    // row can then damage a known good value in one precise way.
    const QByteArray sealed = "$protected$" + protect::protectBytes("pw").toHex();
    // Upper-case hex digits are accepted, but the marker must be in lower case; "$PROTECTED$abcd"
    // is therefore an ordinary plain password. Removing two digits loses one whole byte and
    // removing one leaves half a byte; both make the value unreadable, as do letters that are not
    // hex and a marker with nothing after it.
    const Row rows[] = {
        {"", "", false},
        {"plain from an older file", "plain from an older file", false},
        {sealed, "pw", false},
        {sealed.toUpper().replace("$PROTECTED$", "$protected$"), "pw", false},
        {sealed.left(sealed.size() - 2), "", true},
        {sealed.left(sealed.size() - 1), "", true},
        {sealed + "zz", "", true},
        {"$protected$", "", true},
        {"$PROTECTED$abcd", "$PROTECTED$abcd", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.value.toStdString());
        const CaptureParameters p = readCaptureParameters(
            "Capture=Multiple Image\r\nPassword=" + row.value + "\r\n", AdvancedSection::Included);
        EXPECT_EQ(p.ftpPassword.toStdString(), std::string(row.password));
        EXPECT_EQ(p.ftpPasswordUnreadable, row.unreadable);
    }
}

TEST_F(CaptureParameterFileTest, AValueThatCannotBeWrittenIsLeftOutAndReported) {
    // A key file the user cannot read makes protection fail.
    testing_support::writeFile(protect::keyFilePath(), "not a key");
    CaptureParameters setup = multipleImageSetup();
    setup.ftpPassword = QStringLiteral("hunter2");
    const WrittenParameters written =
        captureParameterBytes(setup, AdvancedSection::Included, Version, Created);
    // The key is reported and its record omitted altogether. Writing the clear text or an empty
    // Password record instead would expose the password or lose it silently.
    EXPECT_EQ(written.keysLeftOut, QStringList{"Password"});
    EXPECT_FALSE(written.bytes.contains("Password="));
    EXPECT_FALSE(written.bytes.contains("hunter2"));
    // Directory belongs to the same group of FTP keys, so finding it shows that the failure cost
    // only the one record.
    EXPECT_TRUE(written.bytes.contains("\r\nDirectory=/uploads\r\n"));

    CaptureParameters movie = movieSetup();
    // Infinity has no decimal form that could be written, so it reaches the left-out path without
    // any help from the key file.
    movie.movieFrameRate = std::numeric_limits<double>::infinity();
    const WrittenParameters noRate =
        captureParameterBytes(movie, AdvancedSection::Included, Version, Created);
    EXPECT_EQ(noRate.keysLeftOut, QStringList{"Frame Rate"});
    EXPECT_TRUE(noRate.bytes.contains("\r\nLimit=Yes\r\nDuration(Seconds)= 90\r\n"));

    const QString file = userA.file("left-out.qsp");
    // The error is raised only after the file has been written: the caller learns of the missing
    // password, and the rest of the set-up is on disk, as the next check shows.
    EXPECT_THROW(writeCaptureParameterFile(file, userA.path() + '/', setup, Version),
                 basic::RuntimeError);
    EXPECT_TRUE(testing_support::readFile(file).contains("Directory=/uploads"));
}

TEST_F(CaptureParameterFileTest, ASaveThatCannotBeWrittenIsReported) {
    const QString appFolder = userA.path() + '/';
    // Two different ways to fail: the parent folder does not exist, and the target is itself a
    // folder.
    for (const QString &target : {userA.file("no/such/folder/x.qsp"), userA.path()}) {
        SCOPED_TRACE(target.toStdString());
        try {
            writeCaptureParameterFile(target, appFolder, movieSetup(), Version);
            ADD_FAILURE() << "no error";
        } catch (const basic::RuntimeError &error) {
            // The message has to name the target path, so that a user can tell which save went
            // wrong.
            EXPECT_TRUE(error.description().contains(target)) << error.what();
        }
    }
    // A file that is replaced keeps nothing of its old contents.
    const QString file = userA.file("again.qsp");
    // Filled with a character that the new contents never use, so any leftover from an overwrite
    // without truncation would be found.
    testing_support::writeFile(file, QByteArray(10000, '#'));
    writeCaptureParameterFile(file, appFolder, noModeSetup(), Version);
    EXPECT_TRUE(testing_support::readFile(file).startsWith("; Video Capture Parameters File\r\n"));
    EXPECT_FALSE(testing_support::readFile(file).contains('#'));
}
