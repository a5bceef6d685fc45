// The screen capture utility's rules as tables: the path a capture mode gives the file field,
// the names of an image series, the frame interval of each rate, what the start reads from an
// empty or filled settings store, and the codes of texts.
#include "platform/avi/AviFileApi.h"
#include "screencap/MasterModule.h"
#include "screencap/RecorderSettings.h"
#include "screencap/SetupForm.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(RecorderTables, ModeChoiceRewritesOnlyTheExtensionKeepingTheCase) {
    struct Row {
        QString path;
        QString avi, jpeg, bmp;
    };
    // Only a dot after the last slash starts an extension, so "a.b/c" gains one and keeps its
    // folder. The new extension is lower case even where the old one was "AVI", while the rest of
    // the path keeps its case. A path that ends in a slash, or an empty one, names no file and
    // comes back unchanged.
    const Row rows[] = {
        {"shot.AVI", "shot.avi", "shot.jpg", "shot.bmp"},
        {"movie", "movie.avi", "movie.jpg", "movie.bmp"},
        {"a.b/c", "a.b/c.avi", "a.b/c.jpg", "a.b/c.bmp"},
        {"x", "x.avi", "x.jpg", "x.bmp"},
        {".avi", ".avi", ".jpg", ".bmp"},
        {"/home/Ann/Videos/Screen.AVI", "/home/Ann/Videos/Screen.avi",
         "/home/Ann/Videos/Screen.jpg", "/home/Ann/Videos/Screen.bmp"},
        {"/home/ann/Videos/", "/home/ann/Videos/", "/home/ann/Videos/", "/home/ann/Videos/"},
        {"", "", "", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        EXPECT_EQ(screencap::pathForMode(row.path, screencap::AviMovie), row.avi);
        EXPECT_EQ(screencap::pathForMode(row.path, screencap::JpegSeries), row.jpeg);
        EXPECT_EQ(screencap::pathForMode(row.path, screencap::BmpSeries), row.bmp);
    }
}

TEST(RecorderTables, SeriesNamesPutTheNumberBeforeTheExtension) {
    struct Row {
        QString path;
        double number;
        QString name;
    };
    // The number goes before the last dot of the file name: "shot.a.jpg" with 10 gives
    // "shot.a10.jpg". A dot in the folder's name does not count, the extension keeps its case, and
    // the number, though a double, is written without decimals.
    const Row rows[] = {
        {"/pics/shot.jpg", 1, "/pics/shot1.jpg"},
        {"/pics/shot.jpg", 2, "/pics/shot2.jpg"},
        {"/pics/Screen.BMP", 12, "/pics/Screen12.BMP"},
        {"/pics.d/shot", 3, "/pics.d/shot3"},
        {"shot.a.jpg", 10, "shot.a10.jpg"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_EQ(screencap::ImageSeriesName(row.path, row.number), row.name);
    }
}

TEST(RecorderTables, RateListIndexGivesTheWholeMillisecondsBetweenFrames) {
    // Index i stands for i + 1 frames a second, and the interval is 1000 / (i + 1) cut to whole
    // milliseconds: index 14 gives 1000 / 15 = 66.67, so 66.
    const std::pair<int, int> rows[] = {{0, 1000}, {1, 500}, {2, 333}, {9, 100},
                                        {14, 66},  {24, 40}, {29, 33}};
    for (const auto &[index, interval] : rows) {
        SCOPED_TRACE(index);
        EXPECT_EQ(screencap::intervalForRateIndex(index), interval);
    }
}

TEST(RecorderTables, StartReadsTheStoreWithItsDefaults) {
    struct Row {
        const char *mode, *path, *rate, *resize; // nullptr: absent
        std::int16_t captureMode;
        QString filePath;
        std::int32_t frameRate;
        bool resizeImage;
    };
    // A mode that is no number, or too large for 16 bits such as 99999, falls back to 0. Rates
    // take the leading number ("30fps" gives 30) and round halves to the even neighbour: 7.5 gives
    // 8, 6.5 gives 6. Only the exact "Yes" turns resizing on. An absent path becomes screen.avi in
    // the start folder, but a stored empty path stays empty.
    const Row rows[] = {
        {nullptr, nullptr, nullptr, nullptr, 0, "/work/screen.avi", 10, false},
        {"1", "/pics/Shot.JPG", "25", "Yes", 1, "/pics/Shot.JPG", 25, true},
        {"2", "x", " 7.5", "yes", 2, "x", 8, false},
        {"abc", "", "30fps", "YES", 0, "", 30, false},
        {"99999", nullptr, "6.5", "No", 0, "/work/screen.avi", 6, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.mode ? row.mode : "-") + " " + (row.rate ? row.rate : "-"));
        // Each row has a store of its own, so a key it leaves out is really absent and not left
        // over from the row before.
        testing_support::TempFolder store;
        qputenv("MORVANEL_CONFIG_HOME", store.path().toUtf8());
        const auto put = [](const char *key, const char *value) {
            if (value) screencap::writeRecorderSetting(QLatin1String(key), QLatin1String(value));
        };
        put("Mode", row.mode);
        put("Path", row.path);
        put("FrameRate", row.rate);
        put("Resize", row.resize);
        // Reset, so that a value ReadSettings failed to set could not pass as the one read for the
        // row before.
        screencap::Recorder = screencap::RecorderState{};
        screencap::ReadSettings(QStringLiteral("/work"));
        EXPECT_EQ(screencap::Recorder.CaptureMode, row.captureMode);
        EXPECT_EQ(screencap::Recorder.FilePath, row.filePath);
        EXPECT_EQ(screencap::Recorder.FrameRate, row.frameRate);
        EXPECT_EQ(screencap::Recorder.ResizeImage, row.resizeImage);
    }
    // The variable still names the last row's temporary folder, whose object is gone by now.
    testing_support::isolateSettings();
    // The root already ends in a slash, and no second one is added.
    EXPECT_EQ(screencap::defaultMoviePath("/"), "/screen.avi");
    EXPECT_EQ(screencap::defaultMoviePath("/home/ann"), "/home/ann/screen.avi");
}

TEST(RecorderTables, TextsGiveFourCharacterCodes) {
    // A text gives its first four characters: "auds-extra" counts as "auds", and "DIB" is filled
    // up with a space. Case is kept unless MMIO_TOUPPER is given.
    EXPECT_EQ(avi::mmioStringToFOURCC("vids"), avi::streamtypeVIDEO);
    EXPECT_EQ(avi::mmioStringToFOURCC("mjpg", avi::MMIO_TOUPPER),
              avi::mmioFOURCC('M', 'J', 'P', 'G'));
    EXPECT_EQ(avi::mmioStringToFOURCC("mjpg"), avi::mmioFOURCC('m', 'j', 'p', 'g'));
    EXPECT_EQ(avi::mmioStringToFOURCC("DIB"), avi::mmioFOURCC('D', 'I', 'B', ' '));
    EXPECT_EQ(avi::mmioStringToFOURCC("auds-extra"), avi::streamtypeAUDIO);
}

} // namespace
