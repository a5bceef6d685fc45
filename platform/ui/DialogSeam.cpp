/*
 * Keeps the scripted answers and the noted boxes in two process-wide lists. ask notes the box even
 * when no answer waits, then hands out answers oldest first; nullopt tells the caller to show the
 * real dialog.
 */
#include "platform/ui/DialogSeam.h"

namespace ui {

std::vector<DialogAnswer> &DialogSeam::queue() {
    static std::vector<DialogAnswer> answers;
    return answers;
}

std::vector<ShownDialog> &DialogSeam::shownList() {
    static std::vector<ShownDialog> shown;
    return shown;
}

void DialogSeam::clear() {
    queue().clear();
    shownList().clear();
}

std::optional<DialogAnswer> DialogSeam::ask(DialogKind kind, const QString &title,
                                            const QString &text) {
    // Only the latest boxes are of interest; a long-running program must not keep them all.
    constexpr size_t KeptBoxes = 100;
    // Trimming comes before the push: at 100 entries the oldest goes, leaving 99, and the new box
    // makes 100 again.
    if (shownList().size() >= KeptBoxes) shownList().erase(shownList().begin());
    shownList().push_back({kind, title, text});
    if (queue().empty()) return std::nullopt;
    DialogAnswer answer = queue().front();
    queue().erase(queue().begin());
    return answer;
}

std::optional<ShownDialog> DialogSeam::lastShown() {
    if (shownList().empty()) return std::nullopt;
    return shownList().back();
}

} // namespace ui
