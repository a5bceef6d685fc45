/*
 * Finds each "<%" in the text, asks tagAt what stands there and copies the bytes between tags in
 * whole runs. heldBack_ is all that passes from one call to the next, so pieces must come in
 * order, with finish() after the last.
 */
#include "webcam/webserver/TemplateExpander.h"

namespace webserver {

namespace {

const QByteArray TagOpening = QByteArrayLiteral("<%");

} // namespace

TemplateExpander::TemplateExpander(std::vector<std::pair<QByteArray, QByteArray>> tags)
    : tags_(std::move(tags)) {}

qsizetype TemplateExpander::tagAt(const QByteArray &text, qsizetype at,
                                  const QByteArray **replacement) const {
    const qsizetype remaining = text.size() - at;
    bool mayBecomeTag = false;
    // The first tag in the list that matches wins, even where a longer one could still follow.
    for (const auto &[tag, value] : tags_) {
        if (remaining >= tag.size()) {
            if (text.sliced(at, tag.size()) == tag) {
                *replacement = &value;
                return tag.size();
            }
        } else if (tag.startsWith(text.sliced(at))) {
            mayBecomeTag = true;
        }
    }
    return mayBecomeTag ? -1 : 0;
}

QByteArray TemplateExpander::expand(const QByteArray &piece) {
    const QByteArray text = heldBack_.isEmpty() ? piece : heldBack_ + piece;
    heldBack_.clear();
    QByteArray expanded;
    expanded.reserve(text.size());
    qsizetype copiedTo = 0;
    qsizetype at = text.indexOf(TagOpening);
    // A lone "<" at the very end may be the start of a tag too.
    const qsizetype lastByte = text.size() - 1;
    while (at >= 0) {
        const QByteArray *replacement = nullptr;
        const qsizetype length = tagAt(text, at, &replacement);
        // at stays on the unfinished tag, so the tail is held back from there: with the tag
        // "<%ip%>", "a<%i" gives "a" and keeps "<%i".
        if (length < 0) break;
        if (length == 0) {
            // One byte on, not past a tag's length: in "<%<%ip%>" the real tag starts at 2.
            at = text.indexOf(TagOpening, at + 1);
            continue;
        }
        expanded.append(text.constData() + copiedTo, at - copiedTo);
        expanded.append(*replacement);
        copiedTo = at + length;
        at = text.indexOf(TagOpening, copiedTo);
    }
    qsizetype keepFrom = text.size();
    if (at >= 0)
        keepFrom = at;
    else if (lastByte >= copiedTo && text.at(lastByte) == '<')
        keepFrom = lastByte;
    expanded.append(text.constData() + copiedTo, keepFrom - copiedTo);
    heldBack_ = text.sliced(keepFrom);
    return expanded;
}

// An unfinished tag comes out as it stands.
QByteArray TemplateExpander::finish() {
    return std::exchange(heldBack_, {});
}

} // namespace webserver
