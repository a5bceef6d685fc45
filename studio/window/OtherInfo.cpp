#include "studio/window/OtherInfo.h"

#include "studio/StudioGlobals.h"

#include <QHBoxLayout>

namespace studio {

OtherInfo::OtherInfo()
    : InfoItems(new ui::ListBox(this))
    , TextItems(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Other Information"));
    for (const char *item : {"Copyright", "Artist", "Subject", "Product", "Source", "Comments"})
        InfoItems->AddItem(QString::fromLatin1(item));
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(InfoItems);
    layout->addWidget(TextItems, 1, Qt::AlignTop);
    setTabOrder(TextItems, InfoItems);
    InfoItems->Click = [this] { InfoItems_Click(); };
    connect(TextItems, &QLineEdit::textChanged, this, [this] { TextItems_Change(); });
}

void OtherInfo::Form_Load() {
    InfoItems->setListIndex(0);
}

void OtherInfo::InfoItems_Click() {
    const int selected = InfoItems->ListIndex();
    if (selected >= 0) TextItems->setText(Globals.AviOtherInfo[static_cast<size_t>(selected)]);
}

void OtherInfo::TextItems_Change() {
    const int selected = InfoItems->ListIndex();
    if (selected >= 0) Globals.AviOtherInfo[static_cast<size_t>(selected)] = TextItems->text();
}

} // namespace studio
