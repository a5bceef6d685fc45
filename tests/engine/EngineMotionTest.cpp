// The motion detector: its measure on small fixtures, the detection test at the
// sensitivities hosts use, and real sources that move or stand still.
#include "engine/MotionMeasure.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// A work picture of one grey level, with some points set to another.
QImage workOf(int grey, std::initializer_list<std::pair<QPoint, int>> points = {}) {
    // Points count from 0 here, as usual in QImage, so QPoint(4, 1) is the fifth pixel of the
    // second row.
    QImage work(motion::WorkSize, motion::WorkSize, QImage::Format_RGB32);
    work.fill(qRgb(grey, grey, grey));
    for (const auto &[at, level] : points)
        work.setPixel(at, qRgb(level, level, level));
    return work;
}

TEST(MotionMeasure, ColorToGray) {
    struct Row {
        std::int32_t colour;
        std::int32_t grey;
    };
    // Grey is the mean of the three colour bytes: one full channel gives 255 / 3 = 85, and
    // 0x010203 gives 6 / 3 = 2. A negative colour counts as 0, although the low bytes of -1 are
    // all set.
    for (const Row &row : {Row{-1, 0}, Row{0, 0}, Row{0xFFFFFF, 255}, Row{0x0000FF, 85},
                           Row{0x00FF00, 85}, Row{0xFF0000, 85}, Row{0x010203, 2}})
        EXPECT_EQ(motion::ColorToGray(row.colour), row.grey) << row.colour;
}

TEST(MotionMeasure, AreaBounds) {
    struct Row {
        QVariant edge;
        int bound;
    };
    // Edges are cut to whole numbers and held between 1 and 100: 12.7 gives 12, 99.99 gives 99 and
    // 250 gives 100. Text is read as a number where it is one; an empty value or other text ends
    // at 1.
    const Row rows[] = {{12.7, 12}, {-5, 1},    {250, 100},  {QVariant(), 1}, {0, 1},
                        {"abc", 1}, {"55", 55}, {99.99, 99}, {100, 100}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.edge.toString().toStdString());
        EXPECT_EQ(motion::areaBounds(row.edge, 100, 1, 100).x1, row.bound);
        EXPECT_EQ(motion::areaBounds(1, row.edge, 1, 100).x2, row.bound);
        EXPECT_EQ(motion::areaBounds(1, 100, row.edge, 100).y1, row.bound);
    }
    EXPECT_EQ(motion::areaBounds(1, 1, 1, 250).y2, 100);
    EXPECT_EQ(motion::areaBounds(1, 1, 1, -3).y2, 1);
}

TEST(MotionMeasure, MotionValueOnFixtures) {
    struct Row {
        const char *name;
        QImage work;
        motion::AreaBounds bounds;
        double value;
    };
    // The value is the fraction of the mean grey over the area, both edges included. In the first
    // row, columns 1 to 4 of row 1 hold 10, 10, 10 and 11, whose mean 10.25 leaves 0.25. An even
    // picture gives 0 however bright it is, and so does an area whose edges are swapped.
    const Row rows[] = {
        {"quarter", workOf(10, {{QPoint(4, 1), 11}}), {1, 4, 1, 1}, 0.25},
        {"whole number mean", workOf(200), {1, 100 - 1, 1, 99}, 0.0},
        {"inverted x", workOf(10, {{QPoint(4, 1), 11}}), {4, 1, 1, 1}, 0.0},
        {"inverted y", workOf(10, {{QPoint(4, 1), 11}}), {1, 4, 2, 1}, 0.0},
        // Column and row 100 lie beyond the 100 x 100 picture and read as grey 0.
        {"edge column", workOf(255), {99, 100, 50, 50}, 0.5},
        {"outside only", workOf(255), {100, 100, 100, 100}, 0.0},
        // Rows 81 to 99 are part of the picture.
        {"low rows", workOf(255), {99, 100, 90, 90}, 0.5},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(motion::MotionValue(row.work, row.bounds), row.value);
    }
}

TEST(MotionMeasure, RatioFoldsIntoAlpha) {
    struct Row {
        double previous;
        double current;
        std::int32_t ratio;
        std::int32_t alpha;
    };
    // The ratio is the current value in percent of the previous one: 0.51 after 0.5 gives 102. In
    // these rows, a ratio up to 100 gives an alpha of 100 minus the ratio, 102 gives 98, 200 gives
    // 0, and 400 ends at 99.
    const Row rows[] = {
        {0.25, 0.5, 200, 0},  {0.5, 0.25, 50, 50}, {0.125, 0.5, 400, 99}, {0.25, 0.25, 100, 0},
        {0.5, 0.51, 102, 98}, {0.9, 0.01, 1, 99},  {1e-12, 0.9, 0, 100}, // beyond 32 bits: no ratio
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.current);
        const std::int32_t ratio = motion::changeRatio(row.current, row.previous);
        EXPECT_EQ(ratio, row.ratio);
        EXPECT_EQ(motion::changeAlpha(ratio), row.alpha);
    }
    EXPECT_EQ(motion::changeAlpha(-150), 50);
    // The smallest 32-bit number has no positive counterpart, so the folding of negative ratios
    // must not simply negate it.
    EXPECT_EQ(motion::changeAlpha(std::numeric_limits<std::int32_t>::min()), 99);
}

TEST(MotionMeasure, WorkPictureIsTheWholeFrameAt100By100) {
    QImage frame(640, 480, QImage::Format_RGB888);
    frame.fill(Qt::white);
    QImage bottom = frame.copy();
    // Rows 400 to 479 of 480 shrink to about rows 83 to 99 of 100, so work row 95 must be black:
    // the lower end of the frame is not cut off.
    for (int y = 400; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            bottom.setPixelColor(x, y, Qt::black);
    for (QImage::Format format : {QImage::Format_RGB888, QImage::Format_BGR888,
                                  QImage::Format_RGB32, QImage::Format_Grayscale8}) {
        SCOPED_TRACE(format);
        QImage coloured = bottom.convertToFormat(format);
        // Column 320 of 640 becomes column 50. Its exact colour is expected there, so points are
        // picked and not averaged, and the channels keep their order in the RGB and BGR formats
        // alike.
        coloured.setPixelColor(320, 0, QColor(10, 20, 30));
        const QImage work = motion::workPicture(coloured);
        EXPECT_EQ(work.size(), QSize(100, 100));
        EXPECT_EQ(work.pixel(50, 10), qRgb(255, 255, 255));
        EXPECT_EQ(work.pixel(50, 95), qRgb(0, 0, 0));
        if (format != QImage::Format_Grayscale8) {
            EXPECT_EQ(work.pixel(50, 0), qRgb(10, 20, 30));
        }
    }
}

class EngineMotion : public EngineTest {
protected:
    // The board delivers a still picture, so any alpha a test sees comes from the measure or from
    // a handler.
    EngineMotion()
        : EngineTest("1:still") {}
    void wholeArea(int sensitivity) {
        engine_->setMotionArea_x1(0);
        engine_->setMotionArea_x2(100);
        engine_->setMotionArea_y1(0);
        engine_->setMotionArea_Y2(100);
        engine_->setMotionSensivity(sensitivity);
    }
};

TEST_F(EngineMotion, DetectionTestAtEachSensitivity) {
    engine_->ConnectDriver("FEB", "1");
    struct Row {
        int sensitivity;
        int handlerAlpha;
        bool detected;
    };
    // Motion is reported when the alpha is greater than 100 minus the sensitivity. At 5 the limit
    // is 95, so 95 is not enough and 96 is; at -10 the limit is 110, which 105 does not reach.
    const Row rows[] = {{0, 100, false}, {0, 101, true},  {-10, 105, false}, {5, 95, false},
                        {5, 96, true},   {100, 0, false}, {100, 1, true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.sensitivity * 1000 + row.handlerAlpha);
        wholeArea(row.sensitivity);
        // The handler overwrites the alpha, and the test on it uses that result. It is connected
        // before the log so that the log sees the changed value, and disconnected in each round
        // because it refers to that round's row.
        const auto handler =
            QObject::connect(engine_.get(), &MorvanelVideoEngine::MotionImageChanged,
                             [&](std::int32_t &alpha) { alpha = row.handlerAlpha; });
        EngineEventLog log(*engine_, EngineEventLog::Motion::Logged);
        // Runs one tick at once, even though SetUp switched the detector off.
        engine_->MotionTimer->fire();
        QObject::disconnect(handler);
        EXPECT_EQ(log.lines.contains("MotionDetected"), row.detected)
            << log.lines.join(',').toStdString();
    }
}

TEST_F(EngineMotion, StillPictureNeverFiresAtTheHostsSettings) {
    engine_->ConnectDriver("FEB", "1");
    wholeArea(5);
    EngineEventLog log(*engine_, EngineEventLog::Motion::Logged);
    for (int tick = 0; tick < 6; ++tick)
        engine_->MotionTimer->fire();
    // A value above 0 shows that the area was really measured, so the quiet result does not come
    // from an empty picture.
    EXPECT_GT(engine_->currentMotionValue(), 0);
    ASSERT_EQ(log.lines.size(), 6);
    // An alpha of 1 is accepted beside 0, since a ratio of 99 gives 100 - 99 = 1. Both are far
    // below the limit of 95 at this sensitivity.
    for (const QString &line : log.lines)
        EXPECT_TRUE(line == "MotionImageChanged 0" || line == "MotionImageChanged 1")
            << line.toStdString();
}

TEST_F(EngineMotion, MovingTestCardFiresAtTheHostsSettings) {
    engine_->ConnectDriver("VFW", "0");
    wholeArea(5);
    EngineEventLog log(*engine_, EngineEventLog::Motion::Logged);
    // This test uses the real timer instead of fire(), so the picture has time to change between
    // ticks. A single alpha above 95 is enough.
    engine_->setMotionDetector(true);
    EXPECT_EQ(engine_->MotionTimer->Interval(), 600);
    EXPECT_TRUE(
        testing_support::waitUntil([&] { return log.lines.contains("MotionDetected"); }, 60000))
        << log.lines.join(',').toStdString();
}

TEST_F(EngineMotion, NoDeviceNoTick) {
    EngineEventLog log(*engine_, EngineEventLog::Motion::Logged);
    // At sensitivity 100 an alpha of 1 would already count as motion, so an empty log shows that
    // the tick stopped before measuring.
    wholeArea(100);
    engine_->MotionTimer->fire();
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(EngineMotion, SwitchingTheDetector) {
    engine_->ConnectDriver("FEB", "1");
    engine_->MotionTimer->fire();
    engine_->setMotionDetector(false); // unchanged: the count stays
    EXPECT_FALSE(engine_->MotionDetector());
    EXPECT_EQ(engine_->MotionTimer->Interval(),
              MorvanelVideoEngine::FirstMotionMs); // a board keeps it
    engine_->setMotionDetector(true);
    EXPECT_TRUE(engine_->MotionDetector());
    // After a tick and the switch from off to on, the count is 6, the same as in a new control.
    EXPECT_EQ(engine_->BootCount(), 6);
    engine_->ConnectDriver("WDM", "0");
    engine_->setMotionDetector(true);
    // Switching the detector on with the VFW test card gives an interval of 600, but after
    // connecting FEB or WDM it stays at the first interval.
    EXPECT_EQ(engine_->MotionTimer->Interval(), MorvanelVideoEngine::FirstMotionMs);
}

} // namespace
