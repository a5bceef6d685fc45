// A label whose caption and text colour the programs set; the colour is a 32-bit RGB value
// with red in the low byte.
#pragma once

#include <QLabel>
#include <cstdint>
#include <functional>

namespace ui {

class Label : public QLabel {
    Q_OBJECT
public:
    // Captions show as they stand: a file name or a server's reply holding "<" is no markup.
    explicit Label(const QString &caption = QString(), QWidget *parent = nullptr)
        : QLabel(caption, parent) {
        setTextFormat(Qt::PlainText);
    }

    QString Caption() const { return text(); }
    void setCaption(const QString &caption);
    // From now on a caption that the label's visible part cannot hold whole is there whole in
    // the label's tool tip (which the label then owns), as a status line's long message is.
    void showCutCaptionInToolTip();
    std::uint32_t ForeColor() const { return foreColor_; }
    void setForeColor(std::uint32_t color);

    std::function<void()> DblClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool showsWholeCaption() const;
    void updateCutCaptionToolTip();

    std::uint32_t foreColor_ = 0;
    bool cutCaptionInToolTip_ = false;
};

} // namespace ui
