// What the image panel and the multiple-image panel share: the six stamp buttons, the six
// stamp positions and the colour swatches.
#pragma once

#include "platform/ui/ComboBox.h"
#include "platform/ui/Toolbar.h"

#include <QLabel>
#include <cstdint>

namespace studio {

// "time" ("Insert Time"), "timecolor", "date" ("Insert Date"), "datecolor", "text"
// ("Insert Text"), "textcolor".
void addStampButtons(ui::Toolbar &toolbar);
// StampOn while the toolbar's "time", "date" or "text" button is down, else StampOff.
std::int16_t stampFlag(ui::Toolbar &toolbar, const char *key);

// A drop-down list of the six stamp positions, "Top Left" to "Bottom Center".
ui::ComboBox *stampPositionList(QWidget *parent);

// A small square showing a stamp colour.
QLabel *colorSwatch(QWidget *parent);
void paintSwatch(QLabel *swatch, std::uint32_t color);

} // namespace studio
