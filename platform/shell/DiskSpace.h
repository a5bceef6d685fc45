// Free space of the file system that holds a path, as an ordinary user may fill it.
#pragma once

#include <QString>
#include <optional>

namespace shell {

// The path need not exist yet: its nearest existing folder is measured. Windows-style paths
// ("C:\") are mapped first (Folders.h). Nothing when the file system cannot be asked.
std::optional<qint64> freeBytes(const QString &path);

} // namespace shell
