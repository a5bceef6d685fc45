/*
 * Fills the studio's menu bar and the two menus that hang outside it, the sample rates and the
 * image effects. Each menu goes through markedArray, so its check marks are left to the handlers,
 * and then takes its items in display order. That order is the interface: code elsewhere addresses
 * an item by its position, so an entry put in the middle shifts the number of every item after it.
 */
#include "studio/window/MasterMenus.h"

namespace studio {
namespace {

// The studio's handlers set every check mark themselves.
ui::MenuArray *markedArray(QMenu *menu) {
    return new ui::MenuArray(menu, ui::CheckMarks::SetByHandler);
}

// The order of calls decides both the place in the bar and the index in mainMenu.
ui::MenuArray *menuArray(QMenuBar *bar, const QString &caption, QList<QMenu *> &mainMenu) {
    QMenu *menu = bar->addMenu(caption);
    mainMenu << menu;
    return markedArray(menu);
}

// The items that carry a mark; the others are commands.
void markable(ui::MenuArray *menu, std::initializer_list<int> indexes) {
    for (int index : indexes)
        menu->item(index)->setCheckable(true);
}

void addItems(ui::MenuArray *menu, std::initializer_list<const char *> captions) {
    for (const char *caption : captions)
        menu->addItem(QString::fromLatin1(caption));
}

} // namespace

// Members are initialised in the order the class declares them, so MainMenu must stay declared
// ahead of the arrays: menuArray appends to it while they are being built.
MasterMenus::MasterMenus(QMenuBar *bar)
    : FileMenu(menuArray(bar, QStringLiteral("&File"), MainMenu))
    , EditMenu(menuArray(bar, QStringLiteral("&Edit"), MainMenu))
    , ViewMenu(menuArray(bar, QStringLiteral("&View"), MainMenu))
    , VideoMenu(menuArray(bar, QStringLiteral("Video &Settings"), MainMenu))
    , AudioMenu(menuArray(bar, QStringLiteral("&Audio Settings"), MainMenu))
    , SampleRateMenu(markedArray(new QMenu(bar)))
    , WindowMenu(menuArray(bar, QStringLiteral("&Window"), MainMenu))
    , HelpMenu(menuArray(bar, QStringLiteral("&Help"), MainMenu))
    , Img_Effects(markedArray(new QMenu(QStringLiteral("ImageEffects"), bar))) {
    // Separators use up numbers too: "Movie Viewer" is item 3, the line below it 4 and "Exit" 11.
    addItems(FileMenu, {"&Movie Capture...", "&Image Capture...", "M&ultiple Image Capture...",
                        "Movie &Viewer...", "-", "&Open Capture File...", "&Save Capture File...",
                        "-", "&Preferences", "&System Information...", "-", "E&xit"});
    EditMenu->addItem(QStringLiteral("Capture Frame"), QKeySequence(Qt::Key_F11));
    EditMenu->addItem(QStringLiteral("-"));
    EditMenu->addItem(QStringLiteral("Other Information"));
    EditMenu->addItem(QStringLiteral("-"));
    EditMenu->addItem(QStringLiteral("Put On Clipboard"), QKeySequence(Qt::CTRL | Qt::Key_Insert));
    ViewMenu->addItem(QStringLiteral("Overlay Mode"), QKeySequence(Qt::CTRL | Qt::Key_O));
    ViewMenu->addItem(QStringLiteral("Preview Mode"), QKeySequence(Qt::CTRL | Qt::Key_P));
    ViewMenu->addItem(QStringLiteral("-"));
    ViewMenu->addItem(QStringLiteral("Full Screen"), QKeySequence(Qt::CTRL | Qt::Key_F));
    addItems(VideoMenu, {"Video Source...", "Video Format...", "Video Display...", "-",
                         "Video Compression", "Video Codecs", "What Codec...", "-",
                         "Video Advanced Settings", "-", "Video Capture Device..."});
    addItems(SampleRateMenu, {"8 Khz", "11 Khz", "22 Khz", "44 Khz"});
    addItems(AudioMenu, {"Audio O&ff", "Audio &On", "-", "&Mono", "&Stereo", "-", " &8 bits",
                         "1&6 bits", "-"});
    // The submenu goes in between two lists to stand after the sound format; the marked items
    // below, up to 7, all come before it.
    AudioMenu->addSubmenu(QStringLiteral("Sample &Rate"), SampleRateMenu->menu());
    addItems(AudioMenu, {"-", "Recording Settings", "-", "Sound Volume"});
    // Off and on are 0 and 1, mono and stereo 3 and 4, the sample sizes 6 and 7; 2 and 5 are
    // separators.
    markable(AudioMenu, {0, 1, 3, 4, 6, 7});
    markable(SampleRateMenu, {0, 1, 2, 3});
    addItems(WindowMenu, {"Tile &Horizontally", "Tile &Vertically", "&Cascade", "&Arrange Icons"});
    addItems(HelpMenu, {"&Help", "-", "&Splash Window", "-", "Check for Upgrades...",
                        "Video Morvanel on Web...", "-", "&About Video Morvanel..."});
    // The effects are items 1 to 12; the array has no item 0, so a hidden one stands there.
    Img_Effects->addItem(QStringLiteral("-"));
    Img_Effects->item(0)->setVisible(false);
    addItems(Img_Effects,
             {"Flip Vertical", "Flip Horizontal", "-", "Grayscale", "Negative Image", "-", "Soften",
              "Sharpen", "Diffuse", "Emboss", "Lighting Effect", "Solarize"});
    // 3 and 6 are left out because they are separators.
    markable(Img_Effects, {1, 2, 4, 5, 7, 8, 9, 10, 11, 12});
}

} // namespace studio
