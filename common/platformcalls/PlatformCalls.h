// The small platform calls of the webcam program and the baby monitor: a window's
// stays-on-top switch, fixed zero-padded byte fields as text, and hanging up every dial-up
// link after an upload. None reports a failure; callers carry on.
#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

namespace platformcalls {

void SetTopMost(QWidget *form);
void SetNotTopMost(QWidget *form);

// The bytes up to the first zero byte (or all of them), read as Windows-1252 text.
QString AnsiBytesToString(const QByteArray &bytes);

// Hangs up every dial-up link, whichever carried the upload.
void HangUpDialUp();

} // namespace platformcalls
