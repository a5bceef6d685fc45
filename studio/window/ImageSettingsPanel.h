// The image panel of the main window (the cool-bar band "image"): what a single still is
// stamped with, where and in which colours.
#pragma once

#include "platform/ui/ComboBox.h"
#include "platform/ui/Toolbar.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace studio {

class ImageSettingsPanel : public QWidget {
    Q_OBJECT
public:
    explicit ImageSettingsPanel(const ui::ImageList *images, QWidget *parent = nullptr);

    ui::Toolbar *ImageToolbar;
    ui::ComboBox *ImageTimePosition;
    ui::ComboBox *ImageDatePosition;
    ui::ComboBox *ImageTextPosition;
    QLineEdit *ImageText;
    QLabel *ImageTimeColor;
    QLabel *ImageDateColor;
    QLabel *ImageTextColor;
};

} // namespace studio
