#include "platform/capture/FrameGrabber.h"
#include "MediaProbe.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <thread>

using namespace capture;

namespace {

// The test card read by a thread that a busy machine keeps away now and then: after every
// few frames the reader is held up for a while before it gets to the frame it has.
class HeldUpReader : public FrameSource {
public:
    HeldUpReader(int everyFrames, std::chrono::milliseconds holdUp)
        : card_(makeFrameSource({CaptureDriver::Kind::TestCard, "Test card", {}, {}}))
        , everyFrames_(everyFrames)
        , holdUp_(holdUp) {}

    bool open(const VideoFormat &wanted) override { return card_->open(wanted); }
    std::optional<Frame> next() override {
        std::optional<Frame> frame = card_->next();
        if (frame && ++read_ % everyFrames_ == 0) std::this_thread::sleep_for(holdUp_);
        return frame;
    }
    void interrupt() override { card_->interrupt(); }
    VideoFormat format() const override { return card_->format(); }
    QString errorText() const override { return card_->errorText(); }

private:
    std::unique_ptr<FrameSource> card_;
    int everyFrames_;
    std::chrono::milliseconds holdUp_;
    int read_ = 0;
};

} // namespace

// Every frame the test card made while the recording ran is in the file, in a slot of its
// own, however late the reader got to it: none is pushed into the next frame's slot, none
// thrown away, no slot left empty.
TEST(FrameGrabber, AReaderHeldUpByABusyMachineLosesNoFrame) {
    constexpr int FramesPerSecond = 10;
    constexpr std::uint32_t MicroSecondsPerFrame = 1'000'000 / FramesPerSecond;
    constexpr std::uint32_t Frames = 20;
    struct Row {
        const char *what;
        std::chrono::milliseconds holdUp;
    };
    const Row rows[] = {
        {"past half a frame: nearer the next frame's slot", std::chrono::milliseconds(60)},
        {"past two frames: the card's next frames are due already", std::chrono::milliseconds(250)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        testing_support::TempFolder folder;
        const QString movie = folder.file("held-up.avi");
        FrameGrabber grabber(std::make_unique<HeldUpReader>(5, row.holdUp));
        VideoFormat format;
        format.framesPerSecond = FramesPerSecond;
        ASSERT_TRUE(grabber.start(format)) << grabber.errorText().toStdString();
        auto writer = std::make_unique<AviWriter>();
        ASSERT_TRUE(writer->open(movie, format.width, format.height, MicroSecondsPerFrame));
        QSignalSpy stopped(&grabber, &FrameGrabber::recordingStopped);
        grabber.startRecording(std::move(writer), MicroSecondsPerFrame, Frames);
        ASSERT_TRUE(stopped.wait(30000));
        const RecordingProgress progress = grabber.progress();
        writer = grabber.takeRecording();
        grabber.stop();
        ASSERT_TRUE(writer->finish()) << writer->errorText().toStdString();
        EXPECT_EQ(progress.frames, Frames);
        EXPECT_EQ(progress.dropped, 0u);
        EXPECT_EQ(media_probe::aviChunks(movie).emptyVideo, 0);
        EXPECT_EQ(media_probe::decodedFrames(movie), static_cast<int>(Frames));
    }
}
