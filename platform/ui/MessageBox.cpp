/*
 * Puts a question to the user and turns the answer into the programs' numbers or text. MsgBox and
 * InputBox settle the caption first and offer the question to DialogSeam; a Qt dialog opens over
 * the active window only when no answer comes from there. For MsgBox the style number is split by
 * bit masks into buttons and icon, and the Qt button pressed is mapped back to a result number.
 */
#include "platform/ui/MessageBox.h"

#include "platform/ui/DialogSeam.h"
#include "platform/ui/ScopedDialog.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace ui {
namespace {

// Built on first use, so the title can be set even while other source files' statics are being
// initialised.
QString &titleSlot() {
    static QString title;
    return title;
}

QString titleOr(const QString &title) {
    return title.isEmpty() ? applicationTitle() : title;
}

QMessageBox::StandardButtons buttonsOf(int style) {
    // The low three bits pick the buttons: vbYesNo + vbQuestion is 36, and 36 & 7 = 4, Yes and No.
    // The unlisted values 6 and 7 give a lone OK.
    switch (style & 7) {
    case vbOKCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case vbAbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case vbYesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case vbYesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case vbRetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    default:
        return QMessageBox::Ok;
    }
}

QMessageBox::Icon iconOf(int style) {
    // The icon sits in the next three bits: 36 & 0x70 = 32, the question mark.
    switch (style & 0x70) {
    case vbCritical:
        return QMessageBox::Critical;
    case vbQuestion:
        return QMessageBox::Question;
    case vbExclamation:
        return QMessageBox::Warning;
    case vbInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int resultOf(int button) {
    switch (button) {
    case QMessageBox::Ok:
        return vbOK;
    case QMessageBox::Cancel:
        return vbCancel;
    case QMessageBox::Abort:
        return vbAbort;
    case QMessageBox::Retry:
        return vbRetry;
    case QMessageBox::Ignore:
        return vbIgnore;
    case QMessageBox::Yes:
        return vbYes;
    case QMessageBox::No:
        return vbNo;
    // A dialog that went while it ran gives QDialog::Rejected, 0, which is no button and so counts
    // as Cancel.
    default:
        return vbCancel;
    }
}

} // namespace

void setApplicationTitle(const QString &title) {
    titleSlot() = title;
}

QString applicationTitle() {
    if (!titleSlot().isEmpty()) return titleSlot();
    return QCoreApplication::applicationName();
}

int MsgBox(const QString &prompt, int style, const QString &title) {
    const QString caption = titleOr(title);
    // A scripted value does not pass through resultOf, so it must already be a result number, such
    // as 6 for Yes.
    if (auto answer = DialogSeam::ask(DialogKind::MessageBox, caption, prompt))
        return answer->cancelled ? vbCancel : answer->value.toInt();
    ScopedDialog<QMessageBox> box(iconOf(style), caption, prompt, buttonsOf(style),
                                  QApplication::activeWindow());
    // Prompts carry paths and servers' replies; "<" in them is no markup.
    box->setTextFormat(Qt::PlainText);
    return resultOf(box.exec());
}

QString InputBox(const QString &prompt, const QString &title, const QString &defaultText) {
    const QString caption = titleOr(title);
    if (auto answer = DialogSeam::ask(DialogKind::InputBox, caption, prompt))
        return answer->cancelled ? QString() : answer->value.toString();
    bool accepted = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), caption, prompt,
                                               QLineEdit::Normal, defaultText, &accepted);
    return accepted ? text : QString();
}

} // namespace ui
