/*
 * Lays out the controls for recording a movie and keeps their captions in step with their values.
 * The constructor builds and places the controls and attaches the handlers at the end; from then
 * on a change of an up-down runs a handler that rewrites the label beside it. The frame rate is
 * also written to Globals.MovieFrameRate, while the time limit stays in the controls themselves.
 * The toolbar buttons and the sound lists get no handler here, so whoever owns the panel has to
 * attach theirs.
 */
#include "studio/window/MovieSettingsPanel.h"

#include "platform/basic/Numeric.h"
#include "studio/StudioGlobals.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace studio {
namespace {

// The range is set while the control is being made, before the panel attaches a Change handler to
// it.
ui::UpDown *upDown(int min, int max, QWidget *parent) {
    auto *control = new ui::UpDown(parent);
    control->setRange(min, max);
    return control;
}

// Entries keep the order given, so a list index stands for a position: in the rate list 0 is 8000
// Hz and 3 is 44100 Hz.
ui::ComboBox *listOf(std::initializer_list<const char *> entries, QWidget *parent) {
    auto *list = new ui::ComboBox(parent);
    for (const char *entry : entries)
        list->AddItem(QString::fromLatin1(entry));
    return list;
}

} // namespace

MovieSettingsPanel::MovieSettingsPanel(const ui::ImageList *images, QWidget *parent)
    : QWidget(parent)
    , MovieToolbar(new ui::Toolbar(this))
    , MovieFrameRateControl(upDown(1, 40, this))
    , MovieFrameRateDisplay(new ui::Label(QStringLiteral(" 0 fps"), this))
    , MovieDisableLimit(new ui::CheckBox(QStringLiteral("No Limit"), this))
    , MovieHoursControl(upDown(0, 59, this))
    , MovieMinutesControl(upDown(0, 59, this))
    , MovieSecondsControl(upDown(0, 59, this))
    , MovieHoursDisplay(new ui::Label(QStringLiteral("00"), this))
    , MovieMinutesDisplay(new ui::Label(QStringLiteral("00"), this))
    , MovieSecondsDisplay(new ui::Label(QStringLiteral("00"), this))
    , AudioChannels(listOf({"Mono", "Stereo"}, this))
    , AudioBits(listOf({"8 bit", "16 bit"}, this))
    , AudioRate(listOf({" 8000 Hz", "11025 Hz", "22050 Hz", "44100 Hz"}, this)) {
    MovieToolbar->setImageList(images);
    MovieToolbar
        ->addButton(QStringLiteral("filename"), QString(), ui::ButtonStyle::Default,
                    QStringLiteral("filename"))
        .setToolTipText(QStringLiteral("Set AVI Filename"));
    // Check buttons stay down after a click and so hold a setting; the Default ones only report
    // the click.
    MovieToolbar
        ->addButton(QStringLiteral("audio"), QString(), ui::ButtonStyle::Check,
                    QStringLiteral("audio"))
        .setToolTipText(QStringLiteral("Capture Audio"));
    MovieToolbar
        ->addButton(QStringLiteral("writeinfo"), QString(), ui::ButtonStyle::Check,
                    QStringLiteral("info1"))
        .setToolTipText(QStringLiteral("Write Other Information"));
    MovieToolbar
        ->addButton(QStringLiteral("otherinfo"), QString(), ui::ButtonStyle::Default,
                    QStringLiteral("info2"))
        .setToolTipText(QStringLiteral("Edit Other Information"));
    MovieToolbar
        ->addButton(QStringLiteral("compression"), QString(), ui::ButtonStyle::Default,
                    QStringLiteral("compression"))
        .setToolTipText(QStringLiteral("Video Compression"));
    MovieToolbar->addButton(QStringLiteral("2GB"), QString(), ui::ButtonStyle::Check,
                            QStringLiteral("2Gb"));
    MovieHoursDisplay->setToolTip(QStringLiteral("Hours"));
    MovieMinutesDisplay->setToolTip(QStringLiteral("Minutes"));
    MovieSecondsDisplay->setToolTip(QStringLiteral("Seconds"));
    AudioChannels->setToolTip(QStringLiteral("Audio Channels (Stereo/Mono)"));
    AudioBits->setToolTip(QStringLiteral("Audio Bits (8bit/16bit)"));
    AudioRate->setToolTip(QStringLiteral("Audio Sample Rate (8Khz,11Khz,22Khz,44Khz)"));
    MovieFrameRateDisplay->setToolTip(QStringLiteral("Frame Rate, double-click to 29.97 FPS"));
    MovieDisableLimit->setToolTip(QStringLiteral("Manual Stop, unlimited movie duration"));

    // Two rows, as low as the band: the tools, the rate and the sound format, then the limit.
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(2, 0, 2, 0);
    grid->setVerticalSpacing(1);
    grid->addWidget(MovieToolbar, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Frame Rate:"), this), 0, 3);
    grid->addWidget(MovieFrameRateControl, 0, 4);
    grid->addWidget(MovieFrameRateDisplay, 0, 5);
    auto *audio = new QHBoxLayout;
    audio->addWidget(new QLabel(QStringLiteral("Audio:"), this));
    audio->addWidget(AudioChannels);
    audio->addWidget(AudioBits);
    audio->addWidget(AudioRate);
    // The sound lists sit in a row layout of their own spanning columns 6 to 9, so their widths do
    // not stretch the single columns that the time limit uses in the row below.
    grid->addLayout(audio, 0, 6, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Time Limit:"), this), 1, 0);
    grid->addWidget(MovieHoursControl, 1, 1);
    grid->addWidget(MovieHoursDisplay, 1, 2);
    grid->addWidget(MovieMinutesControl, 1, 3, Qt::AlignRight);
    grid->addWidget(MovieMinutesDisplay, 1, 4);
    grid->addWidget(MovieSecondsControl, 1, 5);
    grid->addWidget(MovieSecondsDisplay, 1, 6);
    grid->addWidget(MovieDisableLimit, 1, 7, 1, 2);
    // Column 10 holds nothing and takes all the spare width, which keeps the controls together at
    // the left.
    grid->setColumnStretch(10, 1);

    // The handlers read and write several controls, so they are attached once all of them exist.
    // Until the first change the labels show the captions given at construction.
    MovieFrameRateControl->Change = [this] { MovieFrameRateControl_Change(); };
    MovieFrameRateDisplay->DblClick = [this] { MovieFrameRateDisplay_DblClick(); };
    MovieDisableLimit->Click = [this] { MovieDisableLimit_Click(); };
    // One handler serves all three parts; each closure carries its own up-down and label, copied
    // by value because the loop's pair is gone when the handler runs.
    for (const auto &[part, display] : {std::pair{MovieHoursControl, MovieHoursDisplay},
                                        std::pair{MovieMinutesControl, MovieMinutesDisplay},
                                        std::pair{MovieSecondsControl, MovieSecondsDisplay}})
        part->Change = [this, part, display] { MovieLimitPart_Change(part, display); };
}

void MovieSettingsPanel::MovieFrameRateControl_Change() {
    Globals.MovieFrameRate = MovieFrameRateControl->Value();
    MovieFrameRateDisplay->setCaption(
        basic::numberText(MovieFrameRateControl->Value(), basic::SignSpace::With) +
        QStringLiteral(" fps"));
}

// 29.97 frames per second, the up-down standing at 29.
void MovieSettingsPanel::MovieFrameRateDisplay_DblClick() {
    // The up-down holds whole numbers, so it can only stand near the true rate. It must be set
    // first: anything its Change handler writes for 29 is then replaced by 29.97 in both the
    // global and the caption.
    MovieFrameRateControl->setValue(29);
    Globals.MovieFrameRate = 29.97;
    MovieFrameRateDisplay->setCaption(basic::numberText(29.97, basic::SignSpace::With));
}

void MovieSettingsPanel::MovieDisableLimit_Click() {
    // An unticked box has the value 0 and means that the limit applies. The parts are only greyed
    // out, so their values are still there when the box is unticked again.
    const bool limited = MovieDisableLimit->Value() == 0;
    for (QWidget *control :
         {static_cast<QWidget *>(MovieHoursControl), static_cast<QWidget *>(MovieMinutesControl),
          static_cast<QWidget *>(MovieSecondsControl), static_cast<QWidget *>(MovieHoursDisplay),
          static_cast<QWidget *>(MovieMinutesDisplay), static_cast<QWidget *>(MovieSecondsDisplay)})
        control->setEnabled(limited);
}

// Two digits at least; a limit of nothing at all is never left in the controls.
void MovieSettingsPanel::MovieLimitPart_Change(ui::UpDown *part, ui::Label *display) {
    // 7 shows as "07" and 12 as "12".
    display->setCaption(QStringLiteral("%1").arg(part->Value(), 2, 10, QLatin1Char('0')));
    // Taking 0:01:00 down by one minute gives 0:00:00, which becomes 0:00:01. The sum of the parts
    // counts, so 1:00:00 is left alone. Should setting the seconds raise Change again, that second
    // pass finds 1 and goes no further.
    if (MovieHoursControl->Value() == 0 && MovieMinutesControl->Value() == 0 &&
        MovieSecondsControl->Value() == 0)
        MovieSecondsControl->setValue(1);
}

} // namespace studio
