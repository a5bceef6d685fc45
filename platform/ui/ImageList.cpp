/*
 * Finds a picture under its lower-cased key, the form add stores it in.
 */
#include "platform/ui/ImageList.h"

namespace ui {

QIcon ImageList::image(const QString &key) const {
    const auto found = images_.find(key.toLower());
    return found == images_.end() ? QIcon() : found->second;
}

} // namespace ui
