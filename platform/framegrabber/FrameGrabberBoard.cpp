/*
 * Simulates frame grabber boards described by an environment variable, answering the iss_ calls
 * from a table of Board records. A picture exists only after iss_InitBoard, iss_AllocImageMem,
 * iss_SetImageMem and iss_CaptureVideo have succeeded in that order. renderPicture then draws
 * colour bars and a moving square into the board's memory, applies the picture settings and
 * returns a copy, which the display, iss_SaveImage and currentImage use. Looking up a board reads
 * the variable again, so a changed description closes and replaces the boards.
 */
#include "platform/framegrabber/FrameGrabberBoard.h"

#include <QElapsedTimer>
#include <QImageWriter>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace framegrabber {
namespace {

constexpr int FrameMs = 40; // the picture moves at 25 frames a second
constexpr int SquareSize = 96;

// One board as the description gives it. signalLost and syncLost count how many status queries
// report a loss before the board recovers.
struct BoardSpec {
    int type = 1;
    bool noInfo = false;
    int signalLost = 0;
    int syncLost = 0;
    bool still = false;
};

// The defaults are neutral in applySettings: contrast 256 and saturations 254 and 180 cancel their
// divisors, while brightness 128 and hue 128 shift nothing. The ranges are enforced by the setters
// and not here.
struct PictureSettings {
    int contrast = 256;
    int brightness = 128;
    int saturationU = 254;
    int saturationV = 180;
    int hue = 128;
    int agc = 1;
    int syncLevel = 0;
    int videoInput = 0;
    int videoMode = 0;
    int colorMode = 2;
    int mirror = 0;
};

class BoardDisplay;

// Lives in the std::map of boards(), whose elements keep their address, so BoardDisplay can hold a
// reference to it until closeBoard deletes the display.
struct Board {
    BoardSpec spec;
    int signalLostLeft = 0;
    int syncLostLeft = 0;
    bool open = false;
    PictureSettings settings;
    // One 32-bit value per pixel; iss_AllocImageMem hands its address to the caller.
    std::vector<std::uint32_t> memory;
    bool memoryActive = false;
    bool capturing = false;
    int displayMode = 0;
    QSize imageSize{BoardMemoryWidth, BoardMemoryHeight};
    // The window is the display's parent and may delete it first; the QPointer then turns null,
    // hence the checks before each use.
    QPointer<BoardDisplay> display;
    QElapsedTimer clock;
};

QImage renderPicture(Board &board);

// The live picture, drawn into the window the board was opened on.
class BoardDisplay : public QWidget {
public:
    BoardDisplay(Board &board, QWidget *parent)
        : QWidget(parent)
        , board_(board) {
        // Mouse events go to the window beneath, as if the picture were not there.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // paintEvent covers the whole area, so Qt need not erase the background before each frame.
        setAttribute(Qt::WA_OpaquePaintEvent);
        refresh_.setInterval(FrameMs);
        QObject::connect(&refresh_, &QTimer::timeout, this, [this] { update(); });
    }
    void setLive(bool live) {
        if (live)
            refresh_.start();
        else
            refresh_.stop();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        // Drawing into rect() scales the picture to the widget, so iss_SetImageSize changes its
        // size on screen and not the part shown.
        const QImage picture = board_.capturing ? renderPicture(board_) : QImage();
        if (picture.isNull())
            painter.fillRect(rect(), Qt::black);
        else
            painter.drawImage(rect(), picture);
    }

private:
    Board &board_;
    QTimer refresh_;
};

// Boards are separated by commas and their options by colons: "1:nosignal=3,2:still" gives a type
// 1 board that reports no signal three times and a type 2 board whose square stands still. Empty
// items are skipped, a type that is not a number becomes 0, option names ignore case, and unknown
// options are passed over.
std::vector<BoardSpec> parseSpecs(const QString &text) {
    std::vector<BoardSpec> specs;
    for (const QString &item : text.split(',', Qt::SkipEmptyParts)) {
        const QStringList parts = item.trimmed().split(':');
        BoardSpec spec;
        spec.type = parts.front().toInt();
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QString option = parts[i].section('=', 0, 0).trimmed().toLower();
            const int count = parts[i].section('=', 1).toInt();
            if (option == QLatin1String("noinfo"))
                spec.noInfo = true;
            else if (option == QLatin1String("nosignal"))
                spec.signalLost = count;
            else if (option == QLatin1String("nosync"))
                spec.syncLost = count;
            else if (option == QLatin1String("still"))
                spec.still = true;
        }
        specs.push_back(spec);
    }
    return specs;
}

void closeBoard(Board &board) {
    // The display goes first, since it refers to the board and its painting draws into the memory
    // released below.
    delete board.display;
    board.open = false;
    board.capturing = false;
    board.memoryActive = false;
    // Swapping with an empty vector gives the memory back, which clear() need not do. The address
    // given out by iss_AllocImageMem is invalid from here on.
    std::vector<std::uint32_t>().swap(board.memory);
}

// The boards as MORVANEL_FRAMEGRABBER describes them now; a changed description replaces
// them all.
std::map<int, Board> &boards() {
    static std::map<int, Board> table;
    static QString described;
    const QString text = qEnvironmentVariable("MORVANEL_FRAMEGRABBER");
    // Rebuilding destroys the old Board records, so a Board pointer must not be kept from one call
    // to the next. While the text stays the same, open boards keep their state.
    if (text != described) {
        for (auto &[number, board] : table)
            closeBoard(board);
        table.clear();
        described = text;
        // Numbers follow the order of the description from 1: "2,1" makes board 1 of type 2 and
        // board 2 of type 1.
        int number = 1;
        for (const BoardSpec &spec : parseSpecs(text)) {
            Board &board = table[number++];
            board.spec = spec;
            board.signalLostLeft = spec.signalLost;
            board.syncLostLeft = spec.syncLost;
        }
    }
    return table;
}

Board *existingBoard(HIDS number) {
    auto &table = boards();
    const auto found = table.find(number);
    return found == table.end() ? nullptr : &found->second;
}

// Null both for a number without a board and for a board that is not open, so callers fail alike
// in either case.
Board *openBoard(HIDS number) {
    Board *board = existingBoard(number);
    return board && board->open ? board : nullptr;
}

// A setting call: the query answers the current value, anything in range is applied.
int setting(HIDS number, int value, int PictureSettings::*field, int lowest, int highest) {
    Board *board = openBoard(number);
    if (!board) return IS_NO_SUCCESS;
    // The query is handled before the range check, so a setting's range must not include
    // IS_GET_VALUE.
    if (value == IS_GET_VALUE) return board->settings.*field;
    if (value < lowest || value > highest) return IS_NO_SUCCESS;
    board->settings.*field = value;
    // Repaints at once, without waiting for the next timer tick.
    if (board->display) board->display->update();
    return IS_SUCCESS;
}

// Fields are padded with spaces and get no terminating zero; text longer than the field is cut at
// its size.
void putText(char *field, std::size_t size, const QByteArray &text) {
    std::memset(field, ' ', size);
    std::memcpy(field, text.constData(), std::min(size, static_cast<std::size_t>(text.size())));
}

int clampByte(int value) {
    return std::clamp(value, 0, 255);
}

// Colour bars in the order the video input shifts, and a square crossing them.
void drawScene(QImage &image, const Board &board) {
    static const QColor bars[] = {Qt::white,
                                  QColor(191, 191, 0),
                                  QColor(0, 191, 191),
                                  Qt::green,
                                  QColor(191, 0, 191),
                                  Qt::red,
                                  Qt::blue,
                                  Qt::black};
    QPainter painter(&image);
    const int barWidth = image.width() / 8;
    // With video input 2 the leftmost bar is bars[2], and white moves to the seventh place, since
    // (6 + 2) % 8 is 0.
    for (int i = 0; i < 8; ++i)
        painter.fillRect(i * barWidth, 0, barWidth, image.height(),
                         bars[(i + board.settings.videoInput) % 8]);
    // The frame number comes from the time since the board was opened, so the square's speed does
    // not depend on how often the picture is drawn.
    const qint64 frame = board.spec.still ? 0 : board.clock.elapsed() / FrameMs;
    const int travel = image.width() - SquareSize;
    // The square goes back and forth: x runs over twice the travel and its second half is folded
    // back. In an image 640 wide, travel is 544; at frame 50 x is 600, so left is 1088 - 600 =
    // 488. The image must be larger than SquareSize both ways, or the remainders here and below
    // would divide by zero.
    const int x = static_cast<int>((frame * 12) % (2 * travel));
    const int left = x < travel ? x : 2 * travel - x;
    // Downwards the square does not turn back but starts again at the top.
    const int top = static_cast<int>((frame * 7) % (image.height() - SquareSize));
    painter.fillRect(left, top, SquareSize, SquareSize, Qt::black);
    painter.fillRect(left + 8, top + 8, SquareSize - 16, SquareSize - 16, Qt::white);
}

// Brightness, contrast, saturation, hue, colour mode and mirror act on every pixel.
void applySettings(QImage &image, const PictureSettings &s) {
    // Hue 128 is no rotation, and 0 and 256 are half a turn either way. Sine and cosine are scaled
    // by 256 to keep the pixel loop in whole numbers; the divisions for hu and hv take the scale
    // out again.
    const double angle = (s.hue - 128) * M_PI / 128.0;
    const int cosine = static_cast<int>(std::lround(std::cos(angle) * 256));
    const int sine = static_cast<int>(std::lround(std::sin(angle) * 256));
    const bool grey = s.colorMode == 0;
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        if (s.mirror) std::reverse(row, row + image.width());
        for (int x = 0; x < image.width(); ++x) {
            const int r = qRed(row[x]), g = qGreen(row[x]), b = qBlue(row[x]);
            // The weights add up to 256, so a grey pixel keeps its value: 191 for all three
            // colours gives 191.
            int luma = (77 * r + 150 * g + 29 * b) >> 8;
            int u = ((b - luma) * s.saturationU) / 254;
            int v = ((r - luma) * s.saturationV) / 180;
            const int hu = (u * cosine - v * sine) / 256;
            const int hv = (u * sine + v * cosine) / 256;
            // Contrast stretches around the middle value 128, then brightness shifts the result.
            // Luma 200 with contrast 128 and brightness 148 gives 36 + 128 + 20 = 184.
            luma = ((luma - 128) * s.contrast) / 256 + 128 + (s.brightness - 128);
            if (grey) {
                row[x] = qRgb(clampByte(luma), clampByte(luma), clampByte(luma));
                continue;
            }
            const int red = luma + hv;
            const int blue = luma + hu;
            // Solves the luma formula for green, given the red and blue differences. Pure red at
            // default settings has luma 76, hu -76 and hv 179, so red is 255, blue 0 and green 76
            // - 77 = -1, which clampByte brings to 0.
            const int green = luma - (hu * 29 + hv * 77) / 150;
            row[x] = qRgb(clampByte(red), clampByte(green), clampByte(blue));
        }
    }
}

// The picture is drawn into the board's image memory, as a board's capture would.
QImage renderPicture(Board &board) {
    if (!board.open || !board.capturing || !board.memoryActive) return {};
    // The image wraps the board's memory without copying it, so a program holding that address
    // sees the same pixels, settings applied.
    QImage picture(reinterpret_cast<uchar *>(board.memory.data()), BoardMemoryWidth,
                   BoardMemoryHeight, QImage::Format_RGB32);
    drawScene(picture, board);
    applySettings(picture, board.settings);
    // The copy is needed because the next drawing overwrites the memory and closeBoard frees it.
    return picture.copy();
}

} // namespace

int iss_GetNumberOfDevices() {
    return static_cast<int>(boards().size());
}

int iss_InitBoard(HIDS *board, win::HWND window) {
    if (!board) return IS_NO_SUCCESS;
    Board *found = existingBoard(*board);
    // A board can be open only once; a second call fails until iss_ExitBoard.
    if (!found || found->open) return IS_NO_SUCCESS;
    found->open = true;
    // Opening resets the settings and restarts the scene, but not the counts of lost signal and
    // sync, which carry on from one opening to the next.
    found->settings = PictureSettings{};
    found->imageSize = QSize(BoardMemoryWidth, BoardMemoryHeight);
    found->clock.start();
    // Without a widget for the window the board still opens, and its pictures can be had through
    // iss_SaveImage and currentImage. A new display stays hidden until iss_CaptureVideo shows it.
    if (QWidget *parent = win::widgetOf(window)) {
        found->display = new BoardDisplay(*found, parent);
        found->display->resize(found->imageSize);
    }
    return IS_SUCCESS; // the handle is the board's number
}

int iss_ExitBoard(HIDS board) {
    Board *found = openBoard(board);
    if (!found) return IS_NO_SUCCESS;
    closeBoard(*found);
    return IS_SUCCESS;
}

int iss_SetErrorReport(int, int) {
    return IS_SUCCESS;
}

int iss_GetBoardInfo(HIDS board, BOARDINFO *info) {
    // Works on a board that is not open too, so a program can ask about a board before opening it.
    Board *found = existingBoard(board);
    if (!found || !info || found->spec.noInfo) return IS_NO_SUCCESS;
    putText(info->SerNo, sizeof info->SerNo, QByteArray("SIM") + QByteArray::number(board));
    putText(info->ID, sizeof info->ID, "Morvanel simulation");
    putText(info->Version, sizeof info->Version, "1.0");
    putText(info->Date, sizeof info->Date, "2026-01-01");
    info->Select = static_cast<std::uint8_t>(board);
    info->Type = static_cast<std::uint8_t>(found->spec.type);
    std::memset(info->Reserved, 0, sizeof info->Reserved);
    return IS_SUCCESS;
}

int iss_AllocImageMem(HIDS board, int width, int height, int bitsPerPixel, char **address,
                      int *memoryId) {
    Board *found = openBoard(board);
    // Only this size and depth are accepted, because renderPicture lays its image over the memory
    // with the same fixed measures.
    if (!found || !address || !memoryId || width != BoardMemoryWidth ||
        height != BoardMemoryHeight || bitsPerPixel != 32)
        return IS_NO_SUCCESS;
    found->memory.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    *address = reinterpret_cast<char *>(found->memory.data());
    *memoryId = 1;
    return IS_SUCCESS;
}

int iss_SetImageMem(HIDS board, char *address, int memoryId) {
    Board *found = openBoard(board);
    // Accepts only the address and number iss_AllocImageMem gave out for this board.
    if (!found || found->memory.empty() || memoryId != 1 ||
        address != reinterpret_cast<char *>(found->memory.data()))
        return IS_NO_SUCCESS;
    found->memoryActive = true;
    return IS_SUCCESS;
}

int iss_SetImageSize(HIDS board, int width, int height) {
    Board *found = openBoard(board);
    if (!found || width < 0 || height < 0) return IS_NO_SUCCESS;
    found->imageSize = QSize(width, height);
    // Only the display changes size; the image memory and saved pictures keep theirs.
    if (found->display) found->display->resize(found->imageSize);
    return IS_SUCCESS;
}

int iss_SetDisplayMode(HIDS board, int mode) {
    Board *found = openBoard(board);
    if (!found) return IS_NO_SUCCESS;
    found->displayMode = mode;
    return IS_SUCCESS;
}

int iss_CaptureVideo(HIDS board, int) {
    Board *found = openBoard(board);
    // Capture is refused until iss_SetImageMem has made the memory active; once started it lasts
    // until the board is closed.
    if (!found || !found->memoryActive) return IS_NO_SUCCESS;
    found->capturing = true;
    if (found->display) {
        found->display->show();
        found->display->setLive(true);
    }
    return IS_SUCCESS;
}

int iss_SetScaler(HIDS board, float factor, int) {
    Board *found = openBoard(board);
    return found && factor > 0 ? IS_SUCCESS : IS_NO_SUCCESS;
}

int iss_UpdateDisplay(HIDS board) {
    Board *found = openBoard(board);
    if (!found) return IS_NO_SUCCESS;
    if (found->display) found->display->update();
    return IS_SUCCESS;
}

int iss_SaveImage(HIDS board, const char *fileName) {
    Board *found = openBoard(board);
    if (!found || !fileName) return IS_NO_SUCCESS;
    // Draws a fresh picture for the moment of the call, and so needs a capturing board.
    const QImage picture = renderPicture(*found);
    if (picture.isNull()) return IS_NO_SUCCESS;
    // QSaveFile replaces the target only on commit, so a failed write leaves an existing file as
    // it was.
    QSaveFile file(QString::fromLocal8Bit(fileName));
    if (!file.open(QIODevice::WriteOnly)) return IS_NO_SUCCESS;
    QImageWriter writer(&file, "bmp");
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB888))) {
        file.cancelWriting();
        return IS_NO_SUCCESS;
    }
    return file.commit() ? IS_SUCCESS : IS_NO_SUCCESS;
}

int iss_BoardStatus(HIDS board, int which, int query) {
    Board *found = openBoard(board);
    if (!found || which != IS_SIGNAL_STATUS || query != IS_GET_VALUE) return IS_NO_SUCCESS;
    // Each query uses up one loss: with nosignal=3 the first three answer 0 and later ones 1.
    if (found->signalLostLeft > 0) {
        --found->signalLostLeft;
        return 0;
    }
    return 1;
}

int iss_SetContrast(HIDS board, int value) {
    return setting(board, value, &PictureSettings::contrast, 0, 511);
}
int iss_SetBrightness(HIDS board, int value) {
    return setting(board, value, &PictureSettings::brightness, 0, 255);
}
int iss_SetHue(HIDS board, int value) {
    return setting(board, value, &PictureSettings::hue, 0, 256);
}
int iss_SetAGC(HIDS board, int value) {
    return setting(board, value, &PictureSettings::agc, 0, 1);
}
int iss_SetSyncLevel(HIDS board, int value) {
    Board *found = openBoard(board);
    // Only queries use up a sync loss and answer -1; setting a level goes straight to setting().
    if (found && value == IS_GET_VALUE && found->syncLostLeft > 0) {
        --found->syncLostLeft;
        return -1;
    }
    return setting(board, value, &PictureSettings::syncLevel, 0, 1);
}
int iss_SetVideoInput(HIDS board, int value) {
    return setting(board, value, &PictureSettings::videoInput, 0, 7);
}
int iss_SetVideoMode(HIDS board, int value) {
    return setting(board, value, &PictureSettings::videoMode, 0, 3);
}
int iss_SetColorMode(HIDS board, int value) {
    return setting(board, value, &PictureSettings::colorMode, 0, 7);
}

int iss_SetSaturation(HIDS board, int u, int v) {
    Board *found = openBoard(board);
    if (!found) return IS_NO_SUCCESS;
    // Each query names its value in one argument and passes -1 in the other, so both are
    // recognised before the range check rejects -1. Setting needs both values in range, or neither
    // is changed.
    if (u == IS_GET_VALUE && v == -1) return found->settings.saturationU;
    if (u == -1 && v == IS_GET_SATURATION_V) return found->settings.saturationV;
    if (u < 0 || u > 511 || v < 0 || v > 511) return IS_NO_SUCCESS;
    found->settings.saturationU = u;
    found->settings.saturationV = v;
    return IS_SUCCESS;
}

int iss_SetRopEffect(HIDS board, int effect, int parameter, int) {
    if (effect != IS_SET_ROP_MIRROR_LR) return IS_NO_SUCCESS;
    // A parameter other than 0 counts as 1, which keeps it within the range of the mirror setting.
    return setting(board, parameter ? 1 : 0, &PictureSettings::mirror, 0, 1);
}

// Null unless the board is open and capturing; otherwise the scene as it stands at the moment of
// the call.
QImage currentImage(HIDS board) {
    Board *found = openBoard(board);
    return found ? renderPicture(*found) : QImage();
}

int openBoardCount() {
    // Going through boards() applies a changed description first, which closes the old boards
    // before they are counted.
    const auto &table = boards();
    return static_cast<int>(std::count_if(table.begin(), table.end(),
                                          [](const auto &entry) { return entry.second.open; }));
}

} // namespace framegrabber
