/*
 * Builds the modem settings form and moves its values between the controls and the "MODEM" section
 * of the settings tree. One table, reached through modemList, drives the six drop-down lists: the
 * constructor lays them out from it, Load fills and selects from it, and Store writes back under
 * the same keys, so the three stay in step. The two check boxes and the ring slider are handled
 * one by one after the lists. Load has to run before Store, because the lists are empty until then
 * and have no real choice to write. Store leaves the running modem alone and just hands values to
 * the SettingsWriter.
 */
#include "common/settingsdialog/ModemPage.h"

#include "common/programsettings/ProgramSettings.h"
#include "common/settingsdialog/ControlValues.h"
#include "common/settingsdialog/SettingsWriter.h"
#include "platform/basic/RuntimeError.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Label.h"

#include <QGridLayout>
#include <QSlider>

namespace settingsdialog {

namespace {

const QString Section = QStringLiteral("MODEM");

// One row per drop-down list. The list is named by a pointer to member, not by a widget pointer,
// so a single static table serves whichever page object applies it with this->*. The default is
// text because it stands in for a stored value and takes the same path through read: "3" for COM
// picks the fourth item, "COM4:".
struct ModemList {
    ui::ComboBox *ModemPage::*list;
    const char *caption;
    const char *key;
    const char *defaultIndex;
    QStringList items;
};

const ModemList &modemList(int index) {
    static const ModemList lists[] = {
        {&ModemPage::ComPort, "Modem Port:", "COM", "3", {"COM1:", "COM2:", "COM3:", "COM4:"}},
        {&ModemPage::ModemSpeed,
         "Speed:",
         "SPEED",
         "5",
         {"4800 bps", "9600 bps", "19200 bps", "38400 bps", "57600 bps", "115200 bps"}},
        {&ModemPage::Parity, "Parity:", "PARITY", "0", {"None", "Odd", "Even"}},
        {&ModemPage::DataBits, "Data Bits:", "DATABITS", "1", {"7", "8"}},
        {&ModemPage::StopBits, "Stop Bits:", "STOPBITS", "0", {"1", "2"}},
        {&ModemPage::DialMode, "Dial Mode:", "DIALMODE", "1", {"Pulse", "Tone"}},
    };
    // The index is not checked, so callers must stay within 0 to ModemListCount - 1.
    return lists[index];
}
// Has to equal the number of rows in the table above: a larger value would read past its end, a
// smaller one would drop lists from the form, from Load and from Store. The grid rows below the
// lists are counted from it too, so a new list moves them down by itself.
constexpr int ModemListCount = 6;

} // namespace

ModemPage::ModemPage(QString application, QWidget *parent)
    : QWidget(parent)
    , ComPort(new ui::ComboBox(this))
    , ModemSpeed(new ui::ComboBox(this))
    , Parity(new ui::ComboBox(this))
    , DataBits(new ui::ComboBox(this))
    , StopBits(new ui::ComboBox(this))
    , DialMode(new ui::ComboBox(this))
    , AutoAnswer(new ui::CheckBox(QStringLiteral("Auto Answer Phone:"), this))
    , NoRings(new QSlider(Qt::Horizontal, this))
    , Ring_Label(new ui::Label(QString(), this))
    , AskForPassword(new ui::CheckBox(QStringLiteral("Prompt a Password for incoming calls"), this))
    , application_(std::move(application)) {
    // The range starts at 1, which lifts the slider from its initial 0 before the signal is
    // connected. That change goes unheard, which is why the constructor ends by calling
    // NoRings_Change itself; otherwise the ring label would stay empty.
    NoRings->setRange(1, 10);
    auto *layout = new QGridLayout(this);
    for (int index = 0; index < ModemListCount; ++index) {
        const ModemList &entry = modemList(index);
        layout->addWidget(new ui::Label(QLatin1String(entry.caption), this), index, 0);
        layout->addWidget(this->*entry.list, index, 1);
    }
    layout->addWidget(AutoAnswer, ModemListCount, 0);
    layout->addWidget(Ring_Label, ModemListCount + 1, 0);
    layout->addWidget(NoRings, ModemListCount + 1, 1);
    layout->addWidget(AskForPassword, ModemListCount + 2, 0, 1, 2);
    auto *help = new ui::Label(
        QStringLiteral("Look up the serial port of your modem in the system's device list and "
                       "choose it as the modem port. Leave the other settings as they are "
                       "unless you know what your modem needs."),
        this);
    help->setWordWrap(true);
    layout->addWidget(help, ModemListCount + 3, 0, 1, 2);
    // The empty row under the help text takes the spare height, so the controls stay together at
    // the top.
    layout->setRowStretch(ModemListCount + 4, 1);
    connect(NoRings, &QSlider::valueChanged, this, [this] { NoRings_Change(); });
    NoRings_Change();
}

QString ModemPage::read(const char *key, const QString &defaultValue) const {
    return programsettings::ReadSetting(application_, Section, QLatin1String(key), defaultValue);
}

void ModemPage::Load() {
    for (int index = 0; index < ModemListCount; ++index) {
        const ModemList &entry = modemList(index);
        ui::ComboBox *list = this->*entry.list;
        // Clearing first lets Load run again without doubling the items.
        list->Clear();
        for (const QString &item : entry.items)
            list->AddItem(item);
        // A stored index outside the list leaves it without a choice.
        list->setCurrentIndex(-1);
        // Each list has its own resumeNext, so an index that is refused for one list does not keep
        // the following lists and controls from being loaded.
        basic::resumeNext([&] {
            setListIndexInRange(*list, read(entry.key, QLatin1String(entry.defaultIndex)));
        });
    }
    // Just a leading number of 1 ticks the box; 0, 2 or text without a number leaves it clear.
    AutoAnswer->setValue(
        programsettings::LeadingNumber(read("AUTOANSWER", QStringLiteral("0"))) == 1 ? 1 : 0);
    setValueInRange(*NoRings, read("RINGS", QStringLiteral("3")));
    NoRings_Change();
    AskForPassword->setValue(
        programsettings::LeadingNumber(read("ASKFORPASSWORD", QStringLiteral("0"))) == 1 ? 1 : 0);
}

void ModemPage::NoRings_Change() {
    Ring_Label->setCaption(QStringLiteral("Number of rings: ") +
                           programsettings::SignedNumberText(NoRings->value()));
}

void ModemPage::Store(SettingsWriter &writer) const {
    for (int index = 0; index < ModemListCount; ++index) {
        const ModemList &entry = modemList(index);
        // The zero-based position is stored, not the text, so reordering the items in the table
        // would change the meaning of values already saved. A list without a choice is stored as
        // -1.
        writer.writeNumber(Section, QLatin1String(entry.key), (this->*entry.list)->ListIndex());
    }
    writer.writeNumber(Section, QStringLiteral("AUTOANSWER"), AutoAnswer->Value());
    writer.writeNumber(Section, QStringLiteral("RINGS"), NoRings->value());
    // The one number of the tree written without the blank.
    writer.write(Section, QStringLiteral("ASKFORPASSWORD"),
                 AskForPassword->Value() == 1 ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace settingsdialog
