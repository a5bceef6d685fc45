// The Device page of the settings dialog: the capture devices, the view mode, the device's own
// dialogs and the preview rate. Everything but the rate acts at once on the running program
// through the host. The webcam ticks the device its engine reports connected and connects a
// device when its row is ticked; the baby monitor lists its capture drivers and connects one
// on a double click.
#pragma once

#include <QWidget>

class QSlider;
class QTreeWidget;
class QTreeWidgetItem;

namespace ui {
class ImageList;
class Label;
class Toolbar;
class ToolbarButton;
} // namespace ui

namespace settingsdialog {

struct SettingsDialogSetup;

class DevicePage : public QWidget {
    Q_OBJECT
public:
    DevicePage(const SettingsDialogSetup &setup, const ui::ImageList &icons,
               QWidget *parent = nullptr);

    QTreeWidget *DeviceList;
    ui::Label *Labels0;
    // In the baby monitor, Init_Video sets the enabled state of the three dialog buttons of
    // VideoSettings and of the "overlay" button after each connection; the page never does.
    ui::Toolbar *ViewMode;
    ui::Toolbar *VideoSettings;
    QSlider *PFR;
    ui::Label *PFRDISP;

    void Load();

    // Webcam: ticks the row of the device the engine has connected now, and no other. The host
    // calls it again when its engine reports a connection that completed later.
    void ShowConnectedDevice();
    // Webcam: the user ticks or unticks a row. Monitor: the user double-clicks a row.
    void DeviceList_ItemCheck(QTreeWidgetItem *item);
    void DeviceList_DblClick();
    void ViewMode_ButtonClick(ui::ToolbarButton &button);
    void VideoSettings_ButtonClick(ui::ToolbarButton &button);
    void PFR_Change();

private:
    void loadEngineDevices();
    void loadCaptureDrivers();
    void enableEngineButtons();
    void showPreviewRate();
    QTreeWidgetItem *addRow(const QString &text, const QString &key);

    const SettingsDialogSetup &setup_;
    bool filling_ = false;
};

} // namespace settingsdialog
