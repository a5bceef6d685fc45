/*
 * Builds the setup window in code and wires its controls straight to the board library, so that
 * moving one changes the running picture. The board number is read from Tag at each call, so a
 * caller sets Tag before the window becomes active. Activation asks the board for its current
 * values and shows them; signals of changed controls may send the same values back, which does no
 * more than repeat them. OK copies the controls into the settings store and closes the window,
 * which deletes it, and the next instance() call builds a new one.
 */
#include "engine/IDS_Setup.h"

#include "common/languageroutines/Languageroutines.h"
#include "engine/IDSFALCON.h"
#include "platform/basic/Numeric.h"
#include "platform/basic/RuntimeError.h"
#include "platform/framegrabber/FrameGrabberBoard.h"
#include "platform/settings/SettingsStore.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace framegrabber;

namespace {

// The QPointer turns null by itself when the dialog is deleted, so instance() and isLoaded() need
// no notice of the closing.
QPointer<IDS_Setup> &loadedDialog() {
    static QPointer<IDS_Setup> dialog;
    return dialog;
}

// The result starts as the source text, so a caption stays readable when the translation step ends
// without assigning one.
QString tr0(const char *text) {
    QString translated = QString::fromLatin1(text);
    basic::resumeNext(
        [&] { translated = languageroutines::TranslateText(QString::fromLatin1(text), 0); });
    return translated;
}

QScrollBar *scrollBar(QWidget *parent, int maximum) {
    auto *bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setRange(0, maximum);
    bar->setMinimumWidth(220);
    return bar;
}

// Shows a value the board reported; one no control can show leaves the control as it was.
void showValue(QScrollBar *bar, int value) {
    // Without this test setValue would clamp: a reported -1 would become 0 and, if the bar stood
    // elsewhere, valueChanged would send that 0 to the board.
    if (value >= bar->minimum() && value <= bar->maximum()) bar->setValue(value);
}
// The lower bound matters as much as the upper one, since setCurrentIndex takes -1 as a request to
// clear the selection.
void showIndex(QComboBox *list, int index) {
    if (index >= 0 && index < list->count()) list->setCurrentIndex(index);
}
// N comes from the array, so the bound follows the number of buttons: with the two SyncLevel
// buttons an index of 2 changes nothing.
template <std::size_t N> void showOption(const std::array<QRadioButton *, N> &options, int index) {
    if (index >= 0 && index < static_cast<int>(N))
        options[static_cast<std::size_t>(index)]->setChecked(true);
}

} // namespace

// The dialog has no parent and belongs to itself. The reference is good only until the window is
// closed and deleted, so callers fetch it anew instead of keeping it.
IDS_Setup &IDS_Setup::instance() {
    QPointer<IDS_Setup> &dialog = loadedDialog();
    if (!dialog) dialog = new IDS_Setup;
    return *dialog;
}

// Asks without creating the window, which instance() would do. Deletion after a close is deferred
// to the event loop, so the answer can stay true for a moment after OK.
bool IDS_Setup::isLoaded() {
    return !loadedDialog().isNull();
}

IDS_Setup::IDS_Setup(QWidget *parent)
    : QDialog(parent)
    , Tabs(new QTabWidget(this)) {
    // Closing destroys the window, which is what empties the pointer behind instance().
    setAttribute(Qt::WA_DeleteOnClose);
    // The labels must exist before the pages are built, because each page puts some of them into
    // its form rows by index.
    for (std::size_t i = 0; i < Label.size(); ++i)
        Label[i] = new QLabel(this);
    // The order is fixed: Form_Load titles the tabs by position, and the engine opens Source as 0,
    // Display as 1 and Format as 2.
    Tabs->addTab(sourcePage(), QString());
    Tabs->addTab(displayPage(), QString());
    Tabs->addTab(formatPage(), QString());
    Tabs->addTab(infoPage(), QString());
    ButtonOk = new QPushButton(this);
    Default = new QPushButton(this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Default);
    buttons->addWidget(ButtonOk);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Tabs);
    layout->addLayout(buttons);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOk_Click(); });
    connect(Default, &QPushButton::clicked, this, [this] { Default_Click(); });
    // Comes last because it fills controls that all four page builders create and looks up group
    // boxes that are found only once their pages are in Tabs.
    Form_Load();
}

QWidget *IDS_Setup::sourcePage() {
    auto *page = new QWidget;
    VideoInput = new QComboBox(page);
    VideoStandard = new QComboBox(page);
    AGC = new QCheckBox(page);
    auto *sync = new QWidget(page);
    auto *syncRow = new QHBoxLayout(sync);
    auto *syncGroup = new QButtonGroup(this);
    for (std::size_t i = 0; i < SyncLevel.size(); ++i) {
        SyncLevel[i] = new QRadioButton(sync);
        syncGroup->addButton(SyncLevel[i], static_cast<int>(i));
        syncRow->addWidget(SyncLevel[i]);
    }
    auto *form = new QFormLayout(page);
    form->addRow(Label[5], VideoInput);
    form->addRow(Label[8], VideoStandard);
    form->addRow(QString(), AGC);
    form->addRow(Label[13], sync);
    // The list position itself is the number sent to the board. The list is still empty here, and
    // Form_Load blocks its signals while filling it.
    connect(VideoInput, &QComboBox::currentIndexChanged, this,
            [this](int index) { lastResult_ = iss_SetVideoInput(board(), index); });
    connect(VideoStandard, &QComboBox::currentIndexChanged, this,
            [this](int index) { lastResult_ = iss_SetVideoMode(board(), index); });
    connect(AGC, &QCheckBox::toggled, this,
            [this](bool on) { lastResult_ = iss_SetAGC(board(), on ? 1 : 0); });
    for (std::size_t i = 0; i < SyncLevel.size(); ++i)
        connect(SyncLevel[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // A switch toggles two buttons, one off and one on. Only the one going on sends, so
            // moving from 75 mv to 125 mv makes a single call with 1.
            if (on) lastResult_ = iss_SetSyncLevel(board(), static_cast<int>(i));
        });
    return page;
}

QWidget *IDS_Setup::displayPage() {
    auto *page = new QWidget;
    // The ranges are set before the signals are connected and every bar starts at 0, so building
    // the page sends nothing to the board.
    Contrast = scrollBar(page, 511);
    Brightness = scrollBar(page, 255);
    SatU = scrollBar(page, 511);
    SatV = scrollBar(page, 511);
    Hue = scrollBar(page, 256);
    Mirror = new QCheckBox(page);
    auto *form = new QFormLayout(page);
    form->addRow(Label[7], Contrast);
    form->addRow(Label[9], Brightness);
    form->addRow(Label[11], SatU);
    form->addRow(Label[10], SatV);
    form->addRow(Label[12], Hue);
    form->addRow(QString(), Mirror);
    connect(Contrast, &QScrollBar::valueChanged, this,
            [this](int value) { lastResult_ = iss_SetContrast(board(), value); });
    connect(Brightness, &QScrollBar::valueChanged, this,
            [this](int value) { lastResult_ = iss_SetBrightness(board(), value); });
    // The library takes both saturations in one call, so either bar triggers a send that reads the
    // two of them.
    connect(SatU, &QScrollBar::valueChanged, this, [this] { Saturation_Change(); });
    connect(SatV, &QScrollBar::valueChanged, this, [this] { Saturation_Change(); });
    connect(Hue, &QScrollBar::valueChanged, this,
            [this](int value) { lastResult_ = iss_SetHue(board(), value); });
    connect(Mirror, &QCheckBox::toggled, this, [this](bool on) {
        lastResult_ = iss_SetRopEffect(board(), IS_SET_ROP_MIRROR_LR, on ? 1 : 0, 0);
    });
    return page;
}

QWidget *IDS_Setup::formatPage() {
    auto *page = new QWidget;
    auto *displayFrame = new QGroupBox(page);
    // Form_Load finds this box by its object name and uses the result without a test, so the name
    // must be changed in both places or in neither. The same holds for the other two boxes.
    displayFrame->setObjectName(QStringLiteral("DisplayModeFrame"));
    auto *displayColumn = new QVBoxLayout(displayFrame);
    auto *displayGroup = new QButtonGroup(this);
    for (std::size_t i = 0; i < DisplayMode.size(); ++i) {
        DisplayMode[i] = new QRadioButton(displayFrame);
        displayGroup->addButton(DisplayMode[i]);
        displayColumn->addWidget(DisplayMode[i]);
    }
    auto *formatFrame = new QGroupBox(page);
    formatFrame->setObjectName(QStringLiteral("FormatFrame"));
    auto *formatColumn = new QVBoxLayout(formatFrame);
    auto *formatGroup = new QButtonGroup(this);
    for (std::size_t i = 0; i < ColMode.size(); ++i) {
        ColMode[i] = new QRadioButton(formatFrame);
        formatGroup->addButton(ColMode[i]);
        formatColumn->addWidget(ColMode[i]);
        // The button index is the library's colour mode as well as the number OK stores: "RGB 16"
        // is button 2, the mode that ColorModeForDepth gives for a 16-bit screen.
        connect(ColMode[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) lastResult_ = iss_SetColorMode(board(), static_cast<int>(i));
        });
    }
    auto *resolutionFrame = new QGroupBox(page);
    resolutionFrame->setObjectName(QStringLiteral("ResolutionFrame"));
    Resolution = new QComboBox(resolutionFrame);
    auto *resolutionRow = new QFormLayout(resolutionFrame);
    resolutionRow->addRow(Label[6], Resolution);
    auto *layout = new QHBoxLayout(page);
    layout->addWidget(displayFrame);
    layout->addWidget(formatFrame);
    layout->addWidget(resolutionFrame);
    return page;
}

// The engine writes these fields before it shows the window; no signal of this page is connected
// to the board.
QWidget *IDS_Setup::infoPage() {
    auto *page = new QWidget;
    BoardSerial = new QLineEdit(page);
    BoardModel = new QLineEdit(page);
    BoardVersion = new QLineEdit(page);
    BoardDate = new QLineEdit(page);
    BoardID = new QLineEdit(page);
    auto *form = new QFormLayout(page);
    form->addRow(Label[0], BoardSerial);
    form->addRow(Label[1], BoardModel);
    form->addRow(Label[2], BoardVersion);
    form->addRow(Label[3], BoardDate);
    form->addRow(Label[4], BoardID);
    return page;
}

void IDS_Setup::Form_Load() {
    setWindowTitle(QStringLiteral("IDS GmbH - Falcon/Eagle Board Setup"));
    const char *tabs[] = {"Source", "Display", "Format", "Info"};
    for (int i = 0; i < 4; ++i)
        Tabs->setTabText(i, tr0(tabs[i]));
    // The position in this list is the Label index used by the page builders. V stands at 10 and U
    // at 11, so displayPage puts Label[11] beside SatU; reordering here means changing the rows
    // there.
    const char *labels[] = {
        "Serial Number:", "Model:",        "Version:",  "Release date:",   "ID:",
        "Video Input:",   "Resolution:",   "Contrast:", "Video Standard:", "Brightness:",
        "Saturation V:",  "Saturation U:", "Hue:",      "Sync Level:"};
    for (std::size_t i = 0; i < Label.size(); ++i)
        Label[i]->setText(tr0(labels[i]));
    AGC->setText(tr0("Auto Gain"));
    Mirror->setText(tr0("Mirror Image"));
    SyncLevel[0]->setText(QStringLiteral("75 mv"));
    SyncLevel[1]->setText(QStringLiteral("125 mv"));
    const char *displayModes[] = {"DIB", "DirectDraw", "Overlay"};
    for (std::size_t i = 0; i < DisplayMode.size(); ++i)
        DisplayMode[i]->setText(QLatin1String(displayModes[i]));
    const char *colourModes[] = {"YUV 8", "RGB 15", "RGB 16", "RGB 24", "RGB 32"};
    for (std::size_t i = 0; i < ColMode.size(); ++i)
        ColMode[i]->setText(QLatin1String(colourModes[i]));
    findChild<QGroupBox *>(QStringLiteral("DisplayModeFrame"))->setTitle(tr0("Display Mode:"));
    findChild<QGroupBox *>(QStringLiteral("FormatFrame"))->setTitle(tr0("Format:"));
    findChild<QGroupBox *>(QStringLiteral("ResolutionFrame"))->setTitle(tr0("Resolution:"));
    ButtonOk->setText(tr0("OK"));
    Default->setText(tr0("Default"));
    // Adding the first item to an empty list selects it, which would switch the board to input 0.
    // The blockers last until the method returns and so cover the later resets to -1 too.
    const QSignalBlocker inputs(VideoInput), standards(VideoStandard);
    VideoInput->clear();
    // The four composite inputs take positions 0 to 3 and the four S-Video inputs 4 to 7, so
    // "S-Video Input 1" is sent as 4.
    for (int i = 1; i <= 4; ++i)
        VideoInput->addItem(tr0("Composite Video-In") + QStringLiteral(" %1").arg(i));
    for (int i = 1; i <= 4; ++i)
        VideoInput->addItem(tr0("S-Video Input") + QStringLiteral(" %1").arg(i));
    // Nothing is selected until Form_Activate learns the board's input.
    VideoInput->setCurrentIndex(-1);
    VideoStandard->clear();
    for (const char *standard : {"PAL", "NTSC", "SECAM", "AUTO"})
        VideoStandard->addItem(QLatin1String(standard));
    VideoStandard->setCurrentIndex(-1);
    Resolution->clear();
    for (const char *size : {"Small Size (160x120)", "Half Size (320x240)", "Half Size (352x288)",
                             "Full Resolution NTSC (640x480)", "Full Resolution PAL (768x576)"})
        Resolution->addItem(tr0(size));
}

// The base class result is kept in a local first, because Form_Activate runs pending events and
// the dialog may be gone when it returns.
bool IDS_Setup::event(QEvent *event) {
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate) Form_Activate();
    return handled;
}

// A Tag whose conversion does not complete gives 0.
std::int32_t IDS_Setup::board() const {
    std::int32_t number = 0;
    basic::resumeNext([&] { number = basic::toInt32(basic::numericValue(Tag)); });
    return number;
}

void IDS_Setup::Form_Activate() {
    // The events run next can close and delete this dialog, so the pointer is tested before any
    // member is touched.
    QPointer<IDS_Setup> self(this);
    QCoreApplication::processEvents();
    if (!self) return;
    const HIDS b = board();
    // IS_GET_VALUE in place of a value makes the set function return the current setting instead
    // of changing it.
    showValue(Contrast, iss_SetContrast(b, IS_GET_VALUE));
    showValue(Brightness, iss_SetBrightness(b, IS_GET_VALUE));
    showValue(Hue, iss_SetHue(b, IS_GET_VALUE));
    const int agc = iss_SetAGC(b, IS_GET_VALUE);
    if (agc == 0 || agc == 1) AGC->setChecked(agc == 1);
    // Both saturations are read before either shows: the change handler sends U and V
    // together, and showing U beside a stale V would overwrite the board's V.
    const int u = iss_SetSaturation(b, IS_GET_VALUE, -1);
    const int v = iss_SetSaturation(b, -1, IS_GET_SATURATION_V);
    {
        const QSignalBlocker blockU(SatU), blockV(SatV);
        showValue(SatU, u);
        showValue(SatV, v);
    }
    // Makes up for the two blocked signals with one send of the complete pair.
    Saturation_Change();
    showOption(SyncLevel, iss_SetSyncLevel(b, IS_GET_VALUE));
    showIndex(VideoInput, iss_SetVideoInput(b, IS_GET_VALUE));
    iss_SetVideoMode(b, IS_GET_VALUE);
    showIndex(VideoStandard, iss_SetVideoMode(b, IS_GET_VALUE));
    // Only modes 0 to 4 have a button; the 7 that belongs to an 8-bit screen leaves the choice as
    // it was.
    showOption(ColMode, iss_SetColorMode(b, IS_GET_VALUE));
}

void IDS_Setup::Saturation_Change() {
    lastResult_ = iss_SetSaturation(board(), SatU->value(), SatV->value());
}

// These numbers match the defaults in BoardSettings. Each bar that moves informs the board through
// its handler, but nothing is stored until OK.
void IDS_Setup::Default_Click() {
    Contrast->setValue(256);
    Brightness->setValue(128);
    SatU->setValue(254);
    SatV->setValue(180);
    Hue->setValue(128);
}

// The section follows from Tag: for board 1 the value goes as decimal text into "FEB00001". Each
// key is a separate guarded step.
void IDS_Setup::store(const char *key, int value) {
    basic::resumeNext([&] {
        settings::saveSetting(QLatin1String(idsfalcon::SettingsApplication),
                              idsfalcon::BoardSection(board()), QLatin1String(key),
                              QString::number(value));
    });
}

void IDS_Setup::ButtonOk_Click() {
    store("Contrast", Contrast->value());
    store("Brightness", Brightness->value());
    store("SatU", SatU->value());
    store("SatV", SatV->value());
    store("Hue", Hue->value());
    store("AGC", AGC->isChecked() ? 1 : 0);
    // With neither button checked nothing is written, and an earlier SyncLevel entry stays.
    for (std::size_t i = 0; i < SyncLevel.size(); ++i)
        if (SyncLevel[i]->isChecked()) store("SyncLevel", static_cast<int>(i));
    store("VideoInput", VideoInput->currentIndex());
    store("VideoMode", VideoStandard->currentIndex());
    // 6 is stored when no format button is checked; otherwise the first checked index replaces it,
    // for example 3 for "RGB 24".
    int colourMode = 6;
    for (std::size_t i = 0; i < ColMode.size(); ++i)
        if (ColMode[i]->isChecked()) {
            colourMode = static_cast<int>(i);
            break;
        }
    store("ColorMode", colourMode);
    store("Mirror", Mirror->isChecked() ? 1 : 0);
    close();
}
