/*
 * Lets the user pick a capture device, its view mode, its driver dialogs and its preview rate,
 * through the webcam's engine or the baby monitor's capture window, as isWebcam decides. The
 * constructor builds and connects the controls; Load then fills the list and applies the stored
 * rate. In engine mode the check marks mirror the engine's connected device, and filling_ keeps
 * the page's own changes to the rows from being taken for user ticks. The page may be destroyed
 * during a host call, so the handlers that touch it afterwards hold a QPointer across the call.
 */
#include "common/settingsdialog/DevicePage.h"

#include "common/msvideo/MSVIDEO.h"
#include "common/programsettings/ProgramSettings.h"
#include "common/settingsdialog/SettingsHost.h"
#include "platform/ui/Label.h"
#include "platform/ui/MousePointer.h"
#include "platform/ui/Toolbar.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QTreeWidget>

namespace settingsdialog {

namespace {

// Holds "system,id" for an engine device and the driver index for a capture driver.
constexpr int KeyRole = Qt::UserRole;

// "VFW" and "000000" give "VFW0": the form of the engine's DeviceKey.
QString deviceKeyOf(const QString &system, const QString &id) {
    // SignedNumberText puts a blank before a number that is not negative, hence trimmed().
    return system + programsettings::SignedNumberText(programsettings::LeadingNumber(id)).trimmed();
}

} // namespace

DevicePage::DevicePage(const SettingsDialogSetup &setup, const ui::ImageList &icons,
                       QWidget *parent)
    : QWidget(parent)
    , DeviceList(new QTreeWidget(this))
    , Labels0(new ui::Label(setup.isWebcam()
                                ? QStringLiteral("Select to Activate the selected device.")
                                : QStringLiteral("Double-Click to Activate the selected device."),
                            this))
    , ViewMode(new ui::Toolbar(this))
    , VideoSettings(new ui::Toolbar(this))
    , PFR(new QSlider(Qt::Horizontal, this))
    , PFRDISP(new ui::Label(QString(), this))
    , setup_(setup) {
    DeviceList->setRootIsDecorated(false);
    DeviceList->setColumnCount(1);
    DeviceList->setHeaderLabels({QStringLiteral("Device")});
    DeviceList->header()->setStretchLastSection(true);
    for (ui::Toolbar *bar : {ViewMode, VideoSettings}) {
        bar->setImageList(&icons);
        bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    }
    ViewMode->addButton(QStringLiteral("overlay"), QStringLiteral("Overlay Mode"),
                        ui::ButtonStyle::Default, QStringLiteral("overlay"));
    ViewMode->addButton(QStringLiteral("preview"), QStringLiteral("Preview Mode"),
                        ui::ButtonStyle::Default, QStringLiteral("preview"));
    for (const auto &[key, caption] :
         {std::pair{"disconnect", "Disconnect"}, std::pair{"videosource", "Video Source"},
          std::pair{"videodisplay", "Video Display"}, std::pair{"videoformat", "Video Format"}})
        VideoSettings->addButton(QLatin1String(key), QLatin1String(caption),
                                 ui::ButtonStyle::Default, QLatin1String(key));
    // The webcam's engine runs at 1 to 30 frames a second; the baby monitor's capture window
    // also takes 0.
    PFR->setRange(setup.isWebcam() ? 1 : 0, 30);

    auto *layout = new QGridLayout(this);
    layout->addWidget(DeviceList, 0, 0, 1, 2);
    layout->addWidget(Labels0, 1, 0, 1, 2);
    layout->addWidget(ViewMode, 2, 0, 1, 2);
    layout->addWidget(VideoSettings, 3, 0, 1, 2);
    layout->addWidget(PFRDISP, 4, 0);
    layout->addWidget(PFR, 4, 1);

    ViewMode->ButtonClick = [this](ui::ToolbarButton &button) { ViewMode_ButtonClick(button); };
    VideoSettings->ButtonClick = [this](ui::ToolbarButton &button) {
        VideoSettings_ButtonClick(button);
    };
    // Connected after setRange, so that lifting the slider from 0 to the webcam's minimum of 1
    // does not reach the engine as a chosen rate.
    connect(PFR, &QSlider::valueChanged, this, [this] { PFR_Change(); });
    // PFR_Change has not run yet, so the caption gets its first text here.
    showPreviewRate();
    if (setup.isWebcam())
        connect(DeviceList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
            // itemChanged also fires for the texts, data and check states the page sets itself;
            // without filling_ these would connect devices while the list is being built.
            if (!filling_) DeviceList_ItemCheck(item);
        });
    else
        connect(DeviceList, &QTreeWidget::itemDoubleClicked, this,
                [this] { DeviceList_DblClick(); });
}

// Can be repeated, as both loaders clear the list before they fill it.
void DevicePage::Load() {
    if (setup_.isWebcam()) {
        enableEngineButtons();
        loadEngineDevices();
    } else {
        loadCaptureDrivers();
    }
    const QString rate = programsettings::ReadSetting(setup_.Application, QStringLiteral("PREF"),
                                                      QStringLiteral("PFR"), QStringLiteral("12"));
    // setValue signals only a real change, so the old position is kept to tell whether PFR_Change
    // has run. From position 1, a stored "15" moves the slider and runs it through the signal;
    // "40" is out of range and leaves the slider at 1, so PFR_Change is called directly. "12.7" is
    // cut to 12.
    const int before = PFR->value();
    if (const double value = programsettings::LeadingNumber(rate);
        value >= PFR->minimum() && value <= PFR->maximum())
        PFR->setValue(static_cast<int>(value));
    // The engine takes the stored rate as the dialog opens, also when the slider stood there.
    if (PFR->value() == before) PFR_Change();
}

QTreeWidgetItem *DevicePage::addRow(const QString &text, const QString &key) {
    auto *row = new QTreeWidgetItem(DeviceList);
    row->setText(0, text);
    row->setData(0, KeyRole, key);
    return row;
}

void DevicePage::loadEngineDevices() {
    filling_ = true;
    DeviceList->clear();
    EngineHost &engine = *setup_.Engine;
    for (int index = 0; index < engine.AvailableDevices(); ++index) {
        // The key is split again at its first comma by ShowConnectedDevice and
        // DeviceList_ItemCheck, so the system part must not contain one.
        QTreeWidgetItem *row =
            addRow(engine.GetDeviceDescription(index),
                   engine.GetDeviceSystem(index) + QLatin1Char(',') + engine.GetDeviceID(index));
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        // Qt draws no box for a row until it has a check state.
        row->setCheckState(0, Qt::Unchecked);
    }
    filling_ = false;
    // Called after filling_ is lowered, since it raises and lowers the flag itself.
    ShowConnectedDevice();
}

void DevicePage::loadCaptureDrivers() {
    DeviceList->clear();
    const int count = msvideo::CapDriverCount();
    // The library's name comes in a fixed buffer padded with zero characters.
    for (int index = 0; index < count; ++index)
        addRow(msvideo::CapGetDriverName(index).section(QChar(0), 0, 0), QString::number(index));
}

// Sets every check mark anew from the engine's answer, so an empty answer unticks all rows.
void DevicePage::ShowConnectedDevice() {
    if (!setup_.isWebcam()) return;
    const QString connected = setup_.Engine->ConnectedDevice();
    filling_ = true;
    for (int index = 0; index < DeviceList->topLevelItemCount(); ++index) {
        QTreeWidgetItem *row = DeviceList->topLevelItem(index);
        const QString key = row->data(0, KeyRole).toString();
        // The key "VFW,000000" splits into "VFW" and "000000" and is compared as "VFW0".
        const bool isConnected =
            !connected.isEmpty() && connected == deviceKeyOf(key.section(QLatin1Char(','), 0, 0),
                                                             key.section(QLatin1Char(','), 1));
        row->setCheckState(0, isConnected ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
}

// The engine's answers can change with the connected device, so this runs again after a connection
// attempt. The disconnect and preview buttons are left as they are.
void DevicePage::enableEngineButtons() {
    EngineHost &engine = *setup_.Engine;
    VideoSettings->button(QStringLiteral("videodisplay"))
        .setEnabled(engine.HasVideoDisplayDialog());
    VideoSettings->button(QStringLiteral("videosource")).setEnabled(engine.HasVideoSourceDialog());
    VideoSettings->button(QStringLiteral("videoformat")).setEnabled(engine.HasVideoFormatDialog());
    ViewMode->button(QStringLiteral("overlay")).setEnabled(engine.OverlaySupported());
}

// The row the user ticked is connected; the tick then follows what the engine reports, so a
// device that failed to connect is never shown as the connected one.
void DevicePage::DeviceList_ItemCheck(QTreeWidgetItem *item) {
    if (!item) return;
    ui::setMousePointer(window(), ui::vbHourglass);
    const QString key = item->data(0, KeyRole).toString();
    // The id goes to the engine as plain number text, in the form deviceKeyOf compares: "000000"
    // becomes "0".
    const QString id = programsettings::SignedNumberText(
                           programsettings::LeadingNumber(key.section(QLatin1Char(','), 1)))
                           .trimmed();
    const QPointer<DevicePage> alive(this);
    setup_.Engine->ConnectDriver(key.section(QLatin1Char(','), 0, 0), id);
    // Everything below uses the page, its window() included, so it must not run once the page is
    // gone. The hourglass is taken back only after the buttons and marks are up to date.
    if (!alive) return;
    enableEngineButtons();
    ShowConnectedDevice();
    ui::setMousePointer(window(), ui::vbDefault);
}

void DevicePage::DeviceList_DblClick() {
    QTreeWidgetItem *row = DeviceList->currentItem();
    if (!row) return;
    ui::setMousePointer(window(), ui::vbHourglass);
    const QPointer<DevicePage> alive(this);
    // loadCaptureDrivers adds one row per driver in index order and the list is not sorted, so the
    // row's position is the driver index.
    setup_.CaptureWindow->Init_Video(DeviceList->indexOfTopLevelItem(row));
    if (alive) ui::setMousePointer(window(), ui::vbDefault);
}

void DevicePage::ViewMode_ButtonClick(ui::ToolbarButton &button) {
    const bool preview = button.Key() == QLatin1String("preview");
    const bool overlay = button.Key() == QLatin1String("overlay");
    if (setup_.isWebcam()) {
        if (preview) setup_.Engine->Preview();
        if (overlay) setup_.Engine->Overlay();
        return;
    }
    if (!preview && !overlay) return;
    // One flag carries both modes for the capture window: overlay sets it and preview clears it.
    // Other keys have returned above, so they cause no resize.
    setup_.CaptureWindow->setUseOverlay(overlay);
    setup_.CaptureWindow->Resize_Video();
}

void DevicePage::VideoSettings_ButtonClick(ui::ToolbarButton &button) {
    const QString key = button.Key();
    // The page may be closed while a dialog or processEvents below is running; the check marks and
    // the resize at the end depend on this pointer.
    const QPointer<DevicePage> alive(this);
    if (setup_.isWebcam()) {
        EngineHost &engine = *setup_.Engine;
        if (key == QLatin1String("disconnect")) {
            engine.DisconnectDriver();
            // The stored device is emptied together with the connection. WriteSetting throws when
            // the store cannot be written, and the redraw and the refresh of the marks are then
            // skipped.
            programsettings::WriteSetting(setup_.Application, QStringLiteral("Device"),
                                          QStringLiteral("System"), QString());
            programsettings::WriteSetting(setup_.Application, QStringLiteral("Device"),
                                          QStringLiteral("ID"), QString());
        } else if (key == QLatin1String("videosource")) {
            engine.VideoSourceDialog();
        } else if (key == QLatin1String("videodisplay")) {
            engine.VideoDisplayDialog();
        } else if (key == QLatin1String("videoformat")) {
            engine.VideoFormatDialog();
        }
        engine.RedrawMainWindow();
        // Pending events run before the marks are refreshed. They may close the page, which is why
        // alive is tested after this call and not before it.
        QCoreApplication::processEvents();
        if (alive) ShowConnectedDevice();
        return;
    }
    CaptureWindowHost &capture = *setup_.CaptureWindow;
    if (key == QLatin1String("disconnect")) {
        capture.CapDriverDisconnect();
        programsettings::WriteSetting(setup_.Application, QStringLiteral("VFW"),
                                      QStringLiteral("INDEX"), QString());
    } else if (key == QLatin1String("videosource")) {
        capture.CapDlgVideoSource();
    } else if (key == QLatin1String("videodisplay")) {
        capture.CapDlgVideoDisplay();
    } else if (key == QLatin1String("videoformat")) {
        capture.CapDlgVideoFormat();
    }
    // Reached for each key, disconnect included, as long as the page still exists.
    if (alive) capture.Resize_Video();
}

// The rate is padded to two digits: 5 shows as "Preview Frame Rate (05 FPS)".
void DevicePage::showPreviewRate() {
    PFRDISP->setCaption(
        QStringLiteral("Preview Frame Rate (%1 FPS)").arg(PFR->value(), 2, 10, QLatin1Char('0')));
}

// Runs on the slider's signal and directly from Load, so the caption and the engine's rate follow
// the slider in both cases.
void DevicePage::PFR_Change() {
    showPreviewRate();
    // The baby monitor's capture window takes the rate from PREF/PFR once OK has stored it.
    if (setup_.isWebcam() && setup_.Engine) setup_.Engine->setPreviewRate(PFR->value());
}

} // namespace settingsdialog
