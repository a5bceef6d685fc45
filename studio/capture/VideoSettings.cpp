/*
 * Fills a modal dialog from the capture record in StudioGlobals and writes the edits back when the
 * user presses OK. The constructor builds the controls and the two Yield items; Form_Load adds the
 * percentages and must run before the values mean anything. Each list's item index is itself the
 * stored value, so item order is part of the data. The helpers keep a stored value that a control
 * cannot show, instead of replacing it on OK. Defaults changes the controls alone, so Cancel still
 * leaves the record as it was.
 */
#include "studio/capture/VideoSettings.h"

#include "common/windowsapi/WindowsAPI.h"
#include "platform/basic/Numeric.h"
#include "platform/basic/RuntimeError.h"
#include "platform/ui/MessageBox.h"
#include "studio/StudioGlobals.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <limits>
#include <optional>

namespace studio {
namespace {

constexpr int HighestDropPercent = 100;
constexpr std::int32_t LargestNumber = std::numeric_limits<std::int32_t>::max();

// The position here is the index into labels, which Headings and buildLayout use as a bare number;
// moving a text means changing both.
const char *const LabelTexts[] = {
    "It is recommend that only advanced users change this parameters.",
    "Capture operation:",
    "Video Buffers:",
    "Memory & Disk:",
    "Audio Buffers:",
    "AVI File:",
    "Max. Index Size:",
    "Dropped Frames:",
    "Chunk Granularity:",
    "Warning: Some devices cannot support Multi-threading...",
};
// The section titles set in bold: "Capture operation:", "Memory & Disk:", "AVI File:" and "Dropped
// Frames:".
constexpr int Headings[] = {1, 3, 5, 7};

QString fieldText(capture::UINT32 value) {
    return basic::numberText(double(value), basic::SignSpace::With);
}

// The leading number of the text, rounded half to even; nothing when it is negative or does
// not fit 32 bits, which the capture set-up cannot hold.
std::optional<capture::UINT32> fieldNumber(const QString &text) {
    try {
        const std::int32_t number = basic::toInt32(basic::numericValue(text));
        // The sign is tested after rounding, so -0.4 becomes 0 and passes while -0.6 becomes -1
        // and is refused.
        if (number < 0) return std::nullopt;
        return static_cast<capture::UINT32>(number);
    } catch (const basic::RuntimeError &) {
        return std::nullopt;
    }
}

// A list shows a stored value only when it has an item for it.
int listIndexFor(capture::UINT32 value, int itemCount) {
    // The unsigned comparison also catches huge values: with 101 items, 100 gives index 100, while
    // 101 or 4294967295 gives -1, no selection.
    return value < capture::UINT32(itemCount) ? int(value) : -1;
}

// The counterpart of listIndexFor: no selection returns the kept value. A stored percentage of 150
// shows as an empty choice and survives OK unless the user picks an item.
capture::UINT32 valueOfList(const ui::ComboBox *list, capture::UINT32 kept) {
    return list->ListIndex() >= 0 ? capture::UINT32(list->ListIndex()) : kept;
}

// A flag the box shows as it stands keeps its stored value, even one other than 0 or 1.
capture::BOOL32 valueOfCheck(const ui::CheckBox *box, capture::BOOL32 kept) {
    // For a stored 5 the box shows 1; left checked, 5 stays, and once unchecked, 0 is stored.
    return box->Value() == (kept != 0 ? 1 : 0) ? kept : box->Value();
}

} // namespace

VideoSettings::VideoSettings()
    : Yield(new ui::ComboBox(this))
    , VideoBuffers(new QLineEdit(this))
    , AudioBuffers(new QLineEdit(this))
    , DOSBuffers(new ui::CheckBox(QStringLiteral("Use DOS buffers"), this))
    , DisableCache(new ui::CheckBox(QStringLiteral("Disable Write Cache"), this))
    , MaxIndexSize(new QLineEdit(this))
    , Chunk(new QLineEdit(this))
    , DroppedFrames(new ui::ComboBox(this))
    , ok(new QPushButton(QStringLiteral("OK"), this))
    , Command1(new QPushButton(QStringLiteral("Cancel"), this))
    , SetDefaults(new QPushButton(QStringLiteral("Defaults"), this)) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    for (int index = 0; index < int(labels.size()); ++index)
        labels[index] = new ui::Label(QString::fromLatin1(LabelTexts[index]), this);
    QFont heading(QStringLiteral("MS Sans Serif"));
    heading.setBold(true);
    for (int index : Headings)
        labels[index]->setFont(heading);
    // Item 0 stands for a stored fYield of 0 and item 1 for 1; the order must stay, because the
    // index is written to the record.
    Yield->AddItem(QStringLiteral("Exclusive Task (Recommended)"));
    Yield->AddItem(QStringLiteral("Background Task (Multi-Threading)"));
    MaxIndexSize->setToolTip(QStringLiteral("This parameter controls the maximum number of "
                                            "frames captured (default: 324000 = 3 hours)"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text field
    // would then press one of them.
    for (QPushButton *button : {ok, Command1, SetDefaults})
        button->setAutoDefault(false);
    // Needs the labels to exist already, since it places them by index.
    buildLayout();
    connect(ok, &QPushButton::clicked, this, [this] { ok_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(SetDefaults, &QPushButton::clicked, this, [this] { SetDefaults_Click(); });
}

// Four columns hold two label and field pairs side by side; headings and lists span all four. The
// multi-threading warning, labels[9], sits right under the Yield list it concerns.
void VideoSettings::buildLayout() {
    auto *grid = new QGridLayout(this);
    grid->addWidget(labels[0], 0, 0, 1, 4);
    grid->addWidget(labels[1], 1, 0, 1, 4);
    grid->addWidget(Yield, 2, 0, 1, 4);
    grid->addWidget(labels[9], 3, 0, 1, 4);
    grid->addWidget(labels[2], 4, 0);
    grid->addWidget(VideoBuffers, 4, 1);
    grid->addWidget(labels[4], 4, 2);
    grid->addWidget(AudioBuffers, 4, 3);
    grid->addWidget(labels[3], 5, 0, 1, 4);
    grid->addWidget(DOSBuffers, 6, 0, 1, 2);
    grid->addWidget(DisableCache, 6, 2, 1, 2);
    grid->addWidget(labels[5], 7, 0, 1, 4);
    grid->addWidget(labels[6], 8, 0);
    grid->addWidget(MaxIndexSize, 8, 1);
    grid->addWidget(labels[8], 8, 2);
    grid->addWidget(Chunk, 8, 3);
    grid->addWidget(labels[7], 9, 0, 1, 4);
    grid->addWidget(DroppedFrames, 10, 0, 1, 4);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(SetDefaults);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(Command1);
    grid->addLayout(buttons, 11, 0, 1, 4);
}

void VideoSettings::Form_Load() {
    // Starting at 0 without gaps makes the item index equal the percentage. The items are
    // appended, so a second call on the same dialog would double the list.
    for (int percent = 0; percent <= HighestDropPercent; ++percent)
        DroppedFrames->AddItem(QStringLiteral("Warn when drop ") +
                               basic::numberText(percent, basic::SignSpace::With) +
                               QStringLiteral(" % of frames"));
    const capture::CAPTUREPARMS &parms = Globals.CaptureParms;
    Yield->setListIndex(listIndexFor(capture::UINT32(parms.fYield), Yield->ListCount()));
    VideoBuffers->setText(fieldText(parms.wNumVideoRequested));
    AudioBuffers->setText(fieldText(parms.wNumAudioRequested));
    MaxIndexSize->setText(fieldText(parms.dwIndexSize));
    Chunk->setText(fieldText(parms.wChunkGranularity));
    DOSBuffers->setValue(parms.fUsingDOSMemory != 0);
    DisableCache->setValue(parms.fDisableWriteCache != 0);
    DroppedFrames->setListIndex(
        listIndexFor(parms.wPercentDropForError, DroppedFrames->ListCount()));
}

// A number the record cannot hold is told, and the dialog stays open with nothing stored.
void VideoSettings::ok_Click() {
    // Ties each text box to the name used in its error message and to the number parsed from it.
    struct Field {
        QLineEdit *box;
        const char *name;
        std::optional<capture::UINT32> value;
    };
    // The order matters: the assignments to the record below pick the values by position, 0 to 3.
    Field fields[] = {{VideoBuffers, "Video Buffers", {}},
                      {AudioBuffers, "Audio Buffers", {}},
                      {MaxIndexSize, "Max. Index Size", {}},
                      {Chunk, "Chunk Granularity", {}}};
    // Checks all four boxes before anything is stored, stopping at the first bad one and giving it
    // the focus, so the record never ends up half updated.
    for (Field &field : fields) {
        field.value = fieldNumber(field.box->text());
        if (field.value) continue;
        ui::MsgBox(QString::fromLatin1(field.name) +
                       QStringLiteral(" must be a whole number from 0 to ") +
                       QString::number(LargestNumber) + QStringLiteral("."),
                   ui::vbExclamation);
        field.box->setFocus();
        return;
    }
    // From here every field holds a value, so the dereferences below are valid.
    capture::CAPTUREPARMS &parms = Globals.CaptureParms;
    parms.fYield = capture::BOOL32(valueOfList(Yield, capture::UINT32(parms.fYield)));
    parms.wNumVideoRequested = *fields[0].value;
    parms.wNumAudioRequested = *fields[1].value;
    parms.fUsingDOSMemory = valueOfCheck(DOSBuffers, parms.fUsingDOSMemory);
    parms.fDisableWriteCache = valueOfCheck(DisableCache, parms.fDisableWriteCache);
    parms.dwIndexSize = *fields[2].value;
    parms.wChunkGranularity = *fields[3].value;
    parms.wPercentDropForError = valueOfList(DroppedFrames, parms.wPercentDropForError);
    accept();
}

void VideoSettings::Command1_Click() {
    reject();
}

// Sets the controls without touching the record; the values count only once ok_Click stores them.
void VideoSettings::SetDefaults_Click() {
    Yield->setListIndex(1);
    VideoBuffers->setText(QStringLiteral("0"));
    AudioBuffers->setText(QStringLiteral("0"));
    DOSBuffers->setValue(0);
    DisableCache->setValue(1);
    MaxIndexSize->setText(QStringLiteral("324000"));
    Chunk->setText(QStringLiteral("0"));
    // Index 10 is the 10 % item, which exists only after Form_Load has filled the list.
    DroppedFrames->setListIndex(10);
}

// The labels pass their presses on to the form, so both drag it.
void VideoSettings::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) windowsapi::DragForm(this);
}

// QDialog's accept and reject both come through here, so OK, Cancel and Escape all drop the
// default instance before the dialog closes.
void VideoSettings::done(int result) {
    forgetDefaultInstance();
    QDialog::done(result);
}

} // namespace studio
