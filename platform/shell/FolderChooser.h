// The folder chooser: asks the user for an existing folder. The dialog seam answers it when
// an answer is scripted.
#pragma once

#include <QString>

class QWidget;

namespace shell {

// The chosen folder as the system gives it (no trailing "/" except for the root), or ""
// when the user cancels.
QString chooseFolder(QWidget *owner, const QString &title);

} // namespace shell
