// Replaces the tags of a served page ("<%ip%>" and the like) as the page's bytes go by, piece
// after piece, also where a tag is split between two pieces, so a page of any size is filled
// in without being held whole.
#pragma once

#include <QByteArray>
#include <utility>
#include <vector>

namespace webserver {

class TemplateExpander {
public:
    // Each tag with the bytes that replace it. No replacement may itself start a tag.
    explicit TemplateExpander(std::vector<std::pair<QByteArray, QByteArray>> tags);

    // The piece with its tags replaced, less a tail that may be the start of a tag: that tail
    // comes out with the next piece, or with finish().
    QByteArray expand(const QByteArray &piece);
    QByteArray finish();

private:
    // The length of the tag at position at of text, or 0; -1 when text ends inside what may
    // still become a tag.
    qsizetype tagAt(const QByteArray &text, qsizetype at, const QByteArray **replacement) const;

    std::vector<std::pair<QByteArray, QByteArray>> tags_;
    QByteArray heldBack_;
};

} // namespace webserver
