// A cool bar: keyed bands stacked in rows, each holding one child control. A band starts a
// new row or sits beside the one before it; hiding a band closes its gap. Change runs
// whenever the arrangement of the bands changes.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QVBoxLayout;
class QFrame;

namespace ui {

class CoolBar;

class Band {
public:
    const QString &Key() const { return key_; }
    int Index() const { return index_; }
    QWidget *Child() const { return child_; }
    bool Visible() const { return visible_; }
    void setVisible(bool visible);
    bool NewRow() const { return newRow_; }
    int MinHeight() const { return minHeightPx_; }

private:
    friend class CoolBar;
    Band(CoolBar &owner, int index, const QString &key, QWidget *child, bool newRow,
         int minHeightPx);

    CoolBar &owner_;
    int index_;
    QString key_;
    QWidget *child_;
    bool newRow_;
    int minHeightPx_;
    bool visible_ = true;
    QFrame *frame_ = nullptr;
};

enum class BandRow { SameRow, NewRow };

class CoolBar : public QWidget {
    Q_OBJECT
public:
    explicit CoolBar(QWidget *parent = nullptr);
    ~CoolBar() override;

    Band &addBand(const QString &key, QWidget *child, BandRow row, int minHeightPx = 0);
    int bandCount() const { return static_cast<int>(bands_.size()); }
    Band &Bands(int index); // 1-based
    Band *Bands(const QString &key);
    Band &band(const QString &key); // a key the form defines

    std::function<void()> Change;

private:
    friend class Band;
    void arrange();

    QVBoxLayout *rows_;
    std::vector<std::unique_ptr<Band>> bands_;
};

} // namespace ui
