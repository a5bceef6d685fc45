#include "studio/window/MultipleImageSettingsPanel.h"

#include "studio/window/StampControls.h"

#include <QGridLayout>
#include <QHBoxLayout>

namespace studio {
namespace {

ui::UpDown *upDown(int max, QWidget *parent) {
    auto *control = new ui::UpDown(parent);
    control->setRange(0, max);
    return control;
}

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
    for (const char *mode :
         {"Movie file (.AVI)", "Multiple Bitmap file (.BMP)", "Multiple JPEG file (.JPG)",
          "Refresh Same Bitmap file (.BMP)", "Refresh Same JPEG file (.JPG)", "Put On Clipboard!"})
        MultipleImageMode->AddItem(QString::fromLatin1(mode));
    MultipleImageMode->setToolTip(QStringLiteral("File type selection"));
    MultipleImageFrameRate->setToolTip(QStringLiteral("Frame Rate for Movie Viewer"));
    MultipleImageText->setToolTip(
        QStringLiteral("Use &DATE = Current date , &TIME = Current Time, &FRM& = Image Number"));

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->addWidget(MultipleImageToolbar, 0, 0, 1, 4);
    grid->addWidget(MultipleImageMode, 0, 4, 1, 3);
    grid->addWidget(MultipleImageFrameRate, 0, 7, 1, 2);
    grid->addWidget(MultipleImageToolbar2, 1, 0, 1, 4);
    grid->addWidget(MultipleImageTimeColor, 1, 4);
    grid->addWidget(MultipleImageTimePosition, 1, 5);
    grid->addWidget(MultipleImageDateColor, 1, 6);
    grid->addWidget(MultipleImageDatePosition, 1, 7);
    grid->addWidget(MultipleImageTextColor, 2, 4);
    grid->addWidget(MultipleImageTextPosition, 2, 5);
    grid->addWidget(MultipleImageText, 2, 0, 1, 4);
    // The trigger row: the four trigger buttons, then what the chosen trigger shows.
    auto *triggers = new QHBoxLayout;
    for (QWidget *control :
         {static_cast<QWidget *>(TriggerType), static_cast<QWidget *>(Shooter),
          static_cast<QWidget *>(MotionLabel), static_cast<QWidget *>(MultipleImageHoursControl),
          static_cast<QWidget *>(MultipleImageHoursDisplay),
          static_cast<QWidget *>(MultipleImageMinutesControl),
          static_cast<QWidget *>(MultipleImageMinutesDisplay),
          static_cast<QWidget *>(MultipleImageSecondsControl),
          static_cast<QWidget *>(MultipleImageSecondsDisplay)})
        triggers->addWidget(control);
    triggers->addStretch();
    grid->addLayout(triggers, 3, 0, 1, 10);
    grid->setColumnStretch(10, 1);
}

} // namespace studio
