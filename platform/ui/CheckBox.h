// A check box with the value 0 (clear) or 1 (ticked). Its Click handler runs when the user
// ticks it and when code changes Value.
#pragma once

#include <QCheckBox>
#include <functional>

namespace ui {

class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(const QString &caption = QString(), QWidget *parent = nullptr);

    int Value() const { return isChecked() ? 1 : 0; }
    void setValue(int value) { setChecked(value != 0); }

    std::function<void()> Click;
};

} // namespace ui
