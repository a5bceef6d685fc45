// A toolbar of keyed buttons as the programs drive them: each button has a value (1 = down,
// 0 = up), an image key, a caption, a tool tip, an enabled and a visible state, and may carry
// a drop-down menu of keyed, tagged entries. A click on a check button flips its value, a
// click on a group button presses it and releases the others of its group, then the
// toolbar's ButtonClick handler runs; a menu entry runs ButtonMenuClick.
#pragma once

#include "platform/ui/ImageList.h"

#include <QPointer>
#include <QToolBar>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QToolButton;

namespace ui {

class ToolbarButton;

enum class ButtonStyle { Default, Check, ButtonGroup, Separator, Placeholder, DropDown };

// One entry of a button's drop-down menu.
class ButtonMenu {
public:
    QString Key;
    QString Tag;
    QString Text() const;
    void setText(const QString &text);
    bool Enabled() const;
    void setEnabled(bool enabled);
    bool Visible() const;
    void setVisible(bool visible);
    int Index = 0; // 1-based position in the menu
    ToolbarButton *Parent = nullptr;

private:
    friend class ToolbarButton;
    friend class Toolbar;
    QAction *action_ = nullptr;
};

class ToolbarButton {
public:
    const QString &Key() const { return key_; }
    int Index() const { return index_; }
    ButtonStyle Style() const { return style_; }

    int Value() const { return value_; }
    void setValue(int value); // does not run the click handler, as setting it in code never does
    bool down() const { return value_ == 1; }

    QString Image() const { return image_; }
    void setImage(const QString &key);
    QString Caption() const;
    void setCaption(const QString &caption);
    QString ToolTipText() const;
    void setToolTipText(const QString &text);
    bool Enabled() const;
    void setEnabled(bool enabled);
    bool Visible() const;
    void setVisible(bool visible);
    QString Tag;

    // Geometry inside the toolbar, in pixels.
    QRect geometry() const;

    // The drop-down menu: entries are 1-based; Add appends.
    ButtonMenu &addMenu(const QString &text, const QString &key = QString(),
                        const QString &tag = QString());
    void clearMenus();
    int menuCount() const { return static_cast<int>(menus_.size()); }
    ButtonMenu &ButtonMenus(int index); // 1-based
    ButtonMenu *ButtonMenus(const QString &key);

    QWidget *widget() const;

private:
    friend class Toolbar;
    ToolbarButton(class Toolbar &owner, int index, const QString &key, ButtonStyle style);
    void syncChecked();
    void showCaption();

    Toolbar &owner_;
    int index_;
    QString key_;
    ButtonStyle style_;
    int value_ = 0;
    QString image_;
    QString caption_;
    QAction *action_ = nullptr;
    QMenu *menu_ = nullptr;
    std::vector<std::unique_ptr<ButtonMenu>> menus_;
};

class Toolbar : public QToolBar {
    Q_OBJECT
public:
    explicit Toolbar(QWidget *parent = nullptr);
    ~Toolbar() override;

    void setImageList(const ImageList *images) { images_ = images; }
    const ImageList *imageList() const { return images_; }

    ToolbarButton &addButton(const QString &key, const QString &caption = QString(),
                             ButtonStyle style = ButtonStyle::Default,
                             const QString &image = QString());
    void addSeparatorButton(const QString &key = QString());
    // A space reserved for another control (a placeholder button): the widget sits in it.
    ToolbarButton &addPlaceholder(const QString &key, QWidget *content);

    int buttonCount() const { return static_cast<int>(buttons_.size()); }
    ToolbarButton &Buttons(int index); // 1-based
    ToolbarButton *Buttons(const QString &key);
    ToolbarButton &button(const QString &key); // a key the form defines; a missing one is a fault

    // What the user's click runs; tests and menu commands call click() for the same effect.
    std::function<void(ToolbarButton &)> ButtonClick;
    std::function<void(ButtonMenu &)> ButtonMenuClick;
    // A button's drop-down menu is about to open (the menu may still be filled here).
    std::function<void(ToolbarButton &)> ButtonDropDown;
    void click(const QString &key);
    void clickMenu(const QString &buttonKey, int menuIndex);

private:
    friend class ToolbarButton;
    ToolbarButton &appendButton(const QString &key, ButtonStyle style);
    void userClicked(ToolbarButton &button);
    void releaseGroupOf(ToolbarButton &pressed);

    const ImageList *images_ = nullptr;
    std::vector<std::unique_ptr<ToolbarButton>> buttons_;
};

} // namespace ui
