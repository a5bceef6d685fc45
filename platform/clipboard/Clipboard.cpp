// The in-process frame slot and the desktop clipboard behind one set of calls.
#include "platform/clipboard/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace clipboard {
namespace {

QImage &frameSlot() {
    static QImage slot;
    return slot;
}

bool includesSlot(Target target) {
    return target != Target::Desktop;
}
bool includesDesktop(Target target) {
    return target != Target::FrameSlot;
}

// Offscreen or without a display there may be no desktop clipboard; the slot still works.
QClipboard *desktopClipboard() {
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr
               ? QGuiApplication::clipboard()
               : nullptr;
}

QImage desktopFrame() {
    QClipboard *desktop = desktopClipboard();
    return desktop != nullptr ? desktop->image() : QImage();
}

} // namespace

void setFrame(const QImage &frame, Target target) {
    if (frame.isNull()) {
        clear(target);
        return;
    }
    if (includesSlot(target)) frameSlot() = frame;
    if (includesDesktop(target))
        if (QClipboard *desktop = desktopClipboard()) desktop->setImage(frame);
}

QImage frame(Target source) {
    switch (source) {
    case Target::FrameSlot:
        return frameSlot();
    case Target::Desktop:
        return desktopFrame();
    case Target::Both:
        return frameSlot().isNull() ? desktopFrame() : frameSlot();
    }
    return QImage();
}

bool hasFrame(Target source) {
    return !frame(source).isNull();
}

void clear(Target target) {
    if (includesSlot(target)) frameSlot() = QImage();
    if (includesDesktop(target))
        if (QClipboard *desktop = desktopClipboard()) desktop->clear();
}

} // namespace clipboard
