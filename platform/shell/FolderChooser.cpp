/*
 * Asks the dialog seam first, so a scripted answer returns before any dialog is built.
 */
#include "platform/shell/FolderChooser.h"

#include "platform/ui/DialogSeam.h"
#include "platform/ui/ScopedDialog.h"

#include <QFileDialog>

namespace shell {

QString chooseFolder(QWidget *owner, const QString &title) {
    if (auto answer = ui::DialogSeam::ask(ui::DialogKind::Folder, title, QString()))
        return answer->cancelled ? QString() : answer->value.toString();
    ui::ScopedDialog<QFileDialog> dialog(owner, title);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || !dialog) return QString();
    // value(0) gives an empty string when the list is empty, where indexing would be out of range.
    return dialog->selectedFiles().value(0);
}

} // namespace shell
