/*
 * Lays out keyed child widgets in rows. addBand wraps each child in a frame and records it; both
 * it and Band::setVisible call arrange, which discards the row layouts, builds them again from
 * bands_ and then runs Change. Bands are held by unique_ptr, so a Band reference stays valid while
 * bands_ grows.
 */
#include "platform/ui/CoolBar.h"

#include "platform/ui/KeyedItems.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ui {

Band::Band(CoolBar &owner, int index, const QString &key, QWidget *child, bool newRow,
           int minHeightPx)
    : owner_(owner)
    , index_(index)
    , key_(key)
    , child_(child)
    , newRow_(newRow)
    , minHeightPx_(minHeightPx) {}

void Band::setVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    owner_.arrange();
}

CoolBar::CoolBar(QWidget *parent)
    : QWidget(parent)
    , rows_(new QVBoxLayout(this)) {
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(2);
}

CoolBar::~CoolBar() = default;

Band &CoolBar::addBand(const QString &key, QWidget *child, BandRow row, int minHeightPx) {
    const int index = static_cast<int>(bands_.size()) + 1;
    // The constructor is private to Band and its friend CoolBar, which std::make_unique is not.
    // The first band starts a row whatever the caller asked for.
    auto band = std::unique_ptr<Band>(
        new Band(*this, index, key, child, row == BandRow::NewRow || bands_.empty(), minHeightPx));
    band->frame_ = new QFrame(this);
    band->frame_->setFrameShape(QFrame::StyledPanel);
    band->frame_->setObjectName(QStringLiteral("band_") + key);
    auto *inside = new QHBoxLayout(band->frame_);
    inside->setContentsMargins(2, 2, 2, 2);
    child->setParent(band->frame_);
    inside->addWidget(child);
    if (minHeightPx > 0) band->frame_->setMinimumHeight(minHeightPx);
    Band &added = *band;
    bands_.push_back(std::move(band));
    arrange();
    return added;
}

Band &CoolBar::Bands(int index) {
    // Index 1 is bands_[0]; index 0 wraps to a huge size_t, so at() throws std::out_of_range.
    return *bands_.at(static_cast<size_t>(index - 1));
}

Band *CoolBar::Bands(const QString &key) {
    return findByKey(bands_, key, EmptyKey::MatchesEmpty, &Band::Key);
}

Band &CoolBar::band(const QString &key) {
    Band *found = Bands(key);
    Q_ASSERT_X(found, "CoolBar::band", qPrintable(key));
    return *found;
}

// Rebuilds the rows from the visible bands: a band that starts a row opens one; the bands
// after it share it until the next one that starts a row.
void CoolBar::arrange() {
    // takeAt hands over ownership, so the items are deleted here; deleting an item leaves its
    // widget alive, and the frames go on into the new rows.
    while (QLayoutItem *item = rows_->takeAt(0)) {
        if (QLayout *row = item->layout()) {
            while (QLayoutItem *inner = row->takeAt(0))
                delete inner;
        }
        delete item;
    }
    QHBoxLayout *row = nullptr;
    for (auto &band : bands_) {
        band->frame_->setVisible(band->visible_);
        if (!band->visible_) continue;
        // If A starts a row and B shares it, hiding A leaves row null, so B opens the row itself.
        if (!row || band->newRow_) {
            row = new QHBoxLayout;
            row->setSpacing(2);
            rows_->addLayout(row);
        }
        row->addWidget(band->frame_);
    }
    rows_->addStretch();
    if (Change) Change();
}

} // namespace ui
