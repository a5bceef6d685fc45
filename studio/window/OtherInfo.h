// The AVI information form: edits the six texts appended to finished movies (copyright,
// artist, subject, product, source, comments) in StudioGlobals, in place, as they are typed.
// A child window of the main window; it goes when the main window closes.
#pragma once

#include "platform/ui/DefaultInstance.h"
#include "platform/ui/ListBox.h"

#include <QLineEdit>
#include <QWidget>

namespace studio {

class OtherInfo : public QWidget, public ui::DefaultInstance<OtherInfo> {
    Q_OBJECT
public:
    OtherInfo();

    void Form_Load();

    ui::ListBox *InfoItems;
    QLineEdit *TextItems;

    void InfoItems_Click();
    void TextItems_Change();
};

} // namespace studio
