// A sample of one stamp on the Image page: "Sample" in the stamp's colour on the stamps' common
// background colour. The two colours are what the dialog stores and what the preview draws
// with; both are 32-bit RGB with red in the low byte.
#pragma once

#include "platform/ui/Label.h"

namespace settingsdialog {

class StampSample : public ui::Label {
    Q_OBJECT
public:
    explicit StampSample(QWidget *parent = nullptr);

    std::uint32_t BackColor() const { return backColor_; }
    void setBackColor(std::uint32_t color);
    void setForeColor(std::uint32_t color);

private:
    void repaintColours();

    std::uint32_t backColor_ = 0;
};

} // namespace settingsdialog
