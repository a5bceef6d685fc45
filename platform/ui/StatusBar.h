// A status bar of panels reached by key or by 1-based index; a click on a panel runs
// PanelClick with it.
#pragma once

#include <QStatusBar>
#include <functional>
#include <memory>
#include <vector>

class QLabel;

namespace ui {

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
    StatusPanel(int index, const QString &key, QLabel *label, bool fitsText, int minWidthPx)
        : index_(index)
        , key_(key)
        , label_(label)
        , fitsText_(fitsText)
        , minWidthPx_(minWidthPx) {}
    void fitText();
    int index_;
    QString key_;
    QLabel *label_;
    bool fitsText_;
    int minWidthPx_;
};

// A content panel is never narrower than its text; the spring panel takes the room left.
enum class PanelSize { Content, Spring };

class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(QWidget *parent = nullptr);
    ~StatusBar() override;

    StatusPanel &addPanel(const QString &key = QString(), PanelSize size = PanelSize::Content,
                          int minWidthPx = 0);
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
