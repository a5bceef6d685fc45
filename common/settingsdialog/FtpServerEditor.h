// The FTP Servers page of the settings dialog: the numbered server entries of section "FTP"
// of the linking program's settings tree in a list, and the five fields of the selected entry
// in edit boxes. Every change is stored at once (Add, Remove and each keystroke), whatever
// closes the dialog afterwards. Row i is entry i; the edit boxes always show the selected
// entry, so a keystroke never lands in another one.
#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace settingsdialog {

class FtpServerEditor : public QWidget {
    Q_OBJECT
public:
    explicit FtpServerEditor(QString application, QWidget *parent = nullptr);

    QTreeWidget *FTPServerList;
    QPushButton *AddServer;
    QPushButton *RemoveServer;
    QLineEdit *FTPAddress;
    QLineEdit *FTPPort;
    QLineEdit *FTPLogin;
    QLineEdit *FTPPassword;
    QLineEdit *URL;

    // The dialog's loading: the list rebuilt, its first row shown in the edit boxes.
    void Load();

    // The 1-based entry of the selected row, 0 when none is selected.
    int selectedEntry() const;
    void selectEntry(int entry);

    void AddServer_Click();
    void RemoveServer_Click();

private:
    enum class Field { Address, Port, Login, Password, Directory };

    // Rebuilds the list from the store, selects entry `selected` (clamped to the list) and
    // shows it in the edit boxes.
    void FillServerList(int selected);
    void FTPServerList_Click();
    void EditBox_Change(Field field);
    void showEntryInBoxes(int entry);
    void assign(QLineEdit *box, Field field, const QString &text);
    QString read(const QString &key, int entry, const QString &defaultValue) const;
    void writeRaw(const QString &key, int entry, const QString &value);

    QString application_;
    bool rebuilding_ = false;
    // The selected entry's stored password cannot be opened: its box stays empty and is not
    // written back until the user types a new one.
    bool passwordUnreadable_ = false;
};

} // namespace settingsdialog
