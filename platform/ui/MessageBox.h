// Message and input boxes titled with the program's title unless they name their own, with
// the button, icon and result numbers the programs use. Answers come from the dialog seam
// when one is scripted.
#pragma once

#include <QString>

class QWidget;

namespace ui {

enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
};

enum MsgBoxResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
};

// The program's title: message boxes without a title of their own carry it.
void setApplicationTitle(const QString &title);
QString applicationTitle();

int MsgBox(const QString &prompt, int style = vbOKOnly, const QString &title = QString());
// The text entered, or "" when the box is cancelled.
QString InputBox(const QString &prompt, const QString &title = QString(),
                 const QString &defaultText = QString());

} // namespace ui
