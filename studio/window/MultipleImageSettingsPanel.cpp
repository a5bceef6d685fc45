/*
 * Lays out the controls for a series of shots and decides which of them apply to the chosen output
 * kind and trigger. The constructor builds everything and attaches the handlers last. Picking an
 * output kind switches tools on or off, picking a trigger shows or hides that trigger's controls,
 * and changing an interval part rewrites its label. The choices are kept in the controls: the code
 * that starts a series reads the list indexes, the pressed trigger button and the interval from
 * them, so the order of entries and the button keys are shared with that code.
 */
#include "studio/window/MultipleImageSettingsPanel.h"

#include "studio/capture/CaptureModes.h"
#include "studio/window/StampControls.h"

#include <QGridLayout>
#include <QHBoxLayout>

namespace studio {
namespace {

// Each part starts at 0, so the three together could reach a zero interval; IntervalPart_Change
// prevents that.
ui::UpDown *upDown(int max, QWidget *parent) {
    auto *control = new ui::UpDown(parent);
    control->setRange(0, max);
    return control;
}

// The keys are looked up again by TriggerType_ButtonClick, and armTrigger in the operations asks
// for "motion" and "timer" by name, so a key can't be changed here alone.
void addTriggerButtons(ui::Toolbar &toolbar) {
    // Each shows the picture of its own key, but the timer shows the automatic start's.
    const std::tuple<const char *, const char *, const char *> triggers[] = {
        {"manual", "Manual Trigger", "manual"},
        {"timer", "Timer Trigger", "autostart"},
        {"motion", "Motion Trigger", "motion"},
        {"joystick", "", "joystick"}};
    for (const auto &[key, tip, image] : triggers)
        toolbar
            .addButton(QString::fromLatin1(key), QString(), ui::ButtonStyle::ButtonGroup,
                       QString::fromLatin1(image))
            .setToolTipText(QString::fromLatin1(tip));
}

} // namespace

MultipleImageSettingsPanel::MultipleImageSettingsPanel(const ui::ImageList *images, QWidget *parent)
    : QWidget(parent)
    , MultipleImageToolbar(new ui::Toolbar(this))
    , MultipleImageToolbar2(new ui::Toolbar(this))
    , TriggerType(new ui::Toolbar(this))
    , Shooter(new QPushButton(QStringLiteral("Shoot"), this))
    , MultipleImageMode(new ui::ComboBox(this))
    , MultipleImageFrameRate(new ui::ComboBox(this))
    , MultipleImageTimePosition(stampPositionList(this))
    , MultipleImageDatePosition(stampPositionList(this))
    , MultipleImageTextPosition(stampPositionList(this))
    , MultipleImageText(new QLineEdit(this))
    , MultipleImageTimeColor(colorSwatch(this))
    , MultipleImageDateColor(colorSwatch(this))
    , MultipleImageTextColor(colorSwatch(this))
    , MultipleImageHoursControl(upDown(23, this))
    , MultipleImageMinutesControl(upDown(59, this))
    , MultipleImageSecondsControl(upDown(59, this))
    , MultipleImageHoursDisplay(new ui::Label(QStringLiteral("00"), this))
    , MultipleImageMinutesDisplay(new ui::Label(QStringLiteral("00"), this))
    , MultipleImageSecondsDisplay(new ui::Label(QStringLiteral("00"), this))
    , MotionLabel(new ui::Label(QStringLiteral("Trigged by Motion"), this)) {
    // Toolbar buttons name their pictures by key, and this list is where all three bars find them.
    for (ui::Toolbar *toolbar : {MultipleImageToolbar, MultipleImageToolbar2, TriggerType})
        toolbar->setImageList(images);
    const std::tuple<const char *, const char *, const char *> buttons[] = {
        {"filename", "Set Filename", "filename"},
        {"writeinfo", "Write Other Information", "info1"},
        {"otherinfo", "Edit Other Information", "info2"},
        {"vidcompression", "Video Compression (CODEC)", "compression"},
        {"netset", "Internet Settings", "netset"},
        {"ftp", "Send a copy to FTP Server", "sendftp"},
        {"effects", "", "effects"}};
    for (const auto &[key, tip, image] : buttons) {
        // These two hold a setting and stay down after a click; the others open or do something.
        // The wrap in QLatin1String matters, as comparing two bare char pointers would compare
        // addresses and not text.
        const bool onOff = QLatin1String(key) == "writeinfo" || QLatin1String(key) == "ftp";
        MultipleImageToolbar
            ->addButton(QString::fromLatin1(key), QString(),
                        onOff ? ui::ButtonStyle::Check : ui::ButtonStyle::Default,
                        QString::fromLatin1(image))
            .setToolTipText(QString::fromLatin1(tip));
    }
    MultipleImageHoursDisplay->setToolTip(QStringLiteral("Hours"));
    MultipleImageMinutesDisplay->setToolTip(QStringLiteral("Minutes"));
    MultipleImageSecondsDisplay->setToolTip(QStringLiteral("Seconds"));
    addStampButtons(*MultipleImageToolbar2);
    addTriggerButtons(*TriggerType);
    // The position is the meaning: MultipleImageMode_Click takes entry 0 for the movie and 5 for
    // the clipboard, and the operations compare with 0 as well. A new kind put anywhere but at the
    // end would shift these.
    for (const char *mode :
         {"Movie file (.AVI)", "Multiple Bitmap file (.BMP)", "Multiple JPEG file (.JPG)",
          "Refresh Same Bitmap file (.BMP)", "Refresh Same JPEG file (.JPG)", "Put On Clipboard!"})
        MultipleImageMode->AddItem(QString::fromLatin1(mode));
    MultipleImageMode->setToolTip(QStringLiteral("File type selection"));
    // No rates are added here. The operations use the list index plus one as frames per second, so
    // whoever fills the list must begin at 1 and leave no gaps.
    MultipleImageFrameRate->setToolTip(QStringLiteral("Frame Rate for Movie Viewer"));
    MultipleImageText->setToolTip(
        QStringLiteral("Use &DATE = Current date , &TIME = Current Time, &FRM& = Image Number"));

    // Three rows, as low as the band: the file tools, the kind and rate and the triggers; the
    // stamps; the caption and what the chosen trigger shows (the shoot button, the interval or
    // the motion notice).
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(2, 0, 2, 0);
    grid->setVerticalSpacing(1);
    grid->addWidget(MultipleImageToolbar, 0, 0, 1, 2);
    grid->addWidget(MultipleImageMode, 0, 2, 1, 3);
    grid->addWidget(MultipleImageFrameRate, 0, 5);
    grid->addWidget(TriggerType, 0, 6);
    grid->addWidget(MultipleImageToolbar2, 1, 0, 1, 2);
    grid->addWidget(MultipleImageTimeColor, 1, 2);
    grid->addWidget(MultipleImageTimePosition, 1, 3);
    grid->addWidget(MultipleImageDateColor, 1, 4);
    grid->addWidget(MultipleImageDatePosition, 1, 5);
    grid->addWidget(MultipleImageText, 2, 0, 1, 2);
    grid->addWidget(MultipleImageTextColor, 2, 2);
    grid->addWidget(MultipleImageTextPosition, 2, 3);
    auto *triggered = new QHBoxLayout;
    triggered->setSpacing(2);
    // The controls of all the triggers share one row. A box layout gives no room to hidden
    // widgets, so those of the chosen trigger close up at the left, against the stretch at the
    // end.
    for (QWidget *control : {static_cast<QWidget *>(Shooter), static_cast<QWidget *>(MotionLabel),
                             static_cast<QWidget *>(MultipleImageHoursControl),
                             static_cast<QWidget *>(MultipleImageHoursDisplay),
                             static_cast<QWidget *>(MultipleImageMinutesControl),
                             static_cast<QWidget *>(MultipleImageMinutesDisplay),
                             static_cast<QWidget *>(MultipleImageSecondsControl),
                             static_cast<QWidget *>(MultipleImageSecondsDisplay)})
        triggered->addWidget(control);
    triggered->addStretch();
    // Under the date stamp and the triggers, where the widest of them (the interval) takes
    // no room from the file tools, the stamps or the caption.
    grid->addLayout(triggered, 2, 4, 1, 3);
    // The widgets above end at column 6; the empty column 7 takes the spare width.
    grid->setColumnStretch(7, 1);

    // Attached last, as MultipleImageMode_Click touches controls from all over the panel.
    MultipleImageMode->Click = [this] { MultipleImageMode_Click(); };
    TriggerType->ButtonClick = [this](ui::ToolbarButton &b) { TriggerType_ButtonClick(b); };
    // Each closure copies its own up-down and label, since the loop's pair does not outlive the
    // loop.
    for (const auto &[part, display] :
         {std::pair{MultipleImageHoursControl, MultipleImageHoursDisplay},
          std::pair{MultipleImageMinutesControl, MultipleImageMinutesDisplay},
          std::pair{MultipleImageSecondsControl, MultipleImageSecondsDisplay}})
        part->Change = [this, part, display] { IntervalPart_Change(part, display); };
}

// The output kind: an AVI series takes a frame rate and the AVI tools, pictures take the
// stamps and the upload, the clipboard takes no file name.
void MultipleImageSettingsPanel::MultipleImageMode_Click() {
    const int entry = MultipleImageMode->ListIndex();
    // Only 0 and 5 are singled out; any other index is treated as a picture file.
    const bool movie = entry == 0;
    MultipleImageToolbar2->setEnabled(!movie);
    for (QWidget *control : {static_cast<QWidget *>(MultipleImageTimePosition),
                             static_cast<QWidget *>(MultipleImageDatePosition),
                             static_cast<QWidget *>(MultipleImageTextPosition),
                             static_cast<QWidget *>(MultipleImageText)})
        control->setEnabled(!movie);
    MultipleImageFrameRate->setEnabled(movie);
    ui::Toolbar &bar = *MultipleImageToolbar;
    // The button keeps its key and changes only its picture, so lookups by "filename" work for
    // every kind.
    bar.button(QStringLiteral("filename"))
        .setImage(movie ? QStringLiteral("filename") : QStringLiteral("save"));
    for (const char *key : {"otherinfo", "writeinfo", "vidcompression"})
        bar.button(QString::fromLatin1(key)).setEnabled(movie);
    // The clipboard is not a movie either, so this enables its upload buttons too. The clipboard
    // block below takes "netset" and "ftp" back and must therefore stay after this loop; "effects"
    // remains on.
    for (const char *key : {"netset", "ftp", "effects"})
        bar.button(QString::fromLatin1(key)).setEnabled(!movie);
    const bool clipboard = entry == 5;
    // Set on every call and not just for the clipboard, so that going from entry 5 back to a file
    // kind enables the button again.
    bar.button(QStringLiteral("filename")).setEnabled(!clipboard);
    if (clipboard) {
        bar.button(QStringLiteral("netset")).setEnabled(false);
        bar.button(QStringLiteral("ftp")).setEnabled(false);
    }
    // Runs for every kind, once the new choice is fully shown.
    UpdateFilenameExtension();
}

// At least one second between shots.
void MultipleImageSettingsPanel::IntervalPart_Change(ui::UpDown *part, ui::Label *display) {
    display->setCaption(QStringLiteral("%1").arg(part->Value(), 2, 10, QLatin1Char('0')));
    // The seconds go to 1 whichever part was changed: lowering 0:01:00 by a minute ends at
    // 0:00:01. Without this, armTrigger would work out the shot interval from three zeros.
    if (MultipleImageHoursControl->Value() == 0 && MultipleImageMinutesControl->Value() == 0 &&
        MultipleImageSecondsControl->Value() == 0)
        MultipleImageSecondsControl->setValue(1);
}

// The trigger's own controls show; nothing is armed until a series starts.
void MultipleImageSettingsPanel::TriggerType_ButtonClick(ui::ToolbarButton &button) {
    const QString key = button.Key();
    const QStringList keys = {"manual", "timer", "motion", "joystick"};
    // A button with another key leaves the current choice as it is.
    if (!keys.contains(key)) return;
    // Exactly one button is left down, even when this is called from code without a click.
    // armTrigger relies on that, because it reads the pressed state and not the key.
    for (const QString &each : keys)
        TriggerType->button(each).setValue(each == key ? 1 : 0);
    // Manual and joystick both shoot through this button, so it shows for either. With "timer" the
    // button and the motion notice are hidden and the six interval controls appear.
    Shooter->setVisible(key == QLatin1String("manual") || key == QLatin1String("joystick"));
    const bool timer = key == QLatin1String("timer");
    for (QWidget *control : {static_cast<QWidget *>(MultipleImageHoursControl),
                             static_cast<QWidget *>(MultipleImageMinutesControl),
                             static_cast<QWidget *>(MultipleImageSecondsControl),
                             static_cast<QWidget *>(MultipleImageHoursDisplay),
                             static_cast<QWidget *>(MultipleImageMinutesDisplay),
                             static_cast<QWidget *>(MultipleImageSecondsDisplay)})
        control->setVisible(timer);
    MotionLabel->setVisible(key == QLatin1String("motion"));
}

} // namespace studio
