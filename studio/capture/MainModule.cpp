#include "studio/capture/MainModule.h"

#include "platform/basic/RuntimeError.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/shell/Sound.h"
#include "studio/StudioGlobals.h"
#include "studio/capture/VideoScreen.h"
#include "studio/stills/Image.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

namespace studio {
namespace {

enum class SnapshotTarget { ImageWindow, Clipboard };

// Every step goes on after an error of its own: with no device or no frame an empty window
// opens with its caption.
void takeSnapshot(SnapshotTarget target) {
    basic::resumeNext([] { QFile::remove(SnapshotTempFile()); });
    // The "no video" picture, then the live frame over it, without a file between.
    basic::resumeNext([] { VideoScreen::instance().ImageOnClipboard(); });
    // The sound plays beside the window rather than before it.
    basic::resumeNext([] {
        if (Globals.EventSounds == QLatin1String("1"))
            shell::playSound(Globals.AppFolder + QStringLiteral("camera.wav"));
    });
    QPointer<Image> window = new Image;
    basic::resumeNext([&] { window->Form_Load(); });
    basic::resumeNext([&] { window->MasterImage->setPicture(clipboard::frame()); });
    clipboard::clear();
    basic::resumeNext([&] { window->MasterImage->setAutoRedraw(true); });
    basic::resumeNext([&] { window->ResetPicture->setPicture(window->MasterImage->Image()); });
    QCoreApplication::processEvents();
    if (!window) return;
    window->setWindowTitle(target == SnapshotTarget::Clipboard
                               ? QStringLiteral("Image On Clipboard")
                               : QStringLiteral("Untitled"));
    if (target == SnapshotTarget::Clipboard)
        basic::resumeNext(
            [&] { clipboard::setFrame(window->MasterImage->Image(), clipboard::Target::Desktop); });
    basic::resumeNext([&] { window->Show(); });
}

} // namespace

QString SnapshotTempFile() {
    return Globals.AppFolder + QStringLiteral("rivotmp.tmp");
}

void SnapshotToImageWindow() {
    takeSnapshot(SnapshotTarget::ImageWindow);
}

void SnapshotToClipboard() {
    takeSnapshot(SnapshotTarget::Clipboard);
}

} // namespace studio
