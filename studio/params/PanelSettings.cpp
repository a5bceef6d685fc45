/*
 * Copies the settings of three capture panels between the main window's controls, the shared
 * Globals and one INI file per panel. A table pairs a file suffix with a put function and a take
 * function, and saving and restoring both walk that table. The two functions of a pair meet
 * through key names alone, so a key renamed on one side is no longer found by the other. Reading
 * goes key by key in a chosen order, because setting a control may run its handlers and touch
 * other settings. What those handlers do to the capture file name is undone once the last panel is
 * read.
 */
#include "studio/params/PanelSettings.h"

#include "platform/basic/RuntimeError.h"
#include "platform/protect/DataProtection.h"
#include "studio/StudioGlobals.h"
#include "studio/capture/CaptureModes.h"
#include "studio/window/Master.h"

#include <QFileInfo>
#include <QSettings>
#include <functional>

namespace studio {
namespace {

// The suffix is appended to the whole state file name, extension included. The Panels table below
// refers to these strings by reference, so they must stay defined above it in this file to be
// constructed first.
const QString MoviePanelFile = QStringLiteral(".movie");
const QString ImagePanelFile = QStringLiteral(".image");
const QString MultiplePanelFile = QStringLiteral(".multiple");

Master &master() {
    return Master::instance();
}

// One panel's file while it is written or read.
class PanelFile {
public:
    explicit PanelFile(const QString &fileName)
        : store_(fileName, QSettings::IniFormat) {}

    // The value goes into the QSettings object in memory; writeOut brings it to disk. The file is
    // not emptied beforehand, so a key that a put function skips keeps the value an earlier save
    // gave it.
    void put(const QString &key, const QVariant &value) { store_.setValue(key, value); }
    // Runs apply with the stored value only when the key is there.
    void take(const QString &key, const std::function<void(const QVariant &)> &apply) {
        if (store_.contains(key)) apply(store_.value(key));
    }
    void writeOut(const QString &fileName) {
        // Status tells of a failed write once sync has tried it, so the order of these two lines
        // matters. Left to the destructor of QSettings, the same failure would pass unreported.
        store_.sync();
        if (store_.status() != QSettings::NoError)
            throw basic::RuntimeError(basic::ErrPermissionDenied,
                                      QStringLiteral("The panel settings cannot be written to ") +
                                          fileName);
    }

private:
    QSettings store_;
};

void putList(PanelFile &file, const QString &key, const ui::ComboBox *list) {
    // A negative index means that no entry is selected, and then nothing is put under the key.
    if (list->ListIndex() >= 0) file.put(key, list->ListIndex());
}
void takeList(PanelFile &file, const QString &key, ui::ComboBox *list) {
    file.take(key, [list](const QVariant &value) {
        const int index = value.toInt();
        // The list may hold fewer entries now than when the index was stored. With three entries,
        // 0 to 2 are accepted, while a stored 5 leaves the selection as it is. Text that is not a
        // number converts to 0 and so selects the first entry.
        if (index >= 0 && index < list->ListCount()) list->setListIndex(index);
    });
}
void putButton(PanelFile &file, const QString &key, ui::Toolbar *toolbar, const char *button) {
    file.put(key, toolbar->button(QString::fromLatin1(button)).down());
}
void takeButton(PanelFile &file, const QString &key, ui::Toolbar *toolbar, const char *button) {
    file.take(key, [toolbar, button](const QVariant &value) {
        // An INI file hands the flag back as text; toBool takes "false", "0" and an empty text as
        // false and other text as true.
        toolbar->button(QString::fromLatin1(button)).setValue(value.toBool() ? 1 : 0);
    });
}
void putUpDown(PanelFile &file, const QString &key, const ui::UpDown *control) {
    file.put(key, control->Value());
}
void takeUpDown(PanelFile &file, const QString &key, ui::UpDown *control) {
    file.take(key, [control](const QVariant &value) { control->setValue(value.toInt()); });
}

// The shared stamp colours and AVI texts travel with every panel that uses them.
void putColors(PanelFile &file) {
    // The colours live in Globals, not in a panel, so the image file and the multiple image file
    // carry the same three values, and on restoring the one read last decides.
    file.put(QStringLiteral("Time Color"), Globals.StampTimeColor);
    file.put(QStringLiteral("Date Color"), Globals.StampDateColor);
    file.put(QStringLiteral("Text Color"), Globals.StampTextColor);
}
void takeColors(PanelFile &file) {
    file.take(QStringLiteral("Time Color"),
              [](const QVariant &v) { Globals.StampTimeColor = v.toUInt(); });
    file.take(QStringLiteral("Date Color"),
              [](const QVariant &v) { Globals.StampDateColor = v.toUInt(); });
    file.take(QStringLiteral("Text Color"),
              [](const QVariant &v) { Globals.StampTextColor = v.toUInt(); });
    // The assignments above change plain numbers and redraw nothing, so the swatches are painted
    // once all three colours are in place.
    master().paintSwatches();
}
// The position of a key is the index of its text in Globals.AviOtherInfo. Reordering the names
// would load the texts of existing files into other slots, and a name added here needs a slot
// there.
const char *const AviInfoKeys[] = {"Copyright", "Artist", "Subject",
                                   "Product",   "Source", "Comments"};
void putAviInfo(PanelFile &file, ui::Toolbar *toolbar) {
    putButton(file, QStringLiteral("AVI Info"), toolbar, "writeinfo");
    for (size_t i = 0; i < std::size(AviInfoKeys); ++i)
        file.put(QString::fromLatin1(AviInfoKeys[i]), Globals.AviOtherInfo[i]);
}
void takeAviInfo(PanelFile &file, ui::Toolbar *toolbar) {
    takeButton(file, QStringLiteral("AVI Info"), toolbar, "writeinfo");
    for (size_t i = 0; i < std::size(AviInfoKeys); ++i)
        file.take(QString::fromLatin1(AviInfoKeys[i]),
                  [i](const QVariant &v) { Globals.AviOtherInfo[i] = v.toString(); });
}

// Gathers the stamp controls of one panel, so that a single put and take pair serves both panels
// that have stamps. The pointers are borrowed from the main window and own nothing.
struct StampControls {
    ui::Toolbar *toolbar;
    ui::ComboBox *time;
    ui::ComboBox *date;
    ui::ComboBox *text;
    QLineEdit *caption;
};
void putStamp(PanelFile &file, const StampControls &c) {
    putButton(file, QStringLiteral("Insert Time"), c.toolbar, "time");
    putButton(file, QStringLiteral("Insert Date"), c.toolbar, "date");
    putButton(file, QStringLiteral("Insert Text"), c.toolbar, "text");
    putList(file, QStringLiteral("Time Position"), c.time);
    putList(file, QStringLiteral("Date Position"), c.date);
    putList(file, QStringLiteral("Text Position"), c.text);
    file.put(QStringLiteral("Text"), c.caption->text());
    putColors(file);
}
void takeStamp(PanelFile &file, const StampControls &c) {
    takeButton(file, QStringLiteral("Insert Time"), c.toolbar, "time");
    takeButton(file, QStringLiteral("Insert Date"), c.toolbar, "date");
    takeButton(file, QStringLiteral("Insert Text"), c.toolbar, "text");
    takeList(file, QStringLiteral("Time Position"), c.time);
    takeList(file, QStringLiteral("Date Position"), c.date);
    takeList(file, QStringLiteral("Text Position"), c.text);
    // Capturing the parameter by reference is sound, even for a temporary, because take runs the
    // function before it returns and does not keep it.
    file.take(QStringLiteral("Text"),
              [&c](const QVariant &v) { c.caption->setText(v.toString()); });
    takeColors(file);
}

StampControls imageStamp() {
    Master &m = master();
    return {m.ImageToolbar, m.ImageTimePosition, m.ImageDatePosition, m.ImageTextPosition,
            m.ImageText};
}
StampControls multipleImageStamp() {
    Master &m = master();
    // The stamp buttons of this panel sit on its second toolbar; the AVI info and FTP buttons are
    // looked up on the first one.
    return {m.MultipleImageToolbar2, m.MultipleImageTimePosition, m.MultipleImageDatePosition,
            m.MultipleImageTextPosition, m.MultipleImageText};
}

void putMovie(PanelFile &file) {
    Master &m = master();
    // A rate never set is left out, so a driver's own rate stays.
    if (Globals.MovieFrameRate != 0) file.put(QStringLiteral("Frame Rate"), Globals.MovieFrameRate);
    // A check box value other than 1 is stored as false.
    file.put(QStringLiteral("No Limit"), m.MovieDisableLimit->Value() == 1);
    putUpDown(file, QStringLiteral("Hours"), m.MovieHoursControl);
    putUpDown(file, QStringLiteral("Minutes"), m.MovieMinutesControl);
    putUpDown(file, QStringLiteral("Seconds"), m.MovieSecondsControl);
    putButton(file, QStringLiteral("Audio"), m.MovieToolbar, "audio");
    putList(file, QStringLiteral("Audio Channels"), m.AudioChannels);
    putList(file, QStringLiteral("Audio Bits"), m.AudioBits);
    putList(file, QStringLiteral("Audio Rate"), m.AudioRate);
    putAviInfo(file, m.MovieToolbar);
}
void takeMovie(PanelFile &file) {
    Master &m = master();
    file.take(QStringLiteral("Frame Rate"), [&m](const QVariant &v) {
        const double rate = v.toDouble();
        // The comparison is exact, and this one fractional rate goes through the display's
        // double-click handler because the control takes whole numbers. Other rates are cut to an
        // integer, so 15.5 becomes 15, and a rate below 1 or an unreadable text (0) changes
        // nothing.
        if (rate == 29.97) {
            m.MoviePanel->MovieFrameRateDisplay_DblClick();
        } else if (rate >= 1) {
            m.MovieFrameRateControl->setValue(static_cast<int>(rate));
            m.MoviePanel->MovieFrameRateControl_Change(); // also when the value stood there already
        }
    });
    takeUpDown(file, QStringLiteral("Hours"), m.MovieHoursControl);
    takeUpDown(file, QStringLiteral("Minutes"), m.MovieMinutesControl);
    takeUpDown(file, QStringLiteral("Seconds"), m.MovieSecondsControl);
    // Read after the three counters although it is put before them: whatever setting the counters
    // does to the check box, the stored choice has the last word. The order of keys in the file
    // plays no part, as they are looked up by name.
    file.take(QStringLiteral("No Limit"),
              [&m](const QVariant &v) { m.MovieDisableLimit->setValue(v.toBool() ? 1 : 0); });
    // The switch goes through SetAudioEnabled instead of setting the toolbar button directly, and
    // it comes before the three audio lists are selected.
    file.take(QStringLiteral("Audio"), [](const QVariant &v) { SetAudioEnabled(v.toBool()); });
    takeList(file, QStringLiteral("Audio Channels"), m.AudioChannels);
    takeList(file, QStringLiteral("Audio Bits"), m.AudioBits);
    takeList(file, QStringLiteral("Audio Rate"), m.AudioRate);
    takeAviInfo(file, m.MovieToolbar);
}

// These words serve both as button keys on the trigger toolbar and as the values stored under
// "Trigger", so changing one makes older files lose their trigger.
const char *const TriggerKeys[] = {"manual", "timer", "motion", "joystick"};

// The password is sealed for this user, as in parameter files.
void putMultipleImage(PanelFile &file) {
    Master &m = master();
    putList(file, QStringLiteral("Multiple Image Type"), m.MultipleImageMode);
    putList(file, QStringLiteral("AVI Rate"), m.MultipleImageFrameRate);
    putStamp(file, multipleImageStamp());
    // If no trigger button is down, no key is put; if several were, the last one in the list would
    // be stored.
    for (const char *key : TriggerKeys)
        if (m.TriggerType->button(QString::fromLatin1(key)).down())
            file.put(QStringLiteral("Trigger"), QString::fromLatin1(key));
    putUpDown(file, QStringLiteral("Interval Hours"), m.MultipleImageHoursControl);
    putUpDown(file, QStringLiteral("Interval Minutes"), m.MultipleImageMinutesControl);
    putUpDown(file, QStringLiteral("Interval Seconds"), m.MultipleImageSecondsControl);
    putAviInfo(file, m.MultipleImageToolbar);
    putButton(file, QStringLiteral("Send to FTP Server"), m.MultipleImageToolbar, "ftp");
    const FtpTargetSettings &target = Globals.FtpTarget;
    file.put(QStringLiteral("URL"), target.URL);
    // The port is held in a signed 16-bit field, so 40000 stands there as -25536. The cast to
    // unsigned writes it as 40000, and the reader casts it back the same way.
    file.put(QStringLiteral("Port"), static_cast<std::uint16_t>(target.Port));
    file.put(QStringLiteral("Username"), target.Username);
    file.put(QStringLiteral("Directory"), target.Directory);
    // An empty password is written as an empty text and not left out, so that reading it clears
    // the field. Otherwise the sealed UTF-8 bytes are written as hex digits, which an INI file can
    // hold as plain text.
    file.put(QStringLiteral("Password"),
             target.Password.isEmpty()
                 ? QString()
                 : QString::fromLatin1(protect::protectBytes(target.Password.toUtf8()).toHex()));
}
void takeMultipleImage(PanelFile &file) {
    Master &m = master();
    takeList(file, QStringLiteral("Multiple Image Type"), m.MultipleImageMode);
    takeList(file, QStringLiteral("AVI Rate"), m.MultipleImageFrameRate);
    takeStamp(file, multipleImageStamp());
    // The stored word is compared with the known keys before a button is looked up, so an unknown
    // word is ignored. A match runs the panel's click handler rather than just pressing the
    // button.
    file.take(QStringLiteral("Trigger"), [&m](const QVariant &v) {
        const QString key = v.toString();
        for (const char *each : TriggerKeys)
            if (key == QLatin1String(each))
                m.MultipleImagePanel->TriggerType_ButtonClick(m.TriggerType->button(key));
    });
    takeUpDown(file, QStringLiteral("Interval Hours"), m.MultipleImageHoursControl);
    takeUpDown(file, QStringLiteral("Interval Minutes"), m.MultipleImageMinutesControl);
    takeUpDown(file, QStringLiteral("Interval Seconds"), m.MultipleImageSecondsControl);
    takeAviInfo(file, m.MultipleImageToolbar);
    takeButton(file, QStringLiteral("Send to FTP Server"), m.MultipleImageToolbar, "ftp");
    FtpTargetSettings &target = Globals.FtpTarget;
    file.take(QStringLiteral("URL"), [&](const QVariant &v) { target.URL = v.toString(); });
    file.take(QStringLiteral("Port"), [&](const QVariant &v) {
        target.Port = static_cast<std::int16_t>(static_cast<std::uint16_t>(v.toUInt()));
    });
    file.take(QStringLiteral("Username"),
              [&](const QVariant &v) { target.Username = v.toString(); });
    file.take(QStringLiteral("Directory"),
              [&](const QVariant &v) { target.Directory = v.toString(); });
    // A password sealed for another user stays as it is here; the state file's reader tells.
    file.take(QStringLiteral("Password"), [&](const QVariant &v) {
        if (v.toString().isEmpty()) {
            target.Password.clear();
            return;
        }
        // The hex text is turned back into bytes and unsealed; without a result the assignment is
        // skipped.
        if (const auto plain =
                protect::unprotectBytes(QByteArray::fromHex(v.toString().toLatin1())))
            target.Password = QString::fromUtf8(*plain);
    });
}

// One row of the table: both functions must use the same keys, and the suffix is a reference to a
// string that has to outlive the row.
struct Panel {
    const QString &suffix;
    void (*put)(PanelFile &);
    void (*take)(PanelFile &);
};

void putImage(PanelFile &file) {
    putStamp(file, imageStamp());
}
void takeImage(PanelFile &file) {
    takeStamp(file, imageStamp());
}

// Files are written and read in this order. A new panel needs a row here and is then covered by
// listing, saving and restoring alike.
const Panel Panels[] = {{MoviePanelFile, putMovie, takeMovie},
                        {ImagePanelFile, putImage, takeImage},
                        {MultiplePanelFile, putMultipleImage, takeMultipleImage}};

} // namespace

// Lists the names whether or not the files exist; "qnsr.qn2" gives "qnsr.qn2.movie",
// "qnsr.qn2.image" and "qnsr.qn2.multiple".
QStringList panelSettingsFiles(const QString &stateFileName) {
    QStringList files;
    for (const Panel &panel : Panels)
        files << stateFileName + panel.suffix;
    return files;
}

void savePanelSettings(const QString &stateFileName) {
    for (const Panel &panel : Panels) {
        const QString fileName = stateFileName + panel.suffix;
        PanelFile file(fileName);
        panel.put(file);
        // A failure here throws out of the loop: panels already written stay written, and the
        // later ones are not attempted.
        file.writeOut(fileName);
    }
}

void restorePanelSettings(const QString &stateFileName) {
    // The name and its text in the status bar are copied before a control is touched, since the
    // handlers run by the take functions may rename the capture file.
    const QString captureFileName = Globals.CaptureFileName;
    ui::StatusPanel &shownName = master().MasterStatus->panel(QStringLiteral("filename"));
    const QString shownText = shownName.Text();
    for (const Panel &panel : Panels) {
        const QString fileName = stateFileName + panel.suffix;
        if (!QFileInfo(fileName).isFile()) continue;
        PanelFile file(fileName);
        // A runtime error ends the reading of this panel's remaining keys, and the loop goes on
        // with the next file.
        basic::resumeNext([&] { panel.take(file); });
    }
    // Put back after the last panel, so that no later handler can overwrite the name or the text
    // again.
    Globals.CaptureFileName = captureFileName;
    shownName.setText(shownText);
}

} // namespace studio
