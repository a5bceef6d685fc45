/*
 * Forwards window stacking and dial-up hang-up to the platform layer and decodes fixed byte fields
 * into text.
 */
#include "common/platformcalls/PlatformCalls.h"

#include "platform/dialup/DialUp.h"
#include "platform/win/Window.h"

#include <QStringDecoder>

namespace platformcalls {

namespace {

void setZOrder(QWidget *form, win::HWND insertAfter) {
    if (!form) return;
    // SWP_NOMOVE and SWP_NOSIZE make the four zeros ignored, so only the stacking order changes.
    win::SetWindowPos(win::handleOf(form), insertAfter, 0, 0, 0, 0,
                      win::SWP_NOMOVE | win::SWP_NOSIZE);
}

} // namespace

void SetTopMost(QWidget *form) {
    setZOrder(form, win::HWND_TOPMOST);
}

void SetNotTopMost(QWidget *form) {
    setZOrder(form, win::HWND_NOTOPMOST);
}

QString AnsiBytesToString(const QByteArray &bytes) {
    const qsizetype end = bytes.indexOf('\0');
    QStringDecoder windows1252("windows-1252");
    // A Qt build may lack the Windows-1252 decoder; Latin-1 then stands in, differing only for
    // bytes 0x80 to 0x9F.
    if (!windows1252.isValid()) return QString::fromLatin1(end < 0 ? bytes : bytes.left(end));
    return windows1252(end < 0 ? bytes : bytes.left(end));
}

void HangUpDialUp() {
    dialup::hangUpAll();
}

} // namespace platformcalls
