// The movie panel of the main window (the cool-bar band "movie"): output file and audio
// buttons, frame rate, recording time limit and audio format.
#pragma once

#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Label.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/UpDown.h"

#include <QWidget>

namespace studio {

class MovieSettingsPanel : public QWidget {
    Q_OBJECT
public:
    explicit MovieSettingsPanel(const ui::ImageList *images, QWidget *parent = nullptr);

    ui::Toolbar *MovieToolbar;
    ui::UpDown *MovieFrameRateControl;
    ui::Label *MovieFrameRateDisplay;
    ui::CheckBox *MovieDisableLimit;
    ui::UpDown *MovieHoursControl;
    ui::UpDown *MovieMinutesControl;
    ui::UpDown *MovieSecondsControl;
    ui::Label *MovieHoursDisplay;
    ui::Label *MovieMinutesDisplay;
    ui::Label *MovieSecondsDisplay;
    ui::ComboBox *AudioChannels;
    ui::ComboBox *AudioBits;
    ui::ComboBox *AudioRate;

    // Handlers: the panel keeps its controls and the movie frame rate in step.
    void MovieFrameRateControl_Change();
    void MovieFrameRateDisplay_DblClick();
    void MovieDisableLimit_Click();
    void MovieLimitPart_Change(ui::UpDown *part, ui::Label *display);
};

} // namespace studio
