/*
 * Drives toolbars, bars, lists, value controls, a timer and a menu array through their public
 * calls and records what their handlers receive. The usual pattern is to fill the control, assign
 * a lambda to a handler, act as code or as a user, then compare the recorded calls and the
 * control's state. Much of it pins down when a handler runs: choosing a list index or changing a
 * value from code runs it, while setting a toolbar button's value does not.
 */
#include "platform/basic/RuntimeError.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/CoolBar.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MenuArray.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Toolbar.h"

#include "platform/ui/UpDown.h"
#include <QMenu>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace ui;

TEST(Toolbar, ClicksSetValuesByStyleAndRunTheHandler) {
    Toolbar bar;
    bar.addButton("open", "", ButtonStyle::Default).setToolTipText("Open");
    bar.addButton("audio", "Audio", ButtonStyle::Check);
    bar.addSeparatorButton();
    bar.addButton("manual", "", ButtonStyle::ButtonGroup);
    bar.addButton("timer", "", ButtonStyle::ButtonGroup);
    bar.addButton("motion", "", ButtonStyle::ButtonGroup);
    QStringList clicked;
    bar.ButtonClick = [&](ToolbarButton &b) {
        clicked << b.Key() + "=" + QString::number(b.Value());
    };

    bar.click("audio");
    bar.click("audio");
    bar.click("timer");
    bar.click("timer"); // a group button stays down
    bar.click("open");
    // A Check button toggles, so audio reports 1 and then 0; a Default button keeps no pressed
    // state and reports 0.
    EXPECT_EQ(clicked, QStringList({"audio=1", "audio=0", "timer=1", "timer=1", "open=0"}));

    // Code sets values without running the handler; pressing a group button releases the rest.
    bar.button("manual").setValue(1);
    EXPECT_EQ(bar.button("timer").Value(), 0);
    EXPECT_EQ(bar.button("motion").Value(), 0);
    EXPECT_EQ(clicked.size(), 5);

    // A disabled button ignores clicks; keys match in any case; indexes count separators.
    bar.button("open").setEnabled(false);
    bar.click("OPEN");
    EXPECT_EQ(clicked.size(), 5);
    // Indexes start at 1: open, audio, the separator, then manual at 4.
    EXPECT_EQ(bar.Buttons(4).Key(), "manual");
    EXPECT_EQ(bar.Buttons("nothing"), nullptr);
    // No picture and no caption: the tool tip shows, so the button is not a blank square.
    EXPECT_EQ(bar.button("open").Caption(), "");
    EXPECT_EQ(qobject_cast<QToolButton *>(bar.button("open").widget())->text(), "Open");
}

TEST(Toolbar, DropDownEntriesAreKeyedTaggedAndReportedToTheMenuHandler) {
    Toolbar bar;
    ToolbarButton &device = bar.addButton("device", "&Device", ButtonStyle::DropDown);
    device.addMenu("Camera A", "", "vfw");
    device.addMenu("No driver", "none", "");
    QString picked;
    bar.ButtonMenuClick = [&](ButtonMenu &m) {
        // The two-string arg() fills %2 and %3 in one pass, so a place marker inside the tag would
        // not be filled again.
        picked = QStringLiteral("%1:%2:%3").arg(m.Index).arg(m.Tag, m.Parent->Key());
    };
    bar.clickMenu("device", 1);
    EXPECT_EQ(picked, "1:vfw:device");
    EXPECT_EQ(device.ButtonMenus("NONE")->Index, 2);
    // A separator is a bare line: it reads "-" but the menu shows no text for it.
    ButtonMenu &line = device.addMenu("-", "", "");
    EXPECT_EQ(line.Text(), "-");
    auto *menu = bar.findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> shown = menu->actions();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[2]->isSeparator());
    EXPECT_EQ(shown[2]->text(), "");
    device.clearMenus();
    EXPECT_EQ(device.menuCount(), 0);
}

TEST(CoolBar, BandsAreKeyedAndHidingOneRunsChange) {
    CoolBar bar;
    int changes = 0;
    bar.Change = [&] { ++changes; };
    for (const char *key : {"device", "operation", "movie", "image"})
        bar.addBand(key, new QLabel(key), BandRow::NewRow);
    // Adding the bands may have run Change already, so only growth from this count matters.
    const int before = changes;
    bar.band("image").setVisible(false);
    EXPECT_FALSE(bar.Bands("IMAGE")->Visible());
    // Image is the fourth band; the third must stay visible, so hiding one leaves its neighbour
    // alone.
    EXPECT_TRUE(bar.Bands(3).Visible());
    EXPECT_EQ(bar.Bands(3).Key(), "movie");
    EXPECT_GT(changes, before);
    EXPECT_EQ(bar.Bands("avibuilder"), nullptr);
}

TEST(StatusBar, PanelsByKeyAndIndexAndTheirClicks) {
    StatusBar bar;
    for (const char *key : {"filename", "resolution", "filesize", "diskcap"})
        bar.addPanel(key);
    bar.panel("filesize").setText("www");
    EXPECT_EQ(bar.Panels(3).Text(), "www");
    int clicked = 0;
    bar.PanelClick = [&](StatusPanel &p) { clicked = p.Index(); };
    bar.show();
    // With no position given, mouseClick aims at the middle of the label, so the bar is shown
    // first to give the label its place.
    QTest::mouseClick(bar.Panels(3).label(), Qt::LeftButton);
    EXPECT_EQ(clicked, 3);
}

TEST(Lists, SettingTheIndexRunsClickAndBadIndexesFail) {
    ComboBox combo;
    ListBox list;
    for (const char *text : {"Mono", "Stereo"}) {
        combo.AddItem(text);
        list.AddItem(text);
    }
    int comboClicks = 0, listClicks = 0;
    combo.Click = [&] { ++comboClicks; };
    list.Click = [&] { ++listClicks; };
    combo.setListIndex(1);
    combo.setListIndex(1); // the same index runs it again, as a user's choice would
    list.setListIndex(0);
    list.setListIndex(-1);
    EXPECT_EQ(comboClicks, 2);
    // Index 0 and then -1 each count: clearing the selection runs Click as well.
    EXPECT_EQ(listClicks, 2);
    EXPECT_EQ(combo.Text(), "Stereo");
    EXPECT_EQ(list.ListIndex(), -1);
    // With two items the valid range is -1 to 1, so 2 and -2 lie just outside it.
    EXPECT_THROW(combo.setListIndex(2), basic::RuntimeError);
    EXPECT_THROW(list.setListIndex(-2), basic::RuntimeError);

    ComboBox editable(nullptr, ComboStyle::DropDownCombo);
    editable.setText(" 11 FPS");
    EXPECT_EQ(editable.Text(), " 11 FPS");
    // This combo was not made as a DropDownCombo, and Quad is not among its items, so the text is
    // refused.
    EXPECT_THROW(combo.setText("Quad"), basic::RuntimeError);
}

TEST(Values, UpDownsAndCheckBoxesRunTheirHandlersWhenCodeChangesThem) {
    UpDown updown;
    updown.setRange(1, 40);
    int changes = 0;
    updown.Change = [&] { ++changes; };
    updown.setValue(15);
    updown.setValue(99); // clamped to the range
    EXPECT_EQ(updown.Value(), 40);
    EXPECT_EQ(changes, 2);

    CheckBox box("No Limit");
    int clicks = 0;
    box.Click = [&] { ++clicks; };
    box.setValue(1);
    box.setValue(1);
    box.setValue(0);
    // Only real changes count: 0 to 1 and 1 to 0. The repeated 1 runs nothing, unlike a repeated
    // list index.
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(box.Value(), 0);

    Label label;
    // Colours hold red in the lowest byte, the reverse of the usual 0xRRGGBB, so 0xFA becomes
    // QColor(250, 0, 0).
    label.setForeColor(0x0000FA); // red 250
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(250, 0, 0));
    EXPECT_EQ(label.ForeColor(), 0xFAu);
}

// Status texts carry file names and servers' replies: "<" or "&lt;" in them is no markup.
TEST(Values, LabelsAndStatusPanelsShowTheirTextsAsTheyStand) {
    const QString text = "Uploading <b>shot</b> &lt;1&gt;.jpg";
    // The same text, framed the same way, laid out as plain text.
    const auto showsLiterally = [&](const QLabel &shown) {
        QLabel literal;
        literal.setFrameStyle(shown.frameStyle());
        literal.setTextFormat(Qt::PlainText);
        literal.setText(text);
        // Read as markup, the tags would vanish and each entity would shrink to one character,
        // changing the size; equal hints therefore mean the text is shown literally.
        return shown.sizeHint() == literal.sizeHint();
    };
    Label label(text);
    EXPECT_TRUE(showsLiterally(label));
    label.setCaption(text);
    EXPECT_TRUE(showsLiterally(label));

    StatusBar bar;
    StatusPanel &panel = bar.addPanel("filename");
    panel.setText(text);
    EXPECT_TRUE(showsLiterally(*panel.label()));
}

// Lets a span of several intervals pass on the event loop, measured by a timer of Qt's own.
static void letIntervalsPass(int spanMs) {
    QTimer reference;
    reference.setSingleShot(true);
    QSignalSpy passed(&reference, &QTimer::timeout);
    reference.start(spanMs);
    ASSERT_TRUE(passed.wait(10000));
}

TEST(Timer, TicksOnlyWhileEnabledWithAnInterval) {
    Timer timer(nullptr, 10, false);
    int ticks = 0;
    timer.Tick = [&] { ++ticks; };
    // 50 ms spans about five 10 ms intervals, enough for a tick to show if the disabled timer were
    // running.
    letIntervalsPass(50);
    EXPECT_EQ(ticks, 0);
    timer.setEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2, 5000);
    timer.setInterval(0);
    const int stopped = ticks;
    letIntervalsPass(50);
    EXPECT_EQ(ticks, stopped);
    // Interval 0 stops the ticks but leaves the enabled flag as it was.
    EXPECT_TRUE(timer.Enabled());
}

TEST(MenuArray, ItemsAndSeparatorsShareOneIndexAndOneHandler) {
    QMenu menu;
    MenuArray file(&menu);
    for (const char *caption : {"&Movie Capture...", "-", "E&xit"})
        file.addItem(caption);
    QList<int> clicked;
    file.Click = [&](int index) { clicked << index; };
    // Indexes start at 0 here and the separator takes 1, so E&xit is 2. Triggering the action is
    // the user's way in; click() is the code's.
    file.item(2)->trigger();
    file.click(1); // a separator is never clicked
    file.click(7);
    EXPECT_EQ(clicked, QList<int>({2}));
    EXPECT_TRUE(file.item(1)->isSeparator());
}

TEST(Lists, AUsersChoiceByKeyboardRunsClickOnce) {
    ListBox list;
    for (const char *text : {"Copyright", "Artist", "Subject"})
        list.AddItem(text);
    int clicks = 0;
    list.Click = [&] { ++clicks; };
    list.setListIndex(0);
    EXPECT_EQ(clicks, 1);
    list.show();
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.ListIndex(), 1);
    // One run came from setListIndex(0) and one from the Down key; a choice reported twice would
    // give 3.
    EXPECT_EQ(clicks, 2);
}
