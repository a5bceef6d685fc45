/*
 * Toolbar buttons are created under text keys, and stampFlag later looks a button up by the same
 * key to learn whether its stamp is on. The position list and the swatches are created as children
 * of the given parent, which therefore deletes them. A swatch shows its colour through its
 * palette, so paintSwatch can recolour it at any time.
 */
#include "studio/window/StampControls.h"

#include "platform/ui/Colors.h"
#include "studio/stills/TextStamp.h"

#include <tuple>

namespace studio {

void addStampButtons(ui::Toolbar &toolbar) {
    // The three colour buttons share one picture.
    const std::tuple<const char *, const char *, ui::ButtonStyle, const char *> buttons[] = {
        {"time", "Insert Time", ui::ButtonStyle::Check, "time"},
        {"timecolor", "Time Color", ui::ButtonStyle::Default, "color"},
        {"date", "Insert Date", ui::ButtonStyle::Check, "date"},
        {"datecolor", "Date Color", ui::ButtonStyle::Default, "color"},
        {"text", "Insert Text", ui::ButtonStyle::Check, "text"},
        {"textcolor", "Text Color", ui::ButtonStyle::Default, "color"}};
    for (const auto &[key, tip, style, image] : buttons)
        toolbar.addButton(QString::fromLatin1(key), QString(), style, QString::fromLatin1(image))
            .setToolTipText(QString::fromLatin1(tip));
}

std::int16_t stampFlag(ui::Toolbar &toolbar, const char *key) {
    // The key must be one added by addStampButtons; the Check style buttons are the ones that
    // stand for a stamp being on.
    return toolbar.button(QString::fromLatin1(key)).down() ? StampOn : StampOff;
}

ui::ComboBox *stampPositionList(QWidget *parent) {
    auto *list = new ui::ComboBox(parent);
    for (const char *position :
         {"Top Left", "Top Right", "Top Center", "Bottom Left", "Bottom Right", "Bottom Center"})
        list->AddItem(QString::fromLatin1(position));
    return list;
}

QLabel *colorSwatch(QWidget *parent) {
    auto *swatch = new QLabel(parent);
    swatch->setFixedSize(16, 16);
    swatch->setFrameShape(QFrame::Box);
    // Without this Qt would not fill the label from its palette, and paintSwatch would have no
    // visible effect.
    swatch->setAutoFillBackground(true);
    paintSwatch(swatch, 0);
    return swatch;
}

void paintSwatch(QLabel *swatch, std::uint32_t color) {
    QPalette painted = swatch->palette();
    // Setting the role without a colour group covers all groups, so a disabled swatch keeps its
    // colour too.
    painted.setColor(QPalette::Window, ui::toQColor(color));
    swatch->setPalette(painted);
}

} // namespace studio
