// The frame slot keeps frames away from the user's clipboard; user copies reach both.
#include "platform/clipboard/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

using clipboard::Target;

namespace {

QImage filled(QRgb colour) {
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The clipboard outlives a single test, so both targets are emptied before and after each one;
// otherwise a frame left behind would answer the next test's hasFrame().
class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override { clipboard::clear(Target::Both); }
    void TearDown() override { clipboard::clear(Target::Both); }
};

} // namespace

TEST_F(ClipboardTest, FrameSlotLeavesTheDesktopClipboardAlone) {
    QGuiApplication::clipboard()->setText("the user's text");
    clipboard::setFrame(filled(qRgb(10, 20, 30)));

    EXPECT_TRUE(clipboard::hasFrame(Target::FrameSlot));
    EXPECT_EQ(clipboard::frame().pixel(3, 2), qRgb(10, 20, 30));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "the user's text");
    EXPECT_FALSE(clipboard::hasFrame(Target::Desktop));

    // With no target named, only the slot is emptied; the text checked below would be gone if the
    // default reached the desktop.
    clipboard::clear();
    EXPECT_FALSE(clipboard::hasFrame());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "the user's text");
}

TEST_F(ClipboardTest, UserCopyReachesBothAndReadingBothPrefersTheSlot) {
    clipboard::setFrame(filled(qRgb(200, 0, 0)), Target::Both);
    EXPECT_EQ(clipboard::frame(Target::Desktop).pixel(0, 0), qRgb(200, 0, 0));
    EXPECT_EQ(clipboard::frame(Target::FrameSlot).pixel(0, 0), qRgb(200, 0, 0));

    // Overwriting only the slot makes the two targets differ, blue against red, so that reading
    // Both shows which one wins. Once the slot is empty the same read falls back to the desktop's
    // red.
    clipboard::setFrame(filled(qRgb(0, 0, 200)), Target::FrameSlot);
    EXPECT_EQ(clipboard::frame(Target::Both).pixel(0, 0), qRgb(0, 0, 200));
    clipboard::clear(Target::FrameSlot);
    EXPECT_EQ(clipboard::frame(Target::Both).pixel(0, 0), qRgb(200, 0, 0));
}

TEST_F(ClipboardTest, TheSlotKeepsItsOwnCopy) {
    QImage original = filled(qRgb(1, 2, 3));
    clipboard::setFrame(original);
    // Repainting the source after the hand-over must not change the stored frame.
    original.fill(qRgb(9, 9, 9));
    EXPECT_EQ(clipboard::frame().pixel(0, 0), qRgb(1, 2, 3));

    // A null image empties the slot; it does not count as a frame.
    clipboard::setFrame(QImage());
    EXPECT_FALSE(clipboard::hasFrame());
}
