/*
 * Moves the image settings between the store and the controls, which hold the only working copy
 * while the dialog is open. Load fills the controls, the click handlers change nothing but
 * controls, and Store hands their values to the writer. stampOptions reads the same controls into
 * an options object, so a preview needs no stored values. The background colour is a single
 * setting shown in three samples, so code that sets it must set all three.
 */
#include "common/settingsdialog/ImagePage.h"

#include "common/programsettings/ProgramSettings.h"
#include "common/settingsdialog/ControlValues.h"
#include "common/settingsdialog/SettingsHost.h"
#include "common/settingsdialog/SettingsWriter.h"
#include "common/settingsdialog/StampSample.h"
#include "common/windowsapi/WindowsAPI.h"
#include "platform/basic/RuntimeError.h"
#include "platform/shell/Folders.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/CommonDialog.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageBox.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

namespace settingsdialog {

namespace {

const QString Section = QStringLiteral("IMAGE");
// The stored position is an index into this list, for example 3 for Center. Reordering the list or
// inserting a place would change the meaning of positions already stored.
const QStringList Positions = {
    QStringLiteral("Top Left"),     QStringLiteral("Top Center"),  QStringLiteral("Top Right"),
    QStringLiteral("Center"),       QStringLiteral("Bottom Left"), QStringLiteral("Bottom Center"),
    QStringLiteral("Bottom Right"),
};
// Kept as text in the stored form, so that the default passes through colourOf just as a stored
// colour does.
const QString White = QStringLiteral("&H00FFFFFF&");
// Serves both as the top of the slider's range and as the value whose caption sets the label's
// width.
constexpr int MostCompression = 100;

// The marker %1 takes the number and the percent sign after it stays: 50 gives "JPEG Compression
// (50%)".
QString compressionCaption(int percent) {
    return QStringLiteral("JPEG Compression (%1%)").arg(percent);
}

// Keeps the low 24 bits, the three colour bytes, and drops anything above them. A parsed -1
// becomes 0xFFFFFF.
std::uint32_t colourOf(const QString &stored) {
    return static_cast<std::uint32_t>(programsettings::LeadingInteger(stored)) & 0xFFFFFFu;
}

// Only the number 1 means on; a stored -1 or 2 reads as off.
bool flagOn(const QString &stored) {
    return programsettings::LeadingNumber(stored) == 1;
}

} // namespace

// Keeps a reference to setup, not a copy, so setup must outlive the page. The controls get their
// stored values in Load, not here.
ImagePage::ImagePage(const SettingsDialogSetup &setup, QWidget *parent)
    : QWidget(parent)
    , FTPFilename(new QLineEdit(this))
    , Compression(new QSlider(Qt::Horizontal, this))
    , CompressionLabel(new ui::Label(QString(), this))
    , SaveaCopy(new ui::CheckBox(QStringLiteral("Save a copy on a Local Drive"), this))
    , ArchivePath(new ui::Label(QString(), this))
    , BrowseButton(new QPushButton(QStringLiteral("Browse"), this))
    , InsertTime(new ui::CheckBox(QStringLiteral("Insert Time:"), this))
    , InsertDate(new ui::CheckBox(QStringLiteral("Insert Date:"), this))
    , InsertText(new ui::CheckBox(QStringLiteral("Insert Text:"), this))
    , TimePosition(new ui::ComboBox(this))
    , DatePosition(new ui::ComboBox(this))
    , TextPosition(new ui::ComboBox(this))
    , TimeForecolor(new QPushButton(QStringLiteral("Forecolor"), this))
    , DateForecolor(new QPushButton(QStringLiteral("Forecolor"), this))
    , TextForeColor(new QPushButton(QStringLiteral("Forecolor"), this))
    , TimeSample(new StampSample(this))
    , DateSample(new StampSample(this))
    , TextSample(new StampSample(this))
    , BackColor(new QPushButton(QStringLiteral("Set Backcolor Color"), this))
    , Transparent(new ui::CheckBox(QStringLiteral("Use Transparent Background"), this))
    , TextString(new QLineEdit(this))
    , setup_(setup) {
    FTPFilename->setToolTip(QStringLiteral("Filename that will be saved on remote server"));
    // 0 to 100, not 1 to 100: a missing COMPRESSION (quality 100) shows and stores unchanged.
    Compression->setRange(0, MostCompression);
    // Set before the signal is connected, so the caption does not follow by itself; the call at
    // the end of the constructor brings it up to date.
    Compression->setValue(50);
    Compression->setToolTip(QStringLiteral(
        "Filename compression (if you increase compression you will decrease quality)"));
    SaveaCopy->setToolTip(
        QStringLiteral("Webcam Morvanel can save which image to your hard disk."));
    Transparent->setToolTip(QStringLiteral("Background / Transparent"));
    // The arg call replaces all three %1 markers with the program's own marker character, so the
    // webcam shows %DATE and the baby monitor &DATE.
    TextString->setToolTip(
        QStringLiteral("The caption: %1DATE, %1TIME and %1NEXT give the date, the time and the "
                       "next publication time")
            .arg(setup.isWebcam() ? QLatin1Char('%') : QLatin1Char('&')));

    auto *layout = new QGridLayout(this);
    layout->addWidget(new ui::Label(QStringLiteral("Filename:"), this), 0, 0);
    layout->addWidget(FTPFilename, 0, 1, 1, 3);
    layout->addWidget(CompressionLabel, 1, 0);
    layout->addWidget(Compression, 1, 1, 1, 3);
    layout->addWidget(SaveaCopy, 2, 0, 1, 4);
    layout->addWidget(ArchivePath, 3, 0, 1, 3);
    layout->addWidget(BrowseButton, 3, 3);
    // Each stamp takes one grid row: tick box, place, colour button and sample. The sample is also
    // what ties a colour button to its handler, since ForeColor_Click is told only which sample to
    // recolour.
    const std::tuple<ui::CheckBox *, ui::ComboBox *, QPushButton *, StampSample *> stamps[] = {
        {InsertTime, TimePosition, TimeForecolor, TimeSample},
        {InsertDate, DatePosition, DateForecolor, DateSample},
        {InsertText, TextPosition, TextForeColor, TextSample},
    };
    int row = 4;
    for (const auto &[insert, position, forecolor, sample] : stamps) {
        layout->addWidget(insert, row, 0);
        layout->addWidget(position, row, 1);
        layout->addWidget(forecolor, row, 2);
        layout->addWidget(sample, row++, 3);
        // The lambda copies the sample pointer, because the loop's own variable is gone by the
        // time the button is clicked.
        connect(forecolor, &QPushButton::clicked, this,
                [this, sample = sample] { ForeColor_Click(sample); });
    }
    layout->addWidget(TextString, row++, 0, 1, 4);
    layout->addWidget(BackColor, row, 0, 1, 2);
    layout->addWidget(Transparent, row++, 2, 1, 2);
    // The stamps fill rows 4 to 6, the caption 7 and the background controls 8, so row is now 9.
    // This empty row takes the spare height and keeps the controls together at the top.
    layout->setRowStretch(row, 1);

    // The caption grows by two digits on the way to 100 %: its column keeps room for the
    // widest form, so the dialog opens wide enough to show it whole.
    CompressionLabel->setMinimumWidth(
        CompressionLabel->fontMetrics().horizontalAdvance(compressionCaption(MostCompression)));
    connect(Compression, &QSlider::valueChanged, this, [this] { Compression_Change(); });
    SaveaCopy->Click = [this] { SaveaCopy_Click(); };
    connect(BrowseButton, &QPushButton::clicked, this, [this] { BrowseButton_Click(); });
    connect(BackColor, &QPushButton::clicked, this, [this] { BackColor_Click(); });
    Compression_Change();
}

QString ImagePage::read(const char *key, const QString &defaultValue) const {
    return programsettings::ReadSetting(setup_.Application, Section, QLatin1String(key),
                                        defaultValue);
}

// Can run again on the same page: controls are overwritten, and the position lists are emptied
// before they are filled. A key that is missing from the store takes the default given at its read
// call.
void ImagePage::Load(const QString &programTitle, const QString &currentFolder) {
    FTPFilename->setText(read("FILENAME", QStringLiteral("webcam.jpg")));
    setValueInRange(*Compression, read("COMPRESSION", QStringLiteral("0")));
    // The slider emits valueChanged only when its value really changes, so the caption is set
    // outright.
    Compression_Change();
    // The baby monitor's dialog offers the archive copy from the start; the webcam's does not.
    const QString copyDefault = setup_.isWebcam() ? QStringLiteral("0") : QStringLiteral("1");
    SaveaCopy->setValue(flagOn(read("SAVEACOPY", copyDefault)) ? 1 : 0);
    // Brings the folder label and Browse into line with the tick just loaded.
    SaveaCopy_Click();
    ArchivePath->setCaption(shell::withTrailingSlash(read("PATH", currentFolder)));

    InsertTime->setValue(flagOn(read("TIME", QStringLiteral("0"))) ? 1 : 0);
    InsertDate->setValue(flagOn(read("DATE", QStringLiteral("0"))) ? 1 : 0);
    InsertText->setValue(flagOn(read("TEXT", QStringLiteral("0"))) ? 1 : 0);
    TimeSample->setForeColor(colourOf(read("TIMECOLOR", White)));
    DateSample->setForeColor(colourOf(read("DATECOLOR", White)));
    TextSample->setForeColor(colourOf(read("TEXTCOLOR", White)));
    // One stored colour goes to all three samples. BackColor_Click does the same, which is why
    // Store and stampOptions need to read only TimeSample.
    const std::uint32_t back = colourOf(read("BACK", QStringLiteral("0")));
    for (StampSample *sample : {TimeSample, DateSample, TextSample})
        sample->setBackColor(back);
    Transparent->setValue(flagOn(read("TRANS", QStringLiteral("1"))) ? 1 : 0);
    TextString->setText(read("TEXTSTRING", programTitle));

    const std::pair<ui::ComboBox *, const char *> lists[] = {
        {TimePosition, "TIMEPOS"}, {DatePosition, "DATEPOS"}, {TextPosition, "TEXTPOS"}};
    for (const auto &[list, key] : lists) {
        list->Clear();
        for (const QString &position : Positions)
            list->AddItem(position);
        // Starts with no place chosen. If the stored index is not applied, the list stays at -1,
        // and Store and stampOptions pass that -1 on.
        list->setCurrentIndex(-1);
        basic::resumeNext([&] { setListIndexInRange(*list, read(key, QStringLiteral("0"))); });
    }
}

void ImagePage::Compression_Change() {
    CompressionLabel->setCaption(compressionCaption(Compression->value()));
}

// Only the enabled state changes. The folder text stays in the label, so Store writes PATH even
// while copying is off.
void ImagePage::SaveaCopy_Click() {
    const bool copying = SaveaCopy->Value() == 1;
    ArchivePath->setEnabled(copying);
    BrowseButton->setEnabled(copying);
}

void ImagePage::BrowseButton_Click() {
    const QString title = setup_.isWebcam() ? ui::applicationTitle() : QStringLiteral("Directory");
    const QString chosen =
        windowsapi::BrowseForFolder(window(), title, windowsapi::BrowseStyle::NewStyle);
    // An empty result means no folder was chosen, and the present one is kept.
    if (!chosen.isEmpty()) ArchivePath->setCaption(chosen);
}

// The sample itself holds the colour: it gives the dialog its starting value and takes the result,
// and Store and stampOptions read it from there.
void ImagePage::ForeColor_Click(StampSample *sample) {
    ui::CommonDialog colours(window());
    colours.Color = sample->ForeColor();
    colours.ShowColor();
    sample->setForeColor(colours.Color);
}

void ImagePage::BackColor_Click() {
    ui::CommonDialog colours(window());
    // Any of the three samples would do as the starting colour, since they share one background.
    colours.Color = TextSample->BackColor();
    colours.ShowColor();
    for (StampSample *sample : {TimeSample, DateSample, TextSample})
        sample->setBackColor(colours.Color);
}

// Reads only the controls, so it reflects edits that were never stored. A place list without a
// selection gives -1.
imagestamp::ImageStampOptions ImagePage::stampOptions() const {
    imagestamp::ImageStampOptions options;
    options.Time = InsertTime->Value() == 1;
    options.Date = InsertDate->Value() == 1;
    options.Text = InsertText->Value() == 1;
    options.TimeColor = TimeSample->ForeColor();
    options.DateColor = DateSample->ForeColor();
    options.TextColor = TextSample->ForeColor();
    options.Back = TimeSample->BackColor();
    options.Transparent = Transparent->Value() != 0;
    options.TextString = TextString->text();
    options.TimePos = TimePosition->ListIndex();
    options.DatePos = DatePosition->ListIndex();
    options.TextPos = TextPosition->ListIndex();
    options.FileName = FTPFilename->text();
    // The slider counts compression and the options count quality, so 30 becomes 70 and 0 becomes
    // full quality, 100. Store writes the slider's own number, because Load puts it straight back
    // on the slider.
    options.Quality = 100 - Compression->value();
    options.SaveACopy = SaveaCopy->Value() == 1;
    options.ArchiveFolder = ArchivePath->Caption();
    return options;
}

// Keys here must match those in Load, or a setting would be written under one name and read under
// another. Nothing is checked or converted on the way: tick boxes store their Value, colours their
// number and places their list index.
void ImagePage::Store(SettingsWriter &writer) const {
    writer.write(Section, QStringLiteral("FILENAME"), FTPFilename->text());
    writer.writeNumber(Section, QStringLiteral("COMPRESSION"), Compression->value());
    writer.writeNumber(Section, QStringLiteral("SAVEACOPY"), SaveaCopy->Value());
    writer.write(Section, QStringLiteral("PATH"), ArchivePath->Caption());
    writer.writeNumber(Section, QStringLiteral("TIME"), InsertTime->Value());
    writer.writeNumber(Section, QStringLiteral("DATE"), InsertDate->Value());
    writer.writeNumber(Section, QStringLiteral("TEXT"), InsertText->Value());
    writer.writeNumber(Section, QStringLiteral("TIMECOLOR"), TimeSample->ForeColor());
    writer.writeNumber(Section, QStringLiteral("DATECOLOR"), DateSample->ForeColor());
    writer.writeNumber(Section, QStringLiteral("TEXTCOLOR"), TextSample->ForeColor());
    writer.writeNumber(Section, QStringLiteral("BACK"), TimeSample->BackColor());
    writer.writeNumber(Section, QStringLiteral("TRANS"), Transparent->Value());
    writer.write(Section, QStringLiteral("TEXTSTRING"), TextString->text());
    writer.writeNumber(Section, QStringLiteral("TIMEPOS"), TimePosition->ListIndex());
    writer.writeNumber(Section, QStringLiteral("DATEPOS"), DatePosition->ListIndex());
    writer.writeNumber(Section, QStringLiteral("TEXTPOS"), TextPosition->ListIndex());
}

} // namespace settingsdialog
