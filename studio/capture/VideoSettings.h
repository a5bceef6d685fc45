// The video settings dialog: lets an advanced user edit the capture set-up record the studio
// keeps for the connected device (background or exclusive capture, buffers, DOS memory, the
// write cache, the AVI index size, chunk granularity, the dropped-frame warning). It edits
// StudioGlobals' CaptureParms in memory only; the next capture hands the record to the driver
// and the capture parameter files save it. Shown modally, without a caption; the user drags
// it by its background or its labels.
#pragma once

#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DefaultInstance.h"
#include "platform/ui/Label.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <array>

namespace studio {

class VideoSettings : public QDialog, public ui::DefaultInstance<VideoSettings> {
    Q_OBJECT
public:
    VideoSettings();

    void Form_Load();

    ui::ComboBox *Yield;
    QLineEdit *VideoBuffers;
    QLineEdit *AudioBuffers;
    ui::CheckBox *DOSBuffers;
    ui::CheckBox *DisableCache;
    QLineEdit *MaxIndexSize;
    QLineEdit *Chunk;
    ui::ComboBox *DroppedFrames;
    QPushButton *ok;
    QPushButton *Command1;
    QPushButton *SetDefaults;
    std::array<ui::Label *, 10> labels{};

    void ok_Click();
    void Command1_Click();
    void SetDefaults_Click();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void done(int result) override;

private:
    void buildLayout();
};

} // namespace studio
