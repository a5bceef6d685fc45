// The main window's capture status strip: three columns of a silver caption over a white
// value (capture time, dropped frames, driver status) on black. Every resize lays the labels
// out again in three equal columns, the value row two pixels into the caption row. Heights
// come from the fonts really shown: the panel asks for room for a caption line and two lines
// of the driver status (minimumSizeHint), which the operation bar gives it.
#pragma once

#include "platform/ui/Label.h"

#include <QWidget>

namespace studio {

class CaptureStatusPanel : public QWidget {
    Q_OBJECT
public:
    explicit CaptureStatusPanel(QWidget *parent = nullptr);

    ui::Label *TimeCaption;
    ui::Label *StatusTime;
    ui::Label *DroppedCaption;
    ui::Label *DroppedString;
    ui::Label *StatusCaption;
    ui::Label *StatusString;

    void StatusPanel_Resize();
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int captionRowHeightPx() const;
};

} // namespace studio
