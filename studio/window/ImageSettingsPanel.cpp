#include "studio/window/ImageSettingsPanel.h"

#include "studio/window/StampControls.h"

#include <QGridLayout>

namespace studio {

ImageSettingsPanel::ImageSettingsPanel(const ui::ImageList *images, QWidget *parent)
    : QWidget(parent)
    , ImageToolbar(new ui::Toolbar(this))
    , ImageTimePosition(stampPositionList(this))
    , ImageDatePosition(stampPositionList(this))
    , ImageTextPosition(stampPositionList(this))
    , ImageText(new QLineEdit(this))
    , ImageTimeColor(colorSwatch(this))
    , ImageDateColor(colorSwatch(this))
    , ImageTextColor(colorSwatch(this)) {
    ImageToolbar->setImageList(images);
    addStampButtons(*ImageToolbar);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->addWidget(ImageToolbar, 0, 0, 1, 6);
    grid->addWidget(new QLabel(QStringLiteral("Time:"), this), 1, 0);
    grid->addWidget(ImageTimeColor, 1, 1);
    grid->addWidget(ImageTimePosition, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Date:"), this), 1, 3);
    grid->addWidget(ImageDateColor, 1, 4);
    grid->addWidget(ImageDatePosition, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("Text:"), this), 2, 0);
    grid->addWidget(ImageTextColor, 2, 1);
    grid->addWidget(ImageTextPosition, 2, 2);
    grid->addWidget(ImageText, 2, 3, 1, 3);
}

} // namespace studio
