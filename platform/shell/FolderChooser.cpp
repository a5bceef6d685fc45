#include "platform/shell/FolderChooser.h"

#include "platform/ui/DialogSeam.h"

#include <QFileDialog>

namespace shell {

QString chooseFolder(QWidget *owner, const QString &title) {
    if (auto answer = ui::DialogSeam::ask(ui::DialogKind::Folder, title, QString()))
        return answer->cancelled ? QString() : answer->value.toString();
    return QFileDialog::getExistingDirectory(owner, title, QString(), QFileDialog::ShowDirsOnly);
}

} // namespace shell
