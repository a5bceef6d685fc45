/*
 * Builds toolbar buttons over QActions and reports their use through ButtonClick, ButtonMenuClick
 * and ButtonDropDown. The toolbar owns its buttons in the order they were added and gives each its
 * action after construction; a button owns its drop-down entries, while their actions belong to a
 * QMenu made by the first addMenu. A click by the user or by click() arrives in userClicked
 * through the action's triggered signal, and the button's value is brought up to date before the
 * handler runs.
 */
#include "platform/ui/Toolbar.h"

#include "platform/ui/KeyedItems.h"

#include <QMenu>
#include <QToolButton>

namespace ui {

// A separator keeps no text of its own, so the menu draws a bare line; it still reads "-".
QString ButtonMenu::Text() const {
    return action_->isSeparator() ? QStringLiteral("-") : action_->text();
}
void ButtonMenu::setText(const QString &text) {
    action_->setText(text);
}
bool ButtonMenu::Enabled() const {
    return action_->isEnabled();
}
void ButtonMenu::setEnabled(bool enabled) {
    action_->setEnabled(enabled);
}
bool ButtonMenu::Visible() const {
    return action_->isVisible();
}
void ButtonMenu::setVisible(bool visible) {
    action_->setVisible(visible);
}

ToolbarButton::ToolbarButton(Toolbar &owner, int index, const QString &key, ButtonStyle style)
    : owner_(owner)
    , index_(index)
    , key_(key)
    , style_(style) {}

void ToolbarButton::syncChecked() {
    // setChecked emits toggled but not triggered, so a value set by the program does not run
    // ButtonClick. Only 1 shows as pressed; another value, such as 2, is kept but shown as
    // released.
    if (action_ && action_->isCheckable()) action_->setChecked(value_ == 1);
}

void ToolbarButton::setValue(int value) {
    value_ = value;
    syncChecked();
    // Setting 0 leaves the neighbours alone, so a group can have no button pressed.
    if (style_ == ButtonStyle::ButtonGroup && value == 1) owner_.releaseGroupOf(*this);
}

void ToolbarButton::setImage(const QString &key) {
    image_ = key;
    if (!action_) return;
    action_->setIcon(owner_.imageList() ? owner_.imageList()->image(key) : QIcon());
    // Comes after setIcon because the choice of text depends on the icon: a button without a
    // caption drops its tip text once it gains a picture.
    showCaption();
}

// A button with neither picture nor caption would be a blank square: it shows its tip.
void ToolbarButton::showCaption() {
    action_->setText(caption_.isEmpty() && action_->icon().isNull() ? action_->toolTip()
                                                                    : caption_);
}

QString ToolbarButton::Caption() const {
    return caption_;
}

void ToolbarButton::setCaption(const QString &caption) {
    if (!action_) return;
    caption_ = caption;
    showCaption();
}

QString ToolbarButton::ToolTipText() const {
    return action_ ? action_->toolTip() : QString();
}

void ToolbarButton::setToolTipText(const QString &text) {
    if (!action_) return;
    action_->setToolTip(text);
    // Such a button shows its tip as its text, so the two have to change together.
    if (action_->icon().isNull() && caption_.isEmpty()) action_->setText(text);
}

bool ToolbarButton::Enabled() const {
    return action_ && action_->isEnabled();
}
void ToolbarButton::setEnabled(bool enabled) {
    if (action_) action_->setEnabled(enabled);
}
bool ToolbarButton::Visible() const {
    return action_ && action_->isVisible();
}
void ToolbarButton::setVisible(bool visible) {
    if (action_) action_->setVisible(visible);
}

QRect ToolbarButton::geometry() const {
    QWidget *shown = widget();
    // In the toolbar's coordinates, since the widget is its child; empty when the button has no
    // widget.
    return shown ? shown->geometry() : QRect();
}

QWidget *ToolbarButton::widget() const {
    return action_ ? owner_.widgetForAction(action_) : nullptr;
}

ButtonMenu &ToolbarButton::addMenu(const QString &text, const QString &key, const QString &tag) {
    // The menu is made with the first entry, so a button without entries keeps its plain look. The
    // action must exist by now.
    if (!menu_) {
        menu_ = new QMenu(&owner_);
        action_->setMenu(menu_);
        // aboutToShow comes before the menu appears, so a ButtonDropDown handler can still change
        // the entries.
        QObject::connect(menu_, &QMenu::aboutToShow, &owner_, [this] {
            if (owner_.ButtonDropDown) owner_.ButtonDropDown(*this);
        });
        // MenuButtonPopup splits the button: its face still triggers the action and its arrow
        // opens the menu. The cast fails for a placeholder holding some other kind of widget,
        // which is then left as it is.
        if (auto *shown = qobject_cast<QToolButton *>(widget()))
            shown->setPopupMode(QToolButton::MenuButtonPopup);
    }
    auto entry = std::make_unique<ButtonMenu>();
    entry->Key = key;
    entry->Tag = tag;
    entry->Index = static_cast<int>(menus_.size()) + 1;
    entry->Parent = this;
    entry->action_ = text == QLatin1String("-") ? menu_->addSeparator() : menu_->addAction(text);
    // The entry lives on the heap, so this pointer outlasts the move into menus_ and the vector's
    // growth.
    ButtonMenu *raw = entry.get();
    QObject::connect(entry->action_, &QAction::triggered, &owner_, [this, raw] {
        if (owner_.ButtonMenuClick) owner_.ButtonMenuClick(*raw);
    });
    menus_.push_back(std::move(entry));
    return *raw;
}

void ToolbarButton::clearMenus() {
    // QMenu::clear deletes the entries' actions, and with them the connections that hold pointers
    // to the entries, before the entries themselves go. The empty menu stays for later addMenu
    // calls, whose Index starts at 1 again.
    if (menu_) menu_->clear();
    menus_.clear();
}

ButtonMenu &ToolbarButton::ButtonMenus(int index) {
    return *menus_.at(static_cast<size_t>(index - 1));
}

ButtonMenu *ToolbarButton::ButtonMenus(const QString &key) {
    // Unlike the toolbar's own lookup, an empty key here finds the first entry added without one.
    return findByKey(menus_, key, EmptyKey::MatchesEmpty, &ButtonMenu::Key);
}

Toolbar::Toolbar(QWidget *parent)
    : QToolBar(parent) {
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

Toolbar::~Toolbar() = default;

ToolbarButton &Toolbar::addButton(const QString &key, const QString &caption, ButtonStyle style,
                                  const QString &image) {
    ToolbarButton &added = appendButton(key, style);
    added.action_ = addAction(caption);
    added.caption_ = caption;
    added.action_->setCheckable(style == ButtonStyle::Check || style == ButtonStyle::ButtonGroup);
    // The captured reference holds as buttons_ grows, because the vector stores pointers to the
    // buttons.
    connect(added.action_, &QAction::triggered, this, [this, &added] { userClicked(added); });
    // Has to follow the setting of action_, without which setImage would only note the key.
    if (!image.isEmpty()) added.setImage(image);
    return added;
}

void Toolbar::addSeparatorButton(const QString &key) {
    // Separators take an index too: after one button and a separator, the next button is number 3.
    appendButton(key, ButtonStyle::Separator).action_ = addSeparator();
}

ToolbarButton &Toolbar::addPlaceholder(const QString &key, QWidget *content) {
    ToolbarButton &added = appendButton(key, ButtonStyle::Placeholder);
    // QToolBar takes ownership of the content widget here.
    added.action_ = addWidget(content);
    return added;
}

ToolbarButton &Toolbar::appendButton(const QString &key, ButtonStyle style) {
    const int index = static_cast<int>(buttons_.size()) + 1;
    buttons_.push_back(std::unique_ptr<ToolbarButton>(new ToolbarButton(*this, index, key, style)));
    return *buttons_.back();
}

ToolbarButton &Toolbar::Buttons(int index) {
    return *buttons_.at(static_cast<size_t>(index - 1));
}

ToolbarButton *Toolbar::Buttons(const QString &key) {
    return findByKey(buttons_, key, EmptyKey::NamesNothing, &ToolbarButton::Key);
}

ToolbarButton &Toolbar::button(const QString &key) {
    ToolbarButton *found = Buttons(key);
    // For keys known to exist; Buttons(key) gives a null pointer for one that does not.
    Q_ASSERT_X(found, "Toolbar::button", qPrintable(key));
    return *found;
}

void Toolbar::click(const QString &key) {
    // trigger() takes the path of a real click, flipping a checkable button's mark and ending in
    // userClicked. An unknown key or a disabled button does nothing.
    if (ToolbarButton *found = Buttons(key); found && found->Enabled()) found->action_->trigger();
}

void Toolbar::clickMenu(const QString &buttonKey, int menuIndex) {
    // An unknown button is ignored, but a menu index outside 1 to the number of entries throws.
    if (ToolbarButton *found = Buttons(buttonKey)) found->ButtonMenus(menuIndex).action_->trigger();
}

void Toolbar::userClicked(ToolbarButton &button) {
    // Qt has flipped the mark before this runs. A check button copies the new mark; a group button
    // sets itself to 1, which restores a mark just taken away and releases its neighbours.
    if (button.style_ == ButtonStyle::Check)
        button.value_ = button.action_->isChecked() ? 1 : 0;
    else if (button.style_ == ButtonStyle::ButtonGroup)
        button.setValue(1); // a group button stays down when clicked again
    if (ButtonClick) ButtonClick(button);
}

// A group is the run of group-style buttons around the pressed one.
void Toolbar::releaseGroupOf(ToolbarButton &pressed) {
    const auto at = static_cast<size_t>(pressed.index_ - 1);
    // The test steps i down before the body uses it, so the walk starts left of the pressed button
    // and ends at 0 without wrapping. In a row of group, group, separator, group, group, pressing
    // the fourth makes at 3; the separator at 2 stops this walk at once, and the loop below
    // releases only the fifth.
    for (size_t i = at; i-- > 0 && buttons_[i]->style_ == ButtonStyle::ButtonGroup;) {
        buttons_[i]->value_ = 0;
        buttons_[i]->syncChecked();
    }
    for (size_t i = at + 1; i < buttons_.size() && buttons_[i]->style_ == ButtonStyle::ButtonGroup;
         ++i) {
        buttons_[i]->value_ = 0;
        buttons_[i]->syncChecked();
    }
}

} // namespace ui
