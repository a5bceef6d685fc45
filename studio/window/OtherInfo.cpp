/*
 * The list's selected row is the index of the entry of Globals.AviOtherInfo being edited, so the
 * form holds no copy of its own. Picking a row loads that entry into the edit box, and a change of
 * the box's text goes straight back to it, with no OK step.
 */
#include "studio/window/OtherInfo.h"

#include "platform/basic/Twips.h"
#include "studio/StudioGlobals.h"

namespace studio {

OtherInfo::OtherInfo()
    : InfoItems(new ui::ListBox(this))
    , TextItems(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Other Information"));
    // Row numbers index AviOtherInfo, so moving a name here would attach it to another stored
    // text.
    for (const char *item : {"Copyright", "Artist", "Subject", "Product", "Source", "Comments"})
        InfoItems->AddItem(QString::fromLatin1(item));
    // A fixed dialog frame: the controls stand where the form puts them.
    setFixedSize(basic::twipsToPixels(4260), basic::twipsToPixels(1860));
    InfoItems->setGeometry(basic::twipsToPixels(135), basic::twipsToPixels(105),
                           basic::twipsToPixels(1380), basic::twipsToPixels(1620));
    TextItems->setGeometry(basic::twipsToPixels(1635), basic::twipsToPixels(120),
                           basic::twipsToPixels(2520), basic::twipsToPixels(1635));
    TextItems->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTabOrder(TextItems, InfoItems);
    InfoItems->Click = [this] { InfoItems_Click(); };
    connect(TextItems, &QLineEdit::textChanged, this, [this] { TextItems_Change(); });
}

void OtherInfo::Form_Load() {
    InfoItems->setListIndex(0);
}

void OtherInfo::InfoItems_Click() {
    const int selected = InfoItems->ListIndex();
    // Setting a different text fires textChanged, so TextItems_Change stores it back at once; the
    // selection must already be on the new row by then.
    if (selected >= 0) TextItems->setText(Globals.AviOtherInfo[static_cast<size_t>(selected)]);
}

void OtherInfo::TextItems_Change() {
    const int selected = InfoItems->ListIndex();
    if (selected >= 0) Globals.AviOtherInfo[static_cast<size_t>(selected)] = TextItems->text();
}

} // namespace studio
