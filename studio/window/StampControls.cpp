#include "studio/window/StampControls.h"

#include "platform/ui/Colors.h"
#include "studio/stills/TextStamp.h"

namespace studio {

void addStampButtons(ui::Toolbar &toolbar) {
    toolbar.addButton(QStringLiteral("time"), QString(), ui::ButtonStyle::Check)
        .setToolTipText(QStringLiteral("Insert Time"));
    toolbar.addButton(QStringLiteral("timecolor")).setToolTipText(QStringLiteral("Time Color"));
    toolbar.addButton(QStringLiteral("date"), QString(), ui::ButtonStyle::Check)
        .setToolTipText(QStringLiteral("Insert Date"));
    toolbar.addButton(QStringLiteral("datecolor")).setToolTipText(QStringLiteral("Date Color"));
    toolbar.addButton(QStringLiteral("text"), QString(), ui::ButtonStyle::Check)
        .setToolTipText(QStringLiteral("Insert Text"));
    toolbar.addButton(QStringLiteral("textcolor")).setToolTipText(QStringLiteral("Text Color"));
}

std::int16_t stampFlag(ui::Toolbar &toolbar, const char *key) {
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
    swatch->setAutoFillBackground(true);
    paintSwatch(swatch, 0);
    return swatch;
}

void paintSwatch(QLabel *swatch, std::uint32_t color) {
    QPalette painted = swatch->palette();
    painted.setColor(QPalette::Window, ui::toQColor(color));
    swatch->setPalette(painted);
}

} // namespace studio
