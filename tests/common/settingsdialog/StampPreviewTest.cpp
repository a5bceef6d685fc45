// The stamp preview opened from the settings dialog: the frame compressed at the slider's
// quality and read back in memory, with no work file and the user's clipboard left alone.
#include "TestHosts.h"

#include "common/settingsdialog/ImagePage.h"
#include "common/settingsdialog/frmAllSettings.h"
#include "common/settingsdialog/frmPreview.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/DialogSeam.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QSlider>
#include <QTimer>
#include <gtest/gtest.h>

using namespace settingsdialog;
using namespace settingsdialog_tests;

namespace {

// Holds copies, because the preview window is closed by the time a test looks at them. When no
// preview came up, shown stays false and the rest empty.
struct ShownPreview {
    bool shown = false;
    QByteArray compressed;
    QImage picture;
};

// Presses "Image Preview" and reads the modal preview while it is up, then closes it by a key.
ShownPreview pressPreview(frmAllSettings &dialog) {
    ShownPreview seen;
    // Has to be queued first: the button click below does not return while the modal preview is
    // open, so the reading happens from within its event loop.
    QTimer::singleShot(0, [&] {
        auto *preview = qobject_cast<frmPreview *>(QApplication::activeModalWidget());
        if (!preview) return;
        seen.shown = true;
        seen.compressed = preview->compressed();
        seen.picture = preview->MasterPic->Picture();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        // Sent straight to the picture, which needs no keyboard focus this way. Without it the
        // preview would stay open and the click would never return.
        QApplication::sendEvent(preview->MasterPic, &key);
    });
    dialog.Preview_button_Click();
    return seen;
}

// Runs each test inside a temporary working folder, so that a work file written under a relative
// name would turn up there. TearDown steps back out before the members, the folder among them, are
// destroyed.
class StampPreview : public ::testing::Test {
protected:
    void SetUp() override {
        kept = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(folder.path()));
        dialog = std::make_unique<frmAllSettings>(WebcamSetup(app, engine, server, frames));
        dialog->Form_Load();
    }
    void TearDown() override { QDir::setCurrent(kept); }

    testing_support::TempFolder folder;
    QString kept;
    QString app = freshApplication();
    TestEngine engine;
    TestWebServer server;
    TestFrames frames;
    std::unique_ptr<frmAllSettings> dialog;
};

// JPEG quality is 100 minus the slider: 0 gives quality 100, 50 gives 50 and 95 gives 5. No stamp
// is switched on, so the bytes must equal the bare frame compressed at that quality, and their
// size must fall from step to step.
TEST_F(StampPreview, QualityFollowsTheSlider) {
    std::vector<qsizetype> sizes;
    for (int compression : {0, 50, 95}) {
        SCOPED_TRACE(compression);
        dialog->Image->Compression->setValue(compression);
        const ShownPreview seen = pressPreview(*dialog);
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.compressed, CompressToJpeg(frames.frame, 100 - compression));
        EXPECT_EQ(seen.picture.size(), frames.frame.size());
        // The picture on show has to be the decoded JPEG and not the original frame, or the user
        // wouldn't see the loss. Both sides are brought to one pixel format so that just the
        // pixels are compared.
        EXPECT_EQ(seen.picture.convertToFormat(QImage::Format_RGB32),
                  QImage::fromData(seen.compressed, "JPG").convertToFormat(QImage::Format_RGB32));
        sizes.push_back(seen.compressed.size());
    }
    EXPECT_GT(sizes[0], sizes[1]);
    EXPECT_GT(sizes[1], sizes[2]);
}

TEST_F(StampPreview, LeavesTempJpgAndTheClipboardAlone) {
    // A file of this name already lies in the working folder; its content must survive the
    // preview.
    testing_support::writeFile(folder.file("temp.jpg"), "the modem's download");
    QApplication::clipboard()->setText(QStringLiteral("the user's own text"));
    clipboard::setFrame(QImage(), clipboard::Target::FrameSlot);

    dialog->Image->InsertTime->setValue(1);
    dialog->Image->InsertText->setValue(1);
    const ShownPreview seen = pressPreview(*dialog);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(frames.framesTaken, 1);

    EXPECT_EQ(testing_support::readFile(folder.file("temp.jpg")), "the modem's download");
    // Hidden files are listed too, so a leftover under a dotted name would also be noticed.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList("temp.jpg"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("the user's own text"));
}

// The date option is changed on the page without pressing OK, so the preview must read the
// controls and not the store. The test clock stands still, which leaves the stamp as the one
// difference between the two pictures.
TEST_F(StampPreview, StampsFollowTheUnsavedChoices) {
    frames.frame.fill(Qt::black);
    const ShownPreview plain = pressPreview(*dialog);
    dialog->Image->InsertDate->setValue(1);
    const ShownPreview stamped = pressPreview(*dialog);
    ASSERT_TRUE(plain.shown && stamped.shown);
    EXPECT_NE(plain.compressed, stamped.compressed);
    EXPECT_EQ(plain.compressed,
              CompressToJpeg(frames.frame, 100 - dialog->Image->Compression->value()));
}

// A null frame still opens the window, with no JPEG data and no picture, and a key closes it as
// usual.
TEST_F(StampPreview, NoFrameShowsAnEmptyWindow) {
    frames.frame = QImage();
    const ShownPreview seen = pressPreview(*dialog);
    ASSERT_TRUE(seen.shown);
    EXPECT_TRUE(seen.compressed.isEmpty());
    EXPECT_TRUE(seen.picture.isNull());
}

} // namespace
