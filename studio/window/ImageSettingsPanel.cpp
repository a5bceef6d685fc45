/*
 * Builds the stamp controls for a single still and leaves their behaviour to the main window,
 * which handles the toolbar's clicks, selects the first position in each list and paints the
 * swatches from the shared stamp colours.
 */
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
    // Two rows, as low as the band.
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(2, 0, 2, 0);
    grid->setVerticalSpacing(1);
    // The toolbar covers columns 0 to 2; the text caption and its field share those columns in the
    // row below.
    grid->addWidget(ImageToolbar, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Time:"), this), 0, 3);
    grid->addWidget(ImageTimeColor, 0, 4);
    grid->addWidget(ImageTimePosition, 0, 5);
    grid->addWidget(new QLabel(QStringLiteral("Date:"), this), 0, 6);
    grid->addWidget(ImageDateColor, 0, 7);
    grid->addWidget(ImageDatePosition, 0, 8);
    grid->addWidget(new QLabel(QStringLiteral("Text:"), this), 1, 0);
    grid->addWidget(ImageText, 1, 1, 1, 2);
    // Column 4 again, so this swatch stands under the time's.
    grid->addWidget(ImageTextColor, 1, 4);
    grid->addWidget(ImageTextPosition, 1, 5);
    // Column 9 holds nothing and takes the spare width, keeping the controls together at the left.
    grid->setColumnStretch(9, 1);
}

} // namespace studio
