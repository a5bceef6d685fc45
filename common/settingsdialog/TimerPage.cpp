/*
 * Edits when a picture is published, either at one date and time or at an interval made of a first
 * and an optional smaller second unit. Choosing the first unit rebuilds the second list and the
 * limits, so the control handlers depend on one another and Load must restore the values in a
 * fixed order. Spinning the first count down to 0 steps to the next smaller unit. Load and the
 * spin handler both let pending events run midway, and afterwards check that the page still
 * exists. Store writes both modes whichever is selected, so switching modes loses neither.
 */
#include "common/settingsdialog/TimerPage.h"

#include "common/programsettings/ProgramSettings.h"
#include "common/settingsdialog/ControlValues.h"
#include "common/settingsdialog/SettingsWriter.h"
#include "platform/basic/RuntimeError.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Label.h"
#include "platform/ui/UpDown.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QPointer>
#include <QRadioButton>

namespace settingsdialog {

namespace {

const QString Section = QStringLiteral("UPDATE");
const QStringList Units = {QStringLiteral("Days"), QStringLiteral("Hours"),
                           QStringLiteral("Minutes"), QStringLiteral("Seconds")};
// Index of the last entry in Units. A first unit below it has at least one smaller unit to offer.
constexpr int Seconds = 3;

} // namespace

TimerPage::TimerPage(QString application, QWidget *parent)
    : QWidget(parent)
    , UpdateType{new QRadioButton(QStringLiteral("Fixed Date and Time:"), this),
                 new QRadioButton(QStringLiteral("Every:"), this)}
    , FixedDate(new QDateTimeEdit(this))
    , PartIControl(new ui::UpDown(this))
    , PartIDisplay(new ui::Label(QStringLiteral("0"), this))
    , PartIUnit(new ui::ComboBox(this))
    , DoisPontos(new ui::Label(QStringLiteral(":"), this))
    , PartIIControl(new ui::UpDown(this))
    , PartIIDisplay(new ui::Label(QStringLiteral("0"), this))
    , PartIIUnit(new ui::ComboBox(this))
    , Label14(new ui::Label(
          QStringLiteral(
              "If you want to capture a single image on a fixed date and time select the first "
              "option, but if you want to broadcast a live image every time interval  you must "
              "select the other option and adjust the interval to refresh image."),
          this))
    , application_(std::move(application)) {
    FixedDate->setDisplayFormat(QStringLiteral("dd - MMMM - yyyy  ->  HH:mm:ss dddd"));
    // The largest maximum of any unit, so a stored count is not refused before its unit is set.
    PartIControl->setRange(0, 60);
    PartIIControl->setRange(0, 59);
    Label14->setWordWrap(true);

    auto *layout = new QGridLayout(this);
    layout->addWidget(UpdateType[0], 0, 0, 1, 2);
    layout->addWidget(FixedDate, 1, 0, 1, 7);
    layout->addWidget(UpdateType[1], 2, 0, 1, 2);
    layout->addWidget(PartIControl, 3, 0);
    layout->addWidget(PartIDisplay, 3, 1);
    layout->addWidget(PartIUnit, 3, 2);
    layout->addWidget(DoisPontos, 3, 3);
    layout->addWidget(PartIIControl, 3, 4);
    layout->addWidget(PartIIDisplay, 3, 5);
    layout->addWidget(PartIIUnit, 3, 6);
    layout->addWidget(Label14, 4, 0, 1, 7);
    layout->setRowStretch(5, 1);

    // The handlers are attached after the ranges are set, so building the page does not run them.
    PartIUnit->Click = [this] { PartIUnit_Click(); };
    PartIIUnit->Click = [this] { PartIIUnit_Click(); };
    PartIControl->Change = [this] { PartIControl_Change(); };
    PartIIControl->Change = [this] {
        PartIIDisplay->setCaption(QString::number(PartIIControl->Value()));
    };
}

QString TimerPage::read(const char *key, const QString &defaultValue) const {
    return programsettings::ReadSetting(application_, Section, QLatin1String(key), defaultValue);
}

void TimerPage::Load(const QDateTime &now) {
    PartIUnit->Clear();
    for (const QString &unit : Units)
        PartIUnit->AddItem(unit);
    PartIUnit->setCurrentIndex(-1);
    // Handling events here can destroy the page, for example when its dialog is closed. The
    // QPointer turns null in that case, and Load returns before it touches a member.
    const QPointer<TimerPage> alive(this);
    QCoreApplication::processEvents();
    if (!alive) return;
    // A value other than 0 or 1 leaves the two buttons as they were.
    const std::optional<int> type = wholeNumber(read("TYPE", QStringLiteral("1")));
    if (type && (*type == 0 || *type == 1))
        UpdateType[static_cast<size_t>(*type)]->setChecked(true);
    basic::resumeNext([&] { setValueInRange(*PartIControl, read("PARTI", QStringLiteral("30"))); });
    // Selecting the first unit has to come before UNITII, because PartIUnit_Click refills the
    // second list and resets its choice to the first entry. The stored index counts within that
    // shorter list: with Hours first it holds Minutes and Seconds, so 1 means Seconds.
    basic::resumeNext([&] { setListIndexInRange(*PartIUnit, read("UNITI", QStringLiteral("3"))); });
    if (PartIUnit->ListIndex() >= 0 && PartIUnit->ListIndex() < Seconds)
        basic::resumeNext(
            [&] { setListIndexInRange(*PartIIUnit, read("UNITII", QStringLiteral("0"))); });
    // The second count comes last, once the second unit has settled its maximum of 23 or 59.
    basic::resumeNext(
        [&] { setValueInRange(*PartIIControl, read("PARTII", QStringLiteral("0"))); });
    loadFixedDate(now);
}

// Each part defaults to the same part of now; a date that does not exist keeps the picker
// where it was.
void TimerPage::loadFixedDate(const QDateTime &now) {
    // An unusable number becomes -1, which is no valid month, day, hour, minute or second, so one
    // such part rejects the stored moment as a whole.
    const auto part = [&](const char *key, int current) {
        return wholeNumber(read(key, QString::number(current))).value_or(-1);
    };
    const QDate date(part("YEAR", now.date().year()), part("MONTH", now.date().month()),
                     part("DAY", now.date().day()));
    const QTime time(part("HOUR", now.time().hour()), part("MINUTE", now.time().minute()),
                     part("SECOND", now.time().second()));
    // Setting now first gives the fallback: a stored 31 February fails isValid, and the picker
    // goes on showing now.
    FixedDate->setDateTime(now);
    if (date.isValid() && time.isValid()) FixedDate->setDateTime(QDateTime(date, time));
}

// Offers just the units smaller than the first one. Days (0) gives Hours, Minutes and Seconds;
// Minutes (2) gives Seconds; Seconds (3) gives nothing, and the second half of the interval is
// hidden. With no choice (-1) the loop does not start, and the maximum stays as it was, since the
// table must not be read at -1.
void TimerPage::PartIUnit_Click() {
    const int first = PartIUnit->ListIndex();
    PartIIUnit->Clear();
    for (int unit = first + 1; first >= 0 && unit < PartIUnit->ListCount(); ++unit)
        PartIIUnit->AddItem(PartIUnit->List(unit));
    const bool secondUnit = PartIIUnit->ListCount() > 0;
    for (QWidget *control :
         {static_cast<QWidget *>(PartIIUnit), static_cast<QWidget *>(PartIIControl),
          static_cast<QWidget *>(PartIIDisplay), static_cast<QWidget *>(DoisPontos)})
        control->setVisible(secondUnit);
    if (secondUnit) PartIIUnit->setListIndex(0);
    // Indexed by the position in Units, so the two orders must match: up to 60 days, 24 hours, 59
    // minutes or 59 seconds.
    static const int maximumOf[] = {60, 24, 59, 59};
    if (first >= 0) PartIControl->setMaximum(maximumOf[first]);
}

void TimerPage::PartIIUnit_Click() {
    // Compares the text because the same index means different units as the second list shrinks:
    // entry 0 is Hours after Days but Minutes after Hours. The remainder of a day stays below 24
    // hours, and the other units below 60.
    PartIIControl->setMaximum(PartIIUnit->Text() == QLatin1String("Hours") ? 23 : 59);
}

// Spinning below 1 of a unit turns it into the full count of the next smaller unit.
void TimerPage::PartIControl_Change() {
    PartIDisplay->setCaption(QString::number(PartIControl->Value()));
    // Any other count needs nothing more. This also ends the nested call when the handler itself
    // sets the count to the maximum below.
    if (PartIControl->Value() != 0) return;
    const int unit = PartIUnit->ListIndex();
    // The unit has to move before Max is read, as PartIUnit_Click sets the new maximum. Hours spun
    // down to 0 become Minutes with a maximum of 59, and the count lands on 59. At Seconds there
    // is no smaller unit, so the count wraps to 59 seconds.
    if (unit >= 0 && unit < Seconds) PartIUnit->setListIndex(unit + 1);
    const QPointer<TimerPage> alive(this);
    // Events run before the new count is set, and the page may be gone afterwards, hence the check
    // on the next line.
    QCoreApplication::processEvents();
    if (alive) PartIControl->setValue(PartIControl->Max());
}

void TimerPage::Store(SettingsWriter &writer) const {
    // With neither button checked, the interval is stored.
    writer.write(Section, QStringLiteral("TYPE"),
                 UpdateType[0]->isChecked() ? QStringLiteral("0") : QStringLiteral("1"));
    const QDateTime fixed = FixedDate->dateTime();
    writer.writeNumber(Section, QStringLiteral("YEAR"), fixed.date().year());
    writer.writeNumber(Section, QStringLiteral("MONTH"), fixed.date().month());
    writer.writeNumber(Section, QStringLiteral("DAY"), fixed.date().day());
    writer.writeNumber(Section, QStringLiteral("HOUR"), fixed.time().hour());
    writer.writeNumber(Section, QStringLiteral("MINUTE"), fixed.time().minute());
    writer.writeNumber(Section, QStringLiteral("SECOND"), fixed.time().second());
    writer.writeNumber(Section, QStringLiteral("PARTI"), PartIControl->Value());
    writer.writeNumber(Section, QStringLiteral("UNITI"), PartIUnit->ListIndex());
    writer.writeNumber(Section, QStringLiteral("PARTII"), PartIIControl->Value());
    // This is -1 when the first unit is Seconds, as the second list is then empty. Load does not
    // read UNITII in that case.
    writer.writeNumber(Section, QStringLiteral("UNITII"), PartIIUnit->ListIndex());
}

} // namespace settingsdialog
