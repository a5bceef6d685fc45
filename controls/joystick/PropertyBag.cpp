/*
 * Keeps entries in a plain list searched from the front, which preserves writing order.
 */
#include "controls/joystick/PropertyBag.h"

PropertyBag::PropertyBag(QList<Entry> entries) {
    // Going through write merges duplicates: "Enabled" then "enabled" leaves one entry, spelled as
    // the first, valued as the last.
    for (auto &[key, value] : entries)
        write(key, value);
}

std::optional<QString> PropertyBag::value(const QString &key) const {
    for (const auto &[stored, value] : entries_)
        if (stored.compare(key, Qt::CaseInsensitive) == 0) return value;
    return std::nullopt;
}

void PropertyBag::write(const QString &key, const QString &value) {
    for (auto &[stored, old] : entries_)
        if (stored.compare(key, Qt::CaseInsensitive) == 0) {
            old = value;
            return;
        }
    entries_.append({key, value});
}
