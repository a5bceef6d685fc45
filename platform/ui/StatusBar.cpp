/*
 * Builds status-bar panels from labels and keeps each panel's full text apart from what its label
 * shows. Setting a text runs showText, which may wrap or shorten it, and then fitText, which sets
 * the label's minimum width. The bar filters its labels' events: a resize fits a Fitted panel's
 * text again, and a released mouse button becomes PanelClick.
 */
#include "platform/ui/StatusBar.h"

#include "platform/ui/FittedText.h"
#include "platform/ui/KeyedItems.h"

#include <QEvent>
#include <QLabel>
#include <algorithm>

namespace ui {

QString StatusPanel::Text() const {
    return text_;
}
void StatusPanel::setText(const QString &text) {
    text_ = text;
    showText();
    fitText();
}
// A fitted panel shows what its width holds of the text and, when that is not all of it, the
// whole text in its tool tip.
void StatusPanel::showText() {
    QString shown = text_;
    if (longText_ == LongText::Fitted)
        shown = fitToWidth(text_, label_->fontMetrics(),
                           label_->contentsRect().width() - 2 * label_->margin());
    if (label_->text() != shown) label_->setText(shown);
    // A tip set by the program wins even over a shortened text; the whole text stands in only when
    // there is none.
    label_->setToolTip(shown == text_ || !toolTip_.isEmpty() ? toolTip_ : text_);
}
void StatusPanel::fitText() {
    // sizeHint measures the text the label holds now, so showText has to come first. With a
    // minimum of 80, a hint of 120 gives 120 and a hint of 50 gives 80.
    if (fitsText_)
        label_->setMinimumWidth(std::max(minWidthPx_, label_->sizeHint().width()));
    else
        label_->setMinimumWidth(std::max(minWidthPx_, 1)); // 0 would mean "as wide as the text"
}
QString StatusPanel::ToolTipText() const {
    return toolTip_;
}
void StatusPanel::setToolTipText(const QString &text) {
    toolTip_ = text;
    showText();
}

StatusBar::StatusBar(QWidget *parent)
    : QStatusBar(parent) {
    setSizeGripEnabled(true);
}

StatusBar::~StatusBar() = default;

StatusPanel &StatusBar::addPanel(const QString &key, PanelSize size, int minWidthPx,
                                 LongText longText) {
    auto *label = new QLabel(this);
    // Panels show file names and sizes as they stand, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->installEventFilter(this);
    // Stretch 1 lets a spring panel take the spare width; content panels stay at 0.
    addPermanentWidget(label, size == PanelSize::Spring ? 1 : 0);
    const int index = static_cast<int>(panels_.size()) + 1;
    // Panels live on the heap, so the references handed out stay valid when the vector grows.
    // make_unique could not reach the private constructor.
    panels_.push_back(std::unique_ptr<StatusPanel>(
        new StatusPanel(index, key, label, size == PanelSize::Content, minWidthPx, longText)));
    panels_.back()->fitText();
    return *panels_.back();
}

StatusPanel &StatusBar::Panels(int index) {
    // An index of 0 or past the end makes at() throw std::out_of_range.
    return *panels_.at(static_cast<size_t>(index - 1));
}

StatusPanel *StatusBar::Panels(const QString &key) {
    return findByKey(panels_, key, EmptyKey::NamesNothing, &StatusPanel::Key);
}

StatusPanel &StatusBar::panel(const QString &key) {
    StatusPanel *found = Panels(key);
    // The key must name a panel; Panels(key) is the call for one that may be absent.
    Q_ASSERT_X(found, "StatusBar::panel", qPrintable(key));
    return *found;
}

void StatusBar::click(int index) {
    if (PanelClick) PanelClick(Panels(index));
}

bool StatusBar::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize) {
        for (auto &panel : panels_)
            if (panel->label_ == watched && panel->longText_ == LongText::Fitted) panel->showText();
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        for (auto &panel : panels_)
            if (panel->label_ == watched) {
                click(panel->index_);
                // Leaves the loop straight after the handler, which may have added panels and so
                // moved the vector's storage.
                break;
            }
    }
    return QStatusBar::eventFilter(watched, event);
}

} // namespace ui
