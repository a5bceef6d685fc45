// The simulated frame-grabber boards through the board library's calls.
#include "platform/framegrabber/FrameGrabberBoard.h"
#include "tests/platform/framegrabber/BoardSetting.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

using namespace framegrabber;

namespace {

// Opens the board and starts its live picture the way a caller must.
bool startBoard(HIDS board, win::HWND window = 0) {
    char *memory = nullptr;
    int memoryId = 0;
    // The order matters: picture memory is allocated and made the active one before capture
    // starts. The chain stops at the first call that fails. The board number is a copy, so
    // whatever iss_InitBoard() writes to it does not reach the caller.
    return iss_InitBoard(&board, window) == IS_SUCCESS &&
           iss_AllocImageMem(board, BoardMemoryWidth, BoardMemoryHeight, 32, &memory, &memoryId) ==
               IS_SUCCESS &&
           iss_SetImageMem(board, memory, memoryId) == IS_SUCCESS &&
           iss_CaptureVideo(board, 1) == IS_SUCCESS;
}

TEST(FrameGrabberBoard, TheEnvironmentDescribesTheBoards) {
    {
        // The inner block puts the earlier setting back before the next one is made, so the two
        // never overlap.
        BoardSetting none("");
        EXPECT_EQ(iss_GetNumberOfDevices(), 0);
        HIDS board = 1;
        EXPECT_NE(iss_InitBoard(&board, 0), IS_SUCCESS);
    }
    // One entry per board, separated by commas: types 1, 2 and 11. The option after the colon
    // makes the second board's information call fail.
    BoardSetting three("1,2:noinfo,11");
    EXPECT_EQ(iss_GetNumberOfDevices(), 3);
    struct Row {
        HIDS board;
        bool readable;
        int type;
    };
    for (const Row &row : {Row{1, true, 1}, Row{2, false, 0}, Row{3, true, 11}}) {
        SCOPED_TRACE(row.board);
        BOARDINFO info{};
        EXPECT_EQ(iss_GetBoardInfo(row.board, &info) == IS_SUCCESS, row.readable);
        if (row.readable) {
            EXPECT_EQ(info.Type, row.type);
            // Boards are numbered from 1, and the information names the same number that was asked
            // for.
            EXPECT_EQ(info.Select, row.board);
            // The version field has a fixed width and is filled up with spaces, so it is compared
            // over its whole size and not as a C string.
            EXPECT_EQ(QByteArray(info.Version, sizeof info.Version), QByteArray("1.0       "));
        }
    }
}

TEST(FrameGrabberBoard, ExitFreesWhatInitOpenedSoItOpensAgain) {
    BoardSetting one("1");
    HIDS board = 1;
    ASSERT_EQ(iss_InitBoard(&board, 0), IS_SUCCESS);
    EXPECT_EQ(board, 1);
    EXPECT_NE(iss_InitBoard(&board, 0), IS_SUCCESS); // open already
    // The refused second opening must not be counted.
    EXPECT_EQ(openBoardCount(), 1);
    EXPECT_EQ(iss_ExitBoard(board), IS_SUCCESS);
    EXPECT_EQ(openBoardCount(), 0);
    EXPECT_TRUE(currentImage(board).isNull());
    // Going through the whole start again shows that memory and capture can be set up anew, not
    // just the opening.
    ASSERT_TRUE(startBoard(1));
    EXPECT_EQ(iss_ExitBoard(1), IS_SUCCESS);
    EXPECT_NE(iss_ExitBoard(1), IS_SUCCESS);
}

TEST(FrameGrabberBoard, SettingsAnswerQueriesAndRejectValuesOutOfRange) {
    BoardSetting one("1");
    ASSERT_TRUE(startBoard(1));
    struct Row {
        // These setters share one signature, so a single loop can drive them. Saturation takes two
        // values and is checked after the loop.
        int (*call)(HIDS, int);
        int initial;
        int value;
        int outOfRange;
    };
    const Row rows[] = {
        {iss_SetContrast, 256, 400, 512}, {iss_SetBrightness, 128, 10, 256},
        {iss_SetHue, 128, 256, 257},      {iss_SetAGC, 1, 0, 2},
        {iss_SetSyncLevel, 0, 1, 2},      {iss_SetVideoInput, 0, 7, 8},
        {iss_SetVideoMode, 0, 3, 4},      {iss_SetColorMode, 2, 0, 8},
    };
    for (const Row &row : rows) {
        // Makes a different label for each row: contrast gives 256400, brightness 128010.
        SCOPED_TRACE(row.initial * 1000 + row.value);
        // Passing IS_GET_VALUE in place of a setting turns the call into a query, which returns
        // the current value and not a status.
        EXPECT_EQ(row.call(1, IS_GET_VALUE), row.initial);
        EXPECT_EQ(row.call(1, row.value), IS_SUCCESS);
        EXPECT_NE(row.call(1, row.outOfRange), IS_SUCCESS);
        // A refused value leaves the earlier one in force: contrast still reads 400 after 512 was
        // turned down.
        EXPECT_EQ(row.call(1, IS_GET_VALUE), row.value);
    }
    EXPECT_EQ(iss_SetSaturation(1, IS_GET_VALUE, -1), 254);
    // The two saturation values are queried one at a time, each by its own code in its own place,
    // with -1 in the other.
    EXPECT_EQ(iss_SetSaturation(1, -1, IS_GET_SATURATION_V), 180);
    EXPECT_EQ(iss_SetSaturation(1, 10, 20), IS_SUCCESS);
    EXPECT_EQ(iss_SetSaturation(1, IS_GET_VALUE, -1), 10);
    EXPECT_EQ(iss_SetSaturation(1, -1, IS_GET_SATURATION_V), 20);
    iss_ExitBoard(1);
}

TEST(FrameGrabberBoard, SettingsVisiblyChangeThePicture) {
    // The picture has to stand still here, or movement could pass for the effect of a setting.
    BoardSetting one("1:still");
    ASSERT_TRUE(startBoard(1));
    const QImage plain = currentImage(1);
    ASSERT_EQ(plain.size(), QSize(BoardMemoryWidth, BoardMemoryHeight));
    EXPECT_EQ(currentImage(1), plain); // a still board shows the same picture
    iss_SetBrightness(1, 255);
    EXPECT_GT(qGray(currentImage(1).pixel(700, 500)), qGray(plain.pixel(700, 500)));
    // Back to the initial brightness, so that the mirrored picture can be compared with the plain
    // one pixel by pixel.
    iss_SetBrightness(1, 128);
    iss_SetRopEffect(1, IS_SET_ROP_MIRROR_LR, 1, 0);
    // Mirrored left to right, column 0 shows what the last column held in the same row.
    EXPECT_EQ(currentImage(1).pixel(0, 300), plain.pixel(BoardMemoryWidth - 1, 300));
    iss_SetRopEffect(1, IS_SET_ROP_MIRROR_LR, 0, 0);
    iss_SetColorMode(1, 0); // YUV 8: grey
    const QRgb grey = currentImage(1).pixel(150, 300);
    EXPECT_TRUE(qRed(grey) == qGreen(grey) && qGreen(grey) == qBlue(grey));
    iss_ExitBoard(1);
}

TEST(FrameGrabberBoard, PictureMoves) {
    BoardSetting one("1");
    ASSERT_TRUE(startBoard(1));
    const QImage first = currentImage(1);
    // Two reads in quick succession may see the same picture, so this waits for a change and does
    // not demand one at once.
    EXPECT_TRUE(testing_support::waitUntil([&] { return currentImage(1) != first; }));
    iss_ExitBoard(1);
}

TEST(FrameGrabberBoard, SignalAndSyncComeBackAfterTheirLostQueries) {
    // Each query uses up one lost answer: two signal queries give 0 and the third gives 1; one
    // sync query gives -1 and the next the initial level 0. An extra query in between would shift
    // the results.
    BoardSetting lossy("1:nosignal=2:nosync=1");
    ASSERT_TRUE(startBoard(1));
    EXPECT_EQ(iss_BoardStatus(1, IS_SIGNAL_STATUS, IS_GET_VALUE), 0);
    EXPECT_EQ(iss_BoardStatus(1, IS_SIGNAL_STATUS, IS_GET_VALUE), 0);
    EXPECT_EQ(iss_BoardStatus(1, IS_SIGNAL_STATUS, IS_GET_VALUE), 1);
    EXPECT_EQ(iss_SetSyncLevel(1, IS_GET_VALUE), -1);
    EXPECT_EQ(iss_SetSyncLevel(1, IS_GET_VALUE), 0);
    iss_ExitBoard(1);
}

TEST(FrameGrabberBoard, SaveImageWritesABmpOrLeavesTheEarlierFile) {
    BoardSetting one("1");
    testing_support::TempFolder folder;
    const QString path = folder.file("board.bmp");
    EXPECT_NE(iss_SaveImage(1, path.toLocal8Bit().constData()), IS_SUCCESS); // not open
    ASSERT_TRUE(startBoard(1));
    ASSERT_EQ(iss_SaveImage(1, path.toLocal8Bit().constData()), IS_SUCCESS);
    // Reading the file back with the format named proves that it is a whole BMP, not merely that
    // something was written.
    const QImage saved(path, "BMP");
    EXPECT_EQ(saved.size(), QSize(BoardMemoryWidth, BoardMemoryHeight));
    const QString missing = folder.file("no/such/folder/board.bmp");
    EXPECT_NE(iss_SaveImage(1, missing.toLocal8Bit().constData()), IS_SUCCESS);
    iss_ExitBoard(1);
}

TEST(FrameGrabberBoard, LivePictureShowsInTheWindowAndGoesAtExit) {
    BoardSetting one("1");
    QWidget window;
    window.resize(400, 300);
    // Given a window, the board puts its picture there as a child widget; the boards started
    // without one have nowhere to show it.
    ASSERT_TRUE(startBoard(1, win::handleOf(&window)));
    ASSERT_EQ(window.findChildren<QWidget *>().size(), 1);
    EXPECT_EQ(iss_SetImageSize(1, 200, 150), IS_SUCCESS);
    // The new size applies to the child widget that shows the picture.
    EXPECT_EQ(window.findChildren<QWidget *>().front()->size(), QSize(200, 150));
    iss_ExitBoard(1);
    EXPECT_TRUE(window.findChildren<QWidget *>().isEmpty());
}

} // namespace
