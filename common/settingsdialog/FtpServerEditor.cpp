/*
 * Keeps three things in step: the numbered entries in the settings store, the rows of the list,
 * and the edit boxes for the selected row. Loading, adding and removing end in FillServerList,
 * which rereads the store, selects one row and has it shown in the boxes. Typing and filling a box
 * from code both end in EditBox_Change, which updates the row and the store for whichever row is
 * selected at that moment. The selection must therefore move before the boxes are filled, or one
 * entry's text would be stored under another.
 */
#include "common/settingsdialog/FtpServerEditor.h"

#include "common/ftpserverlist/FtpServerList.h"
#include "common/programsettings/ProgramSettings.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace settingsdialog {

namespace {

const QString Section = QStringLiteral("FTP");
const QString Servers = QStringLiteral("SERVERS");
struct EntryKey {
    const char *name;
    const char *defaultValue; // what every reader takes for a missing key
};
// RemoveServer_Click shifts and blanks entries by walking this table. A field added to the form
// needs its key here too, or removing an entry would leave that field behind under the wrong
// number.
const EntryKey EntryKeys[] = {
    {"ADDRESS", ""}, {"PORT", "21"}, {"LOGIN", ""}, {"PASSWORD", ""}, {"URL", ""},
};
const QString UnreadablePasswordNote = QStringLiteral("stored password unreadable: type it again");

} // namespace

// The texts given to the boxes here are only what shows while no entry is selected. They are not
// stored: the signals are connected later, and EditBox_Change does nothing without a selected row.
FtpServerEditor::FtpServerEditor(QString application, QWidget *parent)
    : QWidget(parent)
    , FTPServerList(new QTreeWidget(this))
    , AddServer(new QPushButton(QStringLiteral("Add"), this))
    , RemoveServer(new QPushButton(QStringLiteral("Remove"), this))
    , FTPAddress(new QLineEdit(QStringLiteral("ftp."), this))
    , FTPPort(new QLineEdit(QStringLiteral("21"), this))
    , FTPLogin(new QLineEdit(QStringLiteral(" "), this))
    , FTPPassword(new QLineEdit(this))
    , URL(new QLineEdit(this))
    , application_(std::move(application)) {
    FTPServerList->setRootIsDecorated(false);
    FTPServerList->setSelectionMode(QAbstractItemView::SingleSelection);
    FTPPassword->setEchoMode(QLineEdit::Password);

    // Adding the boxes to this group's layout makes the group their parent in place of the page.
    auto *server = new QGroupBox(QStringLiteral("Server"), this);
    auto *fields = new QGridLayout(server);
    const std::pair<const char *, QLineEdit *> rows[] = {
        {"Address:", FTPAddress},   {"Port:", FTPPort},  {"Login:", FTPLogin},
        {"Password:", FTPPassword}, {"Directory:", URL},
    };
    int row = 0;
    for (const auto &[caption, box] : rows) {
        fields->addWidget(new QLabel(QLatin1String(caption), server), row, 0);
        fields->addWidget(box, row++, 1);
    }
    // The loop leaves row at 5, so the hint lands directly under the Directory box in row 4.
    fields->addWidget(new QLabel(QStringLiteral("Must be the complete directory"), server), row, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(AddServer);
    buttons->addWidget(RemoveServer);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FTPServerList, 1);
    layout->addLayout(buttons);
    layout->addWidget(server);

    connect(FTPServerList, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!rebuilding_) FTPServerList_Click();
    });
    connect(AddServer, &QPushButton::clicked, this, [this] { AddServer_Click(); });
    connect(RemoveServer, &QPushButton::clicked, this, [this] { RemoveServer_Click(); });
    // textChanged also fires when code calls setText, not just on typing, which is why assign()
    // blocks it while filling a box.
    const std::pair<QLineEdit *, Field> boxes[] = {
        {FTPAddress, Field::Address},   {FTPPort, Field::Port},  {FTPLogin, Field::Login},
        {FTPPassword, Field::Password}, {URL, Field::Directory},
    };
    for (const auto &[box, field] : boxes)
        connect(box, &QLineEdit::textChanged, this, [this, field] { EditBox_Change(field); });
}

// The qualified ftpserverlist::EntryKey is the function that joins key and number; the bare name
// would mean the struct above. A password read this way comes back as its stored text, not opened.
QString FtpServerEditor::read(const QString &key, int entry, const QString &defaultValue) const {
    return programsettings::ReadSetting(application_, Section, ftpserverlist::EntryKey(key, entry),
                                        defaultValue);
}

// Stores the text exactly as given. A password the user typed must go through
// WriteProtectedSetting instead; only stored or empty password texts belong here.
void FtpServerEditor::writeRaw(const QString &key, int entry, const QString &value) {
    programsettings::WriteSetting(application_, Section, ftpserverlist::EntryKey(key, entry),
                                  value);
}

void FtpServerEditor::Load() {
    FillServerList(1);
}

// Qt can have a current item that is not selected, so both are checked. Row 0 gives entry 1, which
// leaves 0 free to mean no selection.
int FtpServerEditor::selectedEntry() const {
    const QTreeWidgetItem *item = FTPServerList->currentItem();
    if (!item || !item->isSelected()) return 0;
    return FTPServerList->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item)) + 1;
}

// An entry outside the list is ignored. Signals stay on here, so a changed selection fills the
// boxes through FTPServerList_Click.
void FtpServerEditor::selectEntry(int entry) {
    if (entry < 1 || entry > FTPServerList->topLevelItemCount()) return;
    FTPServerList->setCurrentItem(FTPServerList->topLevelItem(entry - 1));
}

void FtpServerEditor::FillServerList(int selected) {
    {
        const QSignalBlocker quiet(FTPServerList);
        rebuilding_ = true;
        FTPServerList->clear();
        FTPServerList->setColumnCount(4);
        FTPServerList->setHeaderLabels({QStringLiteral("Address"), QStringLiteral("Port"),
                                        QStringLiteral("Login"), QStringLiteral("Directory")});
        const int count = ftpserverlist::ServerCount(application_);
        for (int entry = 1; entry <= count; ++entry) {
            auto *item = new QTreeWidgetItem(FTPServerList);
            item->setText(0, read(QStringLiteral("ADDRESS"), entry, {}));
            item->setText(1, read(QStringLiteral("PORT"), entry, QStringLiteral("21")));
            item->setText(2, read(QStringLiteral("LOGIN"), entry, {}));
            item->setText(3, read(QStringLiteral("URL"), entry, {}));
        }
        rebuilding_ = false;
    }
    const int rows = FTPServerList->topLevelItemCount();
    // This return must come before the clamp below, whose upper bound may not be less than its
    // lower bound of 1.
    if (rows == 0) return;
    // The selection and the boxes move together: the boxes never keep another entry's text.
    {
        const QSignalBlocker quiet(FTPServerList);
        // After the last of three entries is removed, selected is 3 and rows is 2, so the clamp
        // gives 2 and row index 1 is chosen.
        FTPServerList->setCurrentItem(
            FTPServerList->topLevelItem(std::clamp(selected, 1, rows) - 1));
    }
    // Called by hand because the blocked signal did not report the new selection.
    FTPServerList_Click();
}

void FtpServerEditor::FTPServerList_Click() {
    const int entry = selectedEntry();
    if (entry == 0) return;
    showEntryInBoxes(entry);
}

// The entry passed in must be the selected one: values are read by this number, but assign()
// writes them back to the selected row.
void FtpServerEditor::showEntryInBoxes(int entry) {
    assign(FTPAddress, Field::Address, read(QStringLiteral("ADDRESS"), entry, {}));
    assign(FTPPort, Field::Port, read(QStringLiteral("PORT"), entry, QStringLiteral("21")));
    assign(FTPLogin, Field::Login, read(QStringLiteral("LOGIN"), entry, {}));
    const std::optional<QString> password = programsettings::ReadProtectedSetting(
        application_, Section, ftpserverlist::EntryKey(QStringLiteral("PASSWORD"), entry));
    // Has to be set before the password box is assigned. With the flag on, EditBox_Change skips
    // the empty text; set later, that empty text would replace the stored password.
    passwordUnreadable_ = !password;
    FTPPassword->setPlaceholderText(password ? QString() : UnreadablePasswordNote);
    assign(FTPPassword, Field::Password, password.value_or(QString()));
    assign(URL, Field::Directory, read(QStringLiteral("URL"), entry, {}));
}

// An assignment stores the value as a keystroke does, so a missing key is written with the
// default the box shows.
void FtpServerEditor::assign(QLineEdit *box, Field field, const QString &text) {
    {
        const QSignalBlocker quiet(box);
        box->setText(text);
    }
    // Runs even when the new text equals the old one, a case in which textChanged would not fire.
    EditBox_Change(field);
}

void FtpServerEditor::EditBox_Change(Field field) {
    const int entry = selectedEntry();
    if (entry == 0) return;
    QTreeWidgetItem *row = FTPServerList->topLevelItem(entry - 1);
    switch (field) {
    case Field::Address:
        row->setText(0, FTPAddress->text());
        writeRaw(QStringLiteral("ADDRESS"), entry, FTPAddress->text());
        break;
    case Field::Port:
        row->setText(1, FTPPort->text());
        writeRaw(QStringLiteral("PORT"), entry, FTPPort->text());
        break;
    case Field::Login:
        row->setText(2, FTPLogin->text());
        writeRaw(QStringLiteral("LOGIN"), entry, FTPLogin->text());
        break;
    case Field::Password:
        // The first character typed ends the unreadable state. Clearing the box after that is a
        // real change and stores an empty password.
        if (passwordUnreadable_ && FTPPassword->text().isEmpty()) break;
        passwordUnreadable_ = false;
        FTPPassword->setPlaceholderText(QString());
        programsettings::WriteProtectedSetting(
            application_, Section, ftpserverlist::EntryKey(QStringLiteral("PASSWORD"), entry),
            FTPPassword->text());
        break;
    case Field::Directory:
        row->setText(3, URL->text());
        writeRaw(QStringLiteral("URL"), entry, URL->text());
        break;
    }
}

// Writes all five fields of the new number before the list is rebuilt, so nothing left in the
// store under that number shows up in the new entry.
void FtpServerEditor::AddServer_Click() {
    const int entry = FTPServerList->topLevelItemCount() + 1;
    programsettings::WriteSetting(application_, Section, Servers,
                                  programsettings::SignedNumberText(entry));
    writeRaw(QStringLiteral("ADDRESS"), entry, {});
    writeRaw(QStringLiteral("PORT"), entry, QStringLiteral("21"));
    writeRaw(QStringLiteral("LOGIN"), entry, {});
    writeRaw(QStringLiteral("PASSWORD"), entry, {});
    writeRaw(QStringLiteral("URL"), entry, {});
    FillServerList(entry);
}

// Removing entry 2 of 4 copies 3 to 2 and 4 to 3, stores a count of 3 and blanks entry 4. The
// copying must run upwards, so that each entry is read before it is overwritten.
void FtpServerEditor::RemoveServer_Click() {
    const int removed = selectedEntry();
    if (removed == 0) return;
    const int count = FTPServerList->topLevelItemCount();
    // Stored texts move as they are: a sealed password is never opened and sealed again.
    for (int entry = removed; entry < count; ++entry)
        for (const EntryKey &key : EntryKeys)
            writeRaw(QLatin1String(key.name), entry,
                     read(QLatin1String(key.name), entry + 1, QLatin1String(key.defaultValue)));
    programsettings::WriteSetting(application_, Section, Servers,
                                  programsettings::SignedNumberText(count - 1));
    // The entry that dropped off the end keeps nothing, its password least of all.
    for (const EntryKey &key : EntryKeys)
        writeRaw(QLatin1String(key.name), count, {});
    {
        const QSignalBlocker quiet(FTPServerList);
        // takeTopLevelItem hands the row to the caller, so it is deleted here.
        delete FTPServerList->takeTopLevelItem(removed - 1);
    }
    // processEvents may run a handler that destroys this widget; the QPointer then turns null and
    // the rebuild is skipped. Otherwise the entry that moved into the removed place is selected.
    const QPointer<FtpServerEditor> alive(this);
    QCoreApplication::processEvents();
    if (alive) FillServerList(removed);
}

} // namespace settingsdialog
