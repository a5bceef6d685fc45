// The codec list window ("Installed Video Compressors"): every video codec the system's
// "system.ini" in the Windows folder registers, as a tree with one node per codec (its
// description from Codec.h) and its bit width, code and driver file beneath. The main
// window's video menu shows it modally. Without a "system.ini" the tree stays empty.
#pragma once

#include "platform/ui/DefaultInstance.h"
#include "platform/ui/Label.h"

#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>

namespace studio {

class Codecs : public QDialog, public ui::DefaultInstance<Codecs> {
    Q_OBJECT
public:
    Codecs();

    // Builds the tree from "system.ini".
    void Form_Load();

    QTreeWidget *codecs;
    QPushButton *Command1;
    ui::Label *Label3;
    ui::Label *Label2;
    ui::Label *Label1;

    void Command1_Click();

    // The root node keyed by the code, or nothing.
    QTreeWidgetItem *node(const QString &key) const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void addCodec(const QString &code, const QString &bitWidth, const QString &driverFile);
    QTreeWidgetItem *addRoot(const QString &key, const QString &text);
};

} // namespace studio
