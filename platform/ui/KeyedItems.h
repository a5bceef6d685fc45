// Keyed lookup shared by the controls whose items carry a key (status-bar panels, toolbar
// buttons and their drop-down menus, cool-bar bands). Keys match without regard to case; the
// controls differ only in whether an empty key may name an item, so each says which.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace ui {

enum class EmptyKey { NamesNothing, MatchesEmpty };

// keyOf is the item's key: its accessor or its member.
template <class Item, class KeyOf>
Item *findByKey(const std::vector<std::unique_ptr<Item>> &items, const QString &key,
                EmptyKey emptyKey, KeyOf keyOf) {
    if (key.isEmpty() && emptyKey == EmptyKey::NamesNothing) return nullptr;
    for (const auto &item : items)
        if (std::invoke(keyOf, *item).compare(key, Qt::CaseInsensitive) == 0) return item.get();
    return nullptr;
}

} // namespace ui
