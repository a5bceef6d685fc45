// An up-down: a whole-number value within a range. Its Change handler runs whenever the
// value changes, by the user's arrows or by code setting Value.
#pragma once

#include <QSpinBox>
#include <functional>

namespace ui {

class UpDown : public QSpinBox {
    Q_OBJECT
public:
    explicit UpDown(QWidget *parent = nullptr);

    int Value() const { return value(); }
    void setValue(int value) { QSpinBox::setValue(value); }
    void setRange(int min, int max) { QSpinBox::setRange(min, max); }
    int Min() const { return minimum(); }
    int Max() const { return maximum(); }

    std::function<void()> Change;
};

} // namespace ui
