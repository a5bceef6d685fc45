// A status bar of panels reached by key or by 1-based index; a click on a panel runs
// PanelClick with it.
#pragma once

#include <QStatusBar>
#include <functional>
#include <memory>
#include <vector>

class QLabel;

namespace ui {

// A content panel is never narrower than its text; the spring panel takes the room left.
enum class PanelSize { Content, Spring };
// What a panel shows of a text longer than its room: its start, or all of it on as many lines
// as it takes, a path shortened in the middle (the whole text then in the tool tip).
enum class LongText { Clipped, Fitted };

class StatusPanel {
public:
    const QString &Key() const { return key_; }
    int Index() const { return index_; }
    QString Text() const;
    void setText(const QString &text);
    QString ToolTipText() const;
    void setToolTipText(const QString &text);
    QLabel *label() const { return label_; }

private:
    friend class StatusBar;
    StatusPanel(int index, const QString &key, QLabel *label, bool fitsText, int minWidthPx,
                LongText longText)
        : index_(index)
        , key_(key)
        , label_(label)
        , fitsText_(fitsText)
        , minWidthPx_(minWidthPx)
        , longText_(longText) {}
    void fitText();
    void showText();
    int index_;
    QString key_;
    QLabel *label_;
    bool fitsText_;
    int minWidthPx_;
    LongText longText_;
    QString text_;
    QString toolTip_;
};

class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(QWidget *parent = nullptr);
    ~StatusBar() override;

    StatusPanel &addPanel(const QString &key = QString(), PanelSize size = PanelSize::Content,
                          int minWidthPx = 0, LongText longText = LongText::Clipped);
    int panelCount() const { return static_cast<int>(panels_.size()); }
    StatusPanel &Panels(int index); // 1-based
    StatusPanel *Panels(const QString &key);
    StatusPanel &panel(const QString &key); // a key the form defines

    std::function<void(StatusPanel &)> PanelClick;
    void click(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::vector<std::unique_ptr<StatusPanel>> panels_;
};

} // namespace ui
