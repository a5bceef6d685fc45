// The multiple-image panel of the main window (the cool-bar band "multiple"): output kind,
// frame rate for the viewer, stamp, shot interval and the trigger that takes each shot.
#pragma once

#include "platform/ui/ComboBox.h"
#include "platform/ui/Label.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/UpDown.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace studio {

class MultipleImageSettingsPanel : public QWidget {
    Q_OBJECT
public:
    explicit MultipleImageSettingsPanel(const ui::ImageList *images, QWidget *parent = nullptr);

    ui::Toolbar *MultipleImageToolbar;
    ui::Toolbar *MultipleImageToolbar2;
    ui::Toolbar *TriggerType;
    QPushButton *Shooter;
    ui::ComboBox *MultipleImageMode;
    ui::ComboBox *MultipleImageFrameRate;
    ui::ComboBox *MultipleImageTimePosition;
    ui::ComboBox *MultipleImageDatePosition;
    ui::ComboBox *MultipleImageTextPosition;
    QLineEdit *MultipleImageText;
    QLabel *MultipleImageTimeColor;
    QLabel *MultipleImageDateColor;
    QLabel *MultipleImageTextColor;
    ui::UpDown *MultipleImageHoursControl;
    ui::UpDown *MultipleImageMinutesControl;
    ui::UpDown *MultipleImageSecondsControl;
    ui::Label *MultipleImageHoursDisplay;
    ui::Label *MultipleImageMinutesDisplay;
    ui::Label *MultipleImageSecondsDisplay;
    ui::Label *MotionLabel;

    // Handlers: the output kind, the interval parts and the trigger choice keep the panel's
    // controls in step; nothing here starts or arms a series.
    void MultipleImageMode_Click();
    void IntervalPart_Change(ui::UpDown *part, ui::Label *display);
    void TriggerType_ButtonClick(ui::ToolbarButton &button);
};

} // namespace studio
