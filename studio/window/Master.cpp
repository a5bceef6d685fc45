#include "studio/window/Master.h"

#include "common/windowsapi/WinApi32.h"
#include "common/windowsapi/WindowsAPI.h"
#include "platform/basic/Numeric.h"
#include "platform/basic/RuntimeError.h"
#include "platform/media/AviStreamHeader.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/shell/Folders.h"
#include "platform/shell/Programs.h"
#include "platform/ui/Colors.h"
#include "platform/ui/MessageBox.h"
#include "studio/Main.h"
#include "studio/StudioGlobals.h"
#include "studio/StudioSettings.h"
#include "studio/capture/CallBacks.h"
#include "studio/capture/CaptureModes.h"
#include "studio/capture/DeviceMenu.h"
#include "studio/capture/Fullscreen.h"
#include "studio/capture/MainModule.h"
#include "studio/capture/MultipleImageShot.h"
#include "studio/capture/VideoInfo.h"
#include "studio/capture/VideoScreen.h"
#include "studio/capture/VideoSettings.h"
#include "studio/movies/Codec.h"
#include "studio/movies/Codecs.h"
#include "studio/movies/MovieViewer.h"
#include "studio/movies/Video.h"
#include "studio/params/CaptureParameterFile.h"
#include "studio/params/CaptureParameters.h"
#include "studio/stills/Image.h"
#include "studio/stills/PictureFile.h"
#include "studio/upload/NetConfig.h"
#include "studio/window/AboutWindow.h"
#include "studio/window/Autostart.h"
#include "studio/window/MotionDetector.h"
#include "studio/window/Operations.h"
#include "studio/window/OtherInfo.h"
#include "studio/window/Preferences.h"
#include "studio/window/Splash.h"
#include "studio/window/StampControls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QProcess>
#include <QResizeEvent>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace studio {
namespace {

const QLatin1StringView StateFile(StateFileName.data(),
                                  static_cast<qsizetype>(StateFileName.size()));

constexpr double BytesPerMegabyte = 1048576.0;
constexpr std::uint32_t White = ui::rgb(255, 255, 255);

void letPendingEventsRun() {
    QCoreApplication::processEvents();
}

constexpr int RecordingSettingsItem = 11;
constexpr int SoundVolumeItem = 13;
constexpr int CheckForUpgradesItem = 4;
constexpr int FullScreenItem = 3;

// The program of a command line as a setting holds it, found on the search path.
bool commandAvailable(const QString &commandLine) {
    const QStringList parts = QProcess::splitCommand(commandLine);
    return !parts.isEmpty() && !QStandardPaths::findExecutable(parts.first()).isEmpty();
}

// A volume item whose program is missing says so and stays greyed.
void showVolumeItem(QAction *item, const SettingKey &command) {
    const QString commandLine = readSetting(command);
    const bool available = commandAvailable(commandLine);
    item->setEnabled(available);
    if (!available) {
        const QString program = QProcess::splitCommand(commandLine).value(0);
        item->setText(item->text() + QStringLiteral(" (") +
                      (program.isEmpty() ? QStringLiteral("no program set") : program) +
                      QStringLiteral(" not found)"));
    }
}

// Pictures for the buttons, by key, from the desktop's own icon set.
void loadIcons(ui::ImageList &icons) {
    QStyle *style = QApplication::style();
    const std::pair<const char *, QStyle::StandardPixmap> pictures[] = {
        {"open", QStyle::SP_DialogOpenButton},
        {"save", QStyle::SP_DialogSaveButton},
        {"movie", QStyle::SP_MediaPlay},
        {"image", QStyle::SP_FileIcon},
        {"multiple", QStyle::SP_FileDialogListView},
        {"avibuilder", QStyle::SP_FileDialogDetailedView},
        {"viewer", QStyle::SP_DesktopIcon},
        {"preferences", QStyle::SP_FileDialogInfoView},
        {"about", QStyle::SP_MessageBoxInformation},
        {"record", QStyle::SP_DialogYesButton},
        {"stop", QStyle::SP_MediaStop},
        {"pause", QStyle::SP_MediaPause},
        {"filename", QStyle::SP_DirOpenIcon},
        {"delete", QStyle::SP_TrashIcon},
        {"up", QStyle::SP_ArrowUp},
        {"down", QStyle::SP_ArrowDown},
        {"clear", QStyle::SP_DialogResetButton},
        {"add", QStyle::SP_FileDialogNewFolder},
        {"audio", QStyle::SP_MediaVolume},
        {"info1", QStyle::SP_FileDialogContentsView},
        {"info2", QStyle::SP_FileDialogInfoView},
        {"compression", QStyle::SP_DriveHDIcon},
        {"2Gb", QStyle::SP_DriveFDIcon},
        {"netset", QStyle::SP_DriveNetIcon},
        {"sendftp", QStyle::SP_ArrowUp},
        {"effects", QStyle::SP_DesktopIcon},
        {"manual", QStyle::SP_DialogApplyButton},
        {"autostart", QStyle::SP_BrowserReload},
        {"motion", QStyle::SP_MediaSeekForward},
        {"joystick", QStyle::SP_ComputerIcon},
        {"fullscreen", QStyle::SP_TitleBarMaxButton},
        {"snapshot", QStyle::SP_DialogSaveButton},
        {"time", QStyle::SP_BrowserReload},
        {"date", QStyle::SP_FileDialogDetailedView},
        {"text", QStyle::SP_FileDialogContentsView},
        {"color", QStyle::SP_DialogResetButton},
    };
    for (const auto &[key, picture] : pictures)
        icons.add(QString::fromLatin1(key), style->standardIcon(picture));
}

QString twoDigitRate(int rate) {
    return QStringLiteral("%1 FPS").arg(rate, 2, 10, QLatin1Char('0'));
}
QString blankRate(int rate) {
    return basic::numberText(rate, basic::SignSpace::With) + QStringLiteral(" FPS");
}

// A file the user chose that cannot be written or applied is told in the user's words.
void reportFailure(const std::function<void()> &work) {
    try {
        work();
    } catch (const basic::RuntimeError &error) {
        ui::MsgBox(error.description(), ui::vbExclamation);
    }
}

} // namespace

const QString Master::MakerWebSite = QStringLiteral("https://morvanel.example.org/");
// As the form stored them: every setting at its default, relative coordinates off.
const PropertyBag Master::Joystick1Properties{
    {{QStringLiteral("RelativeCoord"), QStringLiteral("False")}}};

Master::Master()
    // The pictures are in the list before any toolbar asks for them.
    : ClientArea((loadIcons(Icons24x22), new QMdiArea(this)))
    , LeftPanel(new QWidget(this))
    , MainToolbar(new ui::Toolbar(LeftPanel))
    , MasterBar(new ui::CoolBar(this))
    , DeviceToolbar(new ui::Toolbar(this))
    , pr_space(new QGroupBox(QStringLiteral("Preview"), this))
    , previewrate(new ui::ComboBox(pr_space))
    , OperationBar(new ui::Toolbar(this))
    , StatusPanel(new CaptureStatusPanel(this))
    , MoviePanel(new MovieSettingsPanel(&Icons24x22, this))
    , ImagePanel(new ImageSettingsPanel(&Icons24x22, this))
    , MultipleImagePanel(new MultipleImageSettingsPanel(&Icons24x22, this))
    , AVIBuilderToolbar(new AviBuilderPanel(&Icons24x22, this))
    , MasterStatus(new ui::StatusBar(this))
    , MasterDialog(this)
    , Joystick1(new Joystick(this))
    , AutoUpdate(new Update(this))
    , Menus(std::make_unique<MasterMenus>(menuBar())) {
    Joystick1->hide(); // an invisible control of the form
    AutoUpdate->hide();
    MasterDialog.CancelError = true;
    setMinimumSize(665, 480); // a window in the normal state never gets smaller
    buildMainToolbar();
    buildDeviceToolbar();
    buildOperationBar();
    buildCoolBar();
    buildStatusBar();
    buildTimers();
    nameControls();
    wireHandlers();

    // The main toolbar runs down the whole left edge, so all its buttons show at the smallest
    // height; the cool bar and the child windows share the rest.
    auto *central = new QWidget(this);
    auto *columns = new QHBoxLayout(central);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->addWidget(LeftPanel);
    auto *rows = new QVBoxLayout;
    rows->addWidget(MasterBar);
    rows->addWidget(ClientArea, 1);
    columns->addLayout(rows, 1);
    setCentralWidget(central);
    // Every panel of the status bar shows its whole text at the smallest width.
    MasterStatus->setSizeGripEnabled(false);
    setStatusBar(MasterStatus);
    OperationBar->installEventFilter(this);
    OperationBar->button(QStringLiteral("fim")).widget()->installEventFilter(this);
}

Master::~Master() = default;

void Master::buildMainToolbar() {
    MainToolbar->setImageList(&Icons24x22);
    MainToolbar->setOrientation(Qt::Vertical);
    MainToolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const std::tuple<const char *, const char *, ui::ButtonStyle> buttons[] = {
        {"open", "Open", ui::ButtonStyle::Default},
        {"save", "Save Capture Parameters", ui::ButtonStyle::Default},
        {"", "", ui::ButtonStyle::Separator},
        {"movie", "Movie Capture", ui::ButtonStyle::ButtonGroup},
        {"image", "Image Capture", ui::ButtonStyle::ButtonGroup},
        {"multiple", "Multiple Image Capture", ui::ButtonStyle::ButtonGroup},
        {"avibuilder", "Avi Builder", ui::ButtonStyle::ButtonGroup},
        {"", "", ui::ButtonStyle::Separator},
        {"viewer", "Movie Viewer", ui::ButtonStyle::Default},
        {"preferences", "Preferences", ui::ButtonStyle::Default},
        {"about", "About Video Morvanel...", ui::ButtonStyle::Default},
    };
    for (const auto &[key, tip, style] : buttons) {
        if (style == ui::ButtonStyle::Separator) {
            MainToolbar->addSeparatorButton();
            continue;
        }
        MainToolbar->addButton(QString::fromLatin1(key), QString(), style, QString::fromLatin1(key))
            .setToolTipText(QString::fromLatin1(tip));
    }
    auto *layout = new QVBoxLayout(LeftPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MainToolbar);
    layout->addStretch();
}

void Master::buildDeviceToolbar() {
    DeviceToolbar->setImageList(&Icons24x22);
    const auto button = [this](const char *key, const char *caption, const char *tip,
                               ui::ButtonStyle style = ui::ButtonStyle::Default) {
        DeviceToolbar->addButton(QString::fromLatin1(key), QString::fromLatin1(caption), style)
            .setToolTipText(QString::fromLatin1(tip));
    };
    button("device", "&Device", "Choose Video Device", ui::ButtonStyle::DropDown);
    DeviceToolbar->addSeparatorButton();
    button("source", "&Source", "Video Source");
    button("display", "&Display", "Video Display");
    button("format", "&Format", "Video Format");
    DeviceToolbar->addSeparatorButton();
    button("fullscreen", "Fullscreen", "Fullscreen");
    DeviceToolbar->button(QStringLiteral("fullscreen")).setEnabled(false);
    DeviceToolbar->addSeparatorButton();
    button("snapshot", "Snapshot", "Take a Instant Snapshot (F11)");
    DeviceToolbar->addSeparatorButton();
    button("overlay", "Overlay", "Overlay view mode", ui::ButtonStyle::Check);
    DeviceToolbar->addSeparatorButton();
    button("preview", "Preview", "Preview view mode", ui::ButtonStyle::Check);
    DeviceToolbar->addSeparatorButton(QStringLiteral("seprate"));
    auto *frameLayout = new QVBoxLayout(pr_space);
    frameLayout->setContentsMargins(4, 0, 4, 2);
    frameLayout->addWidget(previewrate);
    DeviceToolbar->addPlaceholder(QStringLiteral("pr_space"), pr_space);
    DeviceToolbar->addSeparatorButton();
    button("advanced", "Advanced", "Advanced Settings");
}

void Master::buildOperationBar() {
    OperationBar->setImageList(&Icons24x22);
    OperationBar
        ->addButton(QStringLiteral("record"), QStringLiteral("Rec/Stop"), ui::ButtonStyle::Default,
                    QStringLiteral("record"))
        .setToolTipText(QStringLiteral("Start/Stop Capture"));
    OperationBar->addButton(QStringLiteral("autostart"), QStringLiteral("Autostart"))
        .setToolTipText(QStringLiteral("Autostart"));
    OperationBar->addButton(QStringLiteral("motion"), QStringLiteral("Motion"))
        .setToolTipText(QStringLiteral("Motion Detector"));
    // The status panel lies over the last placeholder, placed by the window's width rather
    // than by the toolbar (placeStatusPanel).
    auto *fim = new QWidget(OperationBar);
    fim->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The bar is as high as the panel's caption line and two lines of status need in the
    // fonts this machine gives them.
    fim->setMinimumHeight(StatusPanel->minimumSizeHint().height());
    OperationBar->addPlaceholder(QStringLiteral("fim"), fim);
    StatusPanel->setParent(OperationBar);
    StatusPanel->raise();
}

void Master::buildCoolBar() {
    // The bands keep to their heights: small pictures on the panels' toolbars and buttons
    // with little room around them, so every control of the device band fits the window at
    // its smallest.
    for (ui::Toolbar *bar :
         {MoviePanel->MovieToolbar, ImagePanel->ImageToolbar,
          MultipleImagePanel->MultipleImageToolbar, MultipleImagePanel->MultipleImageToolbar2,
          MultipleImagePanel->TriggerType, OperationBar})
        bar->setIconSize(QSize(16, 16));
    MasterBar->setStyleSheet(
        QStringLiteral("QToolBar { spacing: 0px; }"
                       "QToolBar::separator { width: 4px; }"
                       "QToolButton { padding: 0px; margin: 0px; font-size: 10px; }"));
    // A toolbar of a panel shows all its buttons; none goes into an overflow menu.
    for (ui::Toolbar *bar : MasterBar->findChildren<ui::Toolbar *>()) {
        bar->ensurePolished();
        bar->setMinimumWidth(bar->sizeHint().width());
    }
    MasterBar->addBand(QStringLiteral("device"), DeviceToolbar, ui::BandRow::NewRow);
    MasterBar->addBand(QStringLiteral("operation"), OperationBar, ui::BandRow::NewRow);
    MasterBar->addBand(QStringLiteral("movie"), MoviePanel, ui::BandRow::NewRow);
    MasterBar->addBand(QStringLiteral("image"), ImagePanel, ui::BandRow::NewRow).setVisible(false);
    MasterBar->addBand(QStringLiteral("multiple"), MultipleImagePanel, ui::BandRow::NewRow)
        .setVisible(false);
    MasterBar->addBand(QStringLiteral("avibuilder"), AVIBuilderToolbar, ui::BandRow::NewRow)
        .setVisible(false);
}

void Master::buildStatusBar() {
    // A home folder's path may be longer than the window is wide, and a notice follows the
    // name while a capture runs: the panel shows all of it, the path shortened in the middle.
    MasterStatus->addPanel(QStringLiteral("filename"), ui::PanelSize::Spring, 0,
                           ui::LongText::Fitted);
    MasterStatus->addPanel(QStringLiteral("resolution"), ui::PanelSize::Content, 80);
    MasterStatus->addPanel(QStringLiteral("filesize"), ui::PanelSize::Content, 160);
    MasterStatus->addPanel(QStringLiteral("diskcap"), ui::PanelSize::Content, 140);
}

void Master::buildTimers() {
    MasterTimer = new ui::Timer(this, 100, false); // enabled by the load
    MasterTimer2 = new ui::Timer(this, 3000, false);
    MotionTimer = new ui::Timer(this, 600, false);
    MultipleImageTimer = new ui::Timer(this, 1000, false);
}

void Master::nameControls() {
    StatusTime = StatusPanel->StatusTime;
    DroppedString = StatusPanel->DroppedString;
    StatusString = StatusPanel->StatusString;
    MovieToolbar = MoviePanel->MovieToolbar;
    MovieFrameRateControl = MoviePanel->MovieFrameRateControl;
    MovieFrameRateDisplay = MoviePanel->MovieFrameRateDisplay;
    MovieDisableLimit = MoviePanel->MovieDisableLimit;
    MovieHoursControl = MoviePanel->MovieHoursControl;
    MovieMinutesControl = MoviePanel->MovieMinutesControl;
    MovieSecondsControl = MoviePanel->MovieSecondsControl;
    AudioChannels = MoviePanel->AudioChannels;
    AudioBits = MoviePanel->AudioBits;
    AudioRate = MoviePanel->AudioRate;
    ImageToolbar = ImagePanel->ImageToolbar;
    ImageTimePosition = ImagePanel->ImageTimePosition;
    ImageDatePosition = ImagePanel->ImageDatePosition;
    ImageTextPosition = ImagePanel->ImageTextPosition;
    ImageText = ImagePanel->ImageText;
    MultipleImageToolbar = MultipleImagePanel->MultipleImageToolbar;
    MultipleImageToolbar2 = MultipleImagePanel->MultipleImageToolbar2;
    TriggerType = MultipleImagePanel->TriggerType;
    Shooter = MultipleImagePanel->Shooter;
    MultipleImageMode = MultipleImagePanel->MultipleImageMode;
    MultipleImageFrameRate = MultipleImagePanel->MultipleImageFrameRate;
    MultipleImageTimePosition = MultipleImagePanel->MultipleImageTimePosition;
    MultipleImageDatePosition = MultipleImagePanel->MultipleImageDatePosition;
    MultipleImageTextPosition = MultipleImagePanel->MultipleImageTextPosition;
    MultipleImageText = MultipleImagePanel->MultipleImageText;
    MultipleImageHoursControl = MultipleImagePanel->MultipleImageHoursControl;
    MultipleImageMinutesControl = MultipleImagePanel->MultipleImageMinutesControl;
    MultipleImageSecondsControl = MultipleImagePanel->MultipleImageSecondsControl;
    MotionLabel = MultipleImagePanel->MotionLabel;
    lstDIBList = AVIBuilderToolbar->lstDIBList;
    AVIBuildFPS = AVIBuilderToolbar->AVIBuildFPS;
    FileMenu = Menus->FileMenu;
    EditMenu = Menus->EditMenu;
    ViewMenu = Menus->ViewMenu;
    VideoMenu = Menus->VideoMenu;
    AudioMenu = Menus->AudioMenu;
    SampleRateMenu = Menus->SampleRateMenu;
    WindowMenu = Menus->WindowMenu;
    HelpMenu = Menus->HelpMenu;
    Img_Effects = Menus->Img_Effects;
}

void Master::wireHandlers() {
    MainToolbar->ButtonClick = [this](ui::ToolbarButton &b) { MainToolbar_ButtonClick(b); };
    DeviceToolbar->ButtonClick = [this](ui::ToolbarButton &b) { DeviceToolbar_ButtonClick(b); };
    DeviceToolbar->ButtonMenuClick = [this](ui::ButtonMenu &m) {
        DeviceToolbar_ButtonMenuClick(m);
    };
    // The device menu is listed afresh as it opens, so a camera plugged in meanwhile shows.
    DeviceToolbar->ButtonDropDown = [this](ui::ToolbarButton &b) {
        if (b.Key() == QLatin1String("device")) BuildDeviceMenu();
    };
    OperationBar->ButtonClick = [this](ui::ToolbarButton &b) { OperationBar_ButtonClick(b); };
    MovieToolbar->ButtonClick = [this](ui::ToolbarButton &b) { MovieToolbar_ButtonClick(b); };
    ImageToolbar->ButtonClick = [this](ui::ToolbarButton &b) { ImageToolbar_ButtonClick(b); };
    MultipleImageToolbar2->ButtonClick = [this](ui::ToolbarButton &b) {
        MultipleImageToolbar2_ButtonClick(b);
    };
    MultipleImageToolbar->ButtonClick = [this](ui::ToolbarButton &b) {
        MultipleImageToolbar_ButtonClick(b);
    };
    MasterStatus->PanelClick = [this](ui::StatusPanel &p) { MasterStatus_PanelClick(p); };
    MasterBar->Change = [this] { MasterBar_Change(); };
    previewrate->Click = [this] { previewrate_Click(); };
    AudioChannels->Click = [this] { AudioChannels_Click(); };
    AudioBits->Click = [this] { AudioBits_Click(); };
    AudioRate->Click = [this] { AudioRate_Click(); };
    SampleRateMenu->Click = [this](int i) { SampleRateMenu_Click(i); };
    Img_Effects->Click = [this](int i) { Img_Effects_Click(i); };
    connect(WindowMenu->menu(), &QMenu::aboutToShow, this, [this] { listChildWindows(); });
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::ApplicationShortcut);
    connect(help, &QShortcut::activated, this, [this] { ShowHelp(); });
    MasterTimer->Tick = [this] { MasterTimer_Timer(); };
    MasterTimer2->Tick = [this] { MasterTimer2_Timer(); };
    MotionTimer->Tick = [this] { MotionTimer_Timer(); };
    MultipleImageTimer->Tick = [this] { MultipleImageTimer_Timer(); };
    connect(Shooter, &QPushButton::clicked, this, [this] { Shooter_Click(); });
    connect(Joystick1, &Joystick::Refresh, this,
            [this](std::int32_t &number, std::int32_t &x, std::int32_t &y, std::int32_t &button) {
                basic::resumeNext([&] { Joystick1_Refresh(number, x, y, button); });
            });
    FileMenu->Click = [this](int i) { FileMenu_Click(i); };
    EditMenu->Click = [this](int i) { EditMenu_Click(i); };
    ViewMenu->Click = [this](int i) { ViewMenu_Click(i); };
    VideoMenu->Click = [this](int i) { VideoMenu_Click(i); };
    AudioMenu->Click = [this](int i) { AudioMenu_Click(i); };
    WindowMenu->Click = [this](int i) { WindowMenu_Click(i); };
    HelpMenu->Click = [this](int i) { HelpMenu_Click(i); };
    connect(AutoUpdate, &Update::ExitApplication, this, [this] { AutoUpdate_ExitApplication(); });
}

// The start: every step goes on after an error of its own.
void Master::Form_Load() {
    MasterBar->hide();
    letPendingEventsRun();
    const auto step = [](const std::function<void()> &work) { basic::resumeNext(work); };
    step([this] {
        showVolumeItem(AudioMenu->item(RecordingSettingsItem),
                       StudioSettings::RecordingVolumeCommand);
        showVolumeItem(AudioMenu->item(SoundVolumeItem), StudioSettings::VolumeCommand);
    });
    step([this] {
        const ProgramVersionNumbers version = programVersion();
        setWindowTitle(QStringLiteral("Video Morvanel Suite - ") + ui::applicationTitle() +
                       QStringLiteral(" Version") +
                       basic::numberText(version.major, basic::SignSpace::With) + QLatin1Char('.') +
                       QStringLiteral("%1").arg(version.minor, 2, 10, QLatin1Char('0')));
    });
    step([this] { resize(650, 480); });
    step([this] { fillLists(); });
    step([this] { TriggerType->button(QStringLiteral("manual")).setValue(1); });
    step([this] {
        MultipleImagePanel->TriggerType_ButtonClick(TriggerType->button(QStringLiteral("manual")));
    });
    step([this] { Shooter->setEnabled(false); });
    step([this] { Joystick1->ReadProperties(Joystick1Properties); });
    // The limit and interval parts start at 0 h 0 m 0 s, which their handlers do not keep.
    step([this] {
        MoviePanel->MovieLimitPart_Change(MovieSecondsControl, MoviePanel->MovieSecondsDisplay);
    });
    step([this] {
        MultipleImagePanel->IntervalPart_Change(MultipleImageSecondsControl,
                                                MultipleImagePanel->MultipleImageSecondsDisplay);
    });
    step([this] { paintSwatches(); });
    step([this] { BuildDeviceMenu(); });
    step([this] {
        ui::ToolbarButton &device = DeviceToolbar->button(QStringLiteral("device"));
        for (int entry = 1; entry <= device.menuCount(); ++entry) {
            const QString tag = device.ButtonMenus(entry).Tag;
            if (QStringList{"vfw", "dx", "dv", "snappy", "mjpeg"}.contains(tag)) {
                DeviceMenuCommand(entry - 1, tag);
                break;
            }
        }
    });
    step([this] { InitCaptureFilename(); });
    step([this] {
        const QString stateFile = Globals.AppFolder + StateFile;
        if (QFileInfo::exists(stateFile))
            loadStateFile(stateFile);
        else
            SelectMovieMode();
    });
    step([this] {
        const QString commandLine = CommandLine();
        if (commandLine.isEmpty()) return;
        if (QFileInfo(commandLine).isFile())
            LoadCaptureParameters(commandLine);
        else
            ui::MsgBox(QStringLiteral("Cannot open ") + commandLine,
                       ui::vbExclamation | ui::vbOKOnly);
        letPendingEventsRun();
    });
    MasterTimer->setEnabled(true);
}

void Master::fillLists() {
    for (int rate = 1; rate <= 40; ++rate)
        previewrate->AddItem(twoDigitRate(rate));
    previewrate->setListIndex(Globals.PreviewFrameRate >= 1 ? Globals.PreviewFrameRate - 1 : 11);
    for (ui::ComboBox *list : {MultipleImageFrameRate, AVIBuildFPS}) {
        list->Clear();
        for (int rate = 1; rate <= 30; ++rate)
            list->AddItem(blankRate(rate));
        list->setListIndex(10);
    }
    for (ui::ComboBox *list :
         {MultipleImageMode, MultipleImageTimePosition, MultipleImageDatePosition,
          MultipleImageTextPosition, ImageTimePosition, ImageDatePosition, ImageTextPosition})
        list->setListIndex(0);
}

void Master::paintSwatches() {
    paintSwatch(ImagePanel->ImageTimeColor, Globals.StampTimeColor);
    paintSwatch(MultipleImagePanel->MultipleImageTimeColor, Globals.StampTimeColor);
    paintSwatch(ImagePanel->ImageDateColor, Globals.StampDateColor);
    paintSwatch(MultipleImagePanel->MultipleImageDateColor, Globals.StampDateColor);
    paintSwatch(ImagePanel->ImageTextColor, Globals.StampTextColor);
    paintSwatch(MultipleImagePanel->MultipleImageTextColor, Globals.StampTextColor);
}

// The cool bar stays hidden while the window loads and shows once it is on screen. A
// desktop that never activates the window (no window manager) shows it all the same once
// the window has been shown.
void Master::changeEvent(QEvent *event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        letPendingEventsRun();
        MasterBar->show();
    }
    QMainWindow::changeEvent(event);
}

void Master::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    QTimer::singleShot(0, this, [this] { MasterBar->show(); });
}

void Master::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

// The toolbars lay their buttons out after the window has its size, so the status panel
// follows the operation bar and its last placeholder as well.
bool Master::eventFilter(QObject *watched, QEvent *event) {
    const bool placeholderMoved =
        watched == OperationBar->button(QStringLiteral("fim")).widget() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize);
    const bool barResized = watched == OperationBar && event->type() == QEvent::Resize;
    if (placeholderMoved || barResized) placeStatusPanel();
    return QMainWindow::eventFilter(watched, event);
}

// A window in the normal state keeps its smallest size through the form's minimum size; the
// cool bar arranges its own bands.
void Master::Form_Resize() {
    if (isMinimized()) return;
    LeftPanel->setFixedWidth(MainToolbar->sizeHint().width() + 1);
    placeStatusPanel();
}

void Master::MasterBar_Change() {
    if (!isMinimized()) placeStatusPanel();
}

// Over the "fim" placeholder, reaching to 40 pixels short of the window's outer width as
// counted from where the cool bar begins (right of the main toolbar), so it stays inside.
void Master::placeStatusPanel() {
    const QRect fim = OperationBar->button(QStringLiteral("fim")).geometry();
    const int outerWidth = frameGeometry().width() - MasterBar->mapTo(this, QPoint(0, 0)).x();
    StatusPanel->setGeometry(fim.left() + 10, fim.top(), outerWidth - fim.left() - 40,
                             OperationBar->height());
}

void Master::AllControls(bool enabled) {
    const QList<QWidget *> controls = {DeviceToolbar,
                                       previewrate,
                                       MovieToolbar,
                                       MovieFrameRateControl,
                                       MovieDisableLimit,
                                       MovieHoursControl,
                                       MovieMinutesControl,
                                       MovieSecondsControl,
                                       AudioChannels,
                                       AudioBits,
                                       AudioRate,
                                       ImageToolbar,
                                       MultipleImageMode,
                                       TriggerType,
                                       MultipleImageHoursControl,
                                       MultipleImageMinutesControl,
                                       MultipleImageSecondsControl,
                                       MainToolbar,
                                       MoviePanel};
    for (QWidget *control : controls)
        control->setEnabled(enabled);
    // The View menu's way into the full-screen view goes with the device toolbar's: the view
    // takes the driver from the capture window, and a series running meanwhile would take the
    // "no video" picture for its shots.
    ViewMenu->item(FullScreenItem)->setEnabled(enabled);
}

bool Master::unloadBy(CloseMode mode) {
    closeMode_ = mode;
    const bool closed = close();
    closeMode_ = CloseMode::User;
    return closed;
}

void Master::closeEvent(QCloseEvent *event) {
    if (!MovieViewer::AllViewersAgreeToClose() || !QueryUnload(closeMode_)) {
        event->ignore();
        return;
    }
    forgetDefaultInstance();
    event->accept();
}

// The flags and the state file are written before the question, and stay written when the
// user keeps the window open.
bool Master::QueryUnload(CloseMode mode) {
    basic::resumeNext([] { writeSetting(StudioSettings::PopUpViewer, Globals.PopUpViewer); });
    basic::resumeNext([] { writeSetting(StudioSettings::AutoPlay, Globals.AutoPlay); });
    basic::resumeNext([] { writeSetting(StudioSettings::EventSounds, Globals.EventSounds); });
    // A state file that cannot be written is told once and never keeps the studio open.
    saveStateFile(Globals.AppFolder + StateFile, mode == CloseMode::SessionEnd
                                                     ? StateFileReport::LogOnly
                                                     : StateFileReport::MessageBox);
    if (mode == CloseMode::User) {
        const QString question =
            windowTitle() + QStringLiteral("\r\n\r\nAre you sure you want to quit ?");
        if (ui::MsgBox(question, ui::vbYesNo | ui::vbQuestion) != ui::vbYes) return false;
    }
    UnloadVideoScreen();
    return true;
}

QString Master::captureMode() const {
    for (const char *mode : {"movie", "image", "multiple", "avibuilder"})
        if (CaptureBandVisible(mode)) return QString::fromLatin1(mode);
    return {};
}

void Master::MainToolbar_ButtonClick(ui::ToolbarButton &button) {
    const QString key = button.Key();
    if (key == QLatin1String("open"))
        FileMenu_Click(5);
    else if (key == QLatin1String("save"))
        FileMenu_Click(6);
    else if (key == QLatin1String("movie")) {
        SelectMovieMode();
        ClearAVIBuilder();
    } else if (key == QLatin1String("image")) {
        SelectImageMode();
        ClearAVIBuilder();
    } else if (key == QLatin1String("multiple")) {
        SelectMultipleImageMode();
        ClearAVIBuilder();
    } else if (key == QLatin1String("avibuilder"))
        SelectAviBuilderMode();
    else if (key == QLatin1String("viewer"))
        openMovieFile();
    else if (key == QLatin1String("preferences"))
        ShowPreferences();
    else if (key == QLatin1String("about"))
        ShowAboutWindow();
}

void Master::openMovieFile() {
    MasterDialog.DialogTitle = QStringLiteral("Open AVI");
    MasterDialog.Filter = QStringLiteral("Movie File (*.avi)|*.avi|");
    if (basic::resumeNext([this] { MasterDialog.ShowOpen(); }) == 0)
        OpenMovieViewer(MasterDialog.FileName, MasterDialog.FileTitle());
}

void Master::DeviceToolbar_ButtonClick(ui::ToolbarButton &button) {
    const QString key = button.Key();
    if (key == QLatin1String("source"))
        VideoScreenCommand(QStringLiteral("VideoSource"));
    else if (key == QLatin1String("display"))
        VideoScreenCommand(QStringLiteral("VideoDisplay"));
    else if (key == QLatin1String("format"))
        VideoScreenCommand(QStringLiteral("VideoFormat"));
    else if (key == QLatin1String("overlay"))
        VideoScreenCommand(QStringLiteral("Overlay"));
    else if (key == QLatin1String("preview"))
        VideoScreenCommand(QStringLiteral("Preview"));
    else if (key == QLatin1String("fullscreen"))
        fullScreenCommand();
    else if (key == QLatin1String("snapshot"))
        SnapshotToImageWindow();
    else if (key == QLatin1String("info"))
        ShowVideoInfo();
    else if (key == QLatin1String("advanced"))
        ShowVideoSettings();
}

void Master::DeviceToolbar_ButtonMenuClick(ui::ButtonMenu &entry) {
    DeviceMenuCommand(entry.Index - 1, entry.Tag);
}

// The full-screen view holds the driver while it is open: VideoScreen lets it go first and
// takes it back after.
void Master::fullScreenCommand() {
    if (refuseWithoutDevice()) return;
    StatusString->setCaption(QStringLiteral("Fullscreen..."));
    VideoScreen::instance().Disconnect();
    Globals.LastDeviceIndex = Globals.DeviceIndex;
    Fullscreen &view = Fullscreen::instance();
    view.Tag = DeviceToolbar->button(QStringLiteral("overlay")).down() ? QStringLiteral("OVERLAY")
                                                                       : QString();
    view.exec();
    DeviceMenuCommand(Globals.LastDeviceIndex, Globals.LastDeviceTag);
    if (DeviceToolbar->button(QStringLiteral("overlay")).down())
        VideoScreenCommand(QStringLiteral("Overlay"));
    StatusString->setCaption(QString());
}

void Master::OperationBar_ButtonClick(ui::ToolbarButton &button) {
    const QString key = button.Key();
    if (key == QLatin1String("record")) {
        const QString image = button.Image();
        if (image == QLatin1String("record") || image == QLatin1String("pause")) {
            if (refuseWithoutDevice()) return;
            RunOperation(true);
            return;
        }
        const QString mode = captureMode();
        if (mode == QLatin1String("movie")) MotionTimer->setEnabled(false);
        RunOperation(false);
        if (mode == QLatin1String("movie"))
            button.setImage(QStringLiteral("record"));
        else if (mode == QLatin1String("image"))
            button.setImage(QStringLiteral("pause"));
    } else if (key == QLatin1String("autostart")) {
        ShowAutostart();
    } else if (key == QLatin1String("motion")) {
        if (DeviceToolbar->button(QStringLiteral("overlay")).down())
            ui::MsgBox(QStringLiteral("Overlay Mode detected. Some devices can only detect "
                                      "movement under Preview Mode."),
                       ui::vbOKOnly, QStringLiteral("Warning"));
        Globals.MotionReference = 0;
        Globals.MotionLastAverage = 0;
        OperationBar->button(QStringLiteral("record")).setImage(QStringLiteral("stop"));
        button.setEnabled(false);
        MotionTimer->setEnabled(true);
    }
}

void Master::MovieToolbar_ButtonClick(ui::ToolbarButton &button) {
    const QString key = button.Key();
    if (key == QLatin1String("filename"))
        ChooseMovieFilename();
    else if (key == QLatin1String("audio"))
        SetAudioEnabled(button.Value() != 0);
    else if (key == QLatin1String("compression"))
        VideoScreenCommand(QStringLiteral("VideoCompressionDialog"));
    else if (key == QLatin1String("otherinfo"))
        ShowOtherInfo();
}

void Master::ImageToolbar_ButtonClick(ui::ToolbarButton &button) {
    if (button.Key().endsWith(QLatin1String("color"))) PickStampColor(button.Key());
}

void Master::MultipleImageToolbar_ButtonClick(ui::ToolbarButton &button) {
    const QString key = button.Key();
    if (key == QLatin1String("netset"))
        ShowNetConfig();
    else if (key == QLatin1String("otherinfo"))
        ShowOtherInfo();
    else if (key == QLatin1String("filename"))
        ChooseMultipleImageFilename();
    else if (key == QLatin1String("vidcompression"))
        VideoScreenCommand(QStringLiteral("VideoCompressionDialog"));
    else if (key == QLatin1String("effects"))
        Img_Effects->menu()->popup(QCursor::pos());
}

// The filter follows the capture file's ending; a cancel leaves the name as it was.
void Master::ChooseMultipleImageFilename() {
    const QString ending = Globals.CaptureFileName.right(3).toUpper();
    if (ending == QLatin1String("AVI"))
        MasterDialog.Filter = QStringLiteral("Movie Clips (*.AVI)|*.avi");
    else if (ending == QLatin1String("BMP"))
        MasterDialog.Filter = QStringLiteral("Bitmap Image File (*.BMP)|*.BMP");
    else if (ending == QLatin1String("JPG"))
        MasterDialog.Filter = QStringLiteral("JPEG Image File (*.JPG)|*.JPG");
    MasterDialog.FileName = Globals.CaptureFileName;
    MasterDialog.DialogTitle = QStringLiteral("Save as...");
    if (basic::resumeNext([this] { MasterDialog.ShowSave(); }) != 0) return;
    Globals.CaptureFileName = MasterDialog.FileName;
    MasterStatus->panel(QStringLiteral("filename"))
        .setText(QStringLiteral("Filename: ") + Globals.CaptureFileName);
}

void Master::MultipleImageToolbar2_ButtonClick(ui::ToolbarButton &button) {
    if (button.Key().endsWith(QLatin1String("color"))) PickStampColor(button.Key());
}

// The Window menu lists the open child windows below its own items; choosing one brings it
// to the front.
void Master::listChildWindows() {
    QMenu *menu = WindowMenu->menu();
    const QList<QAction *> actions = menu->actions();
    for (qsizetype i = WindowMenu->count(); i < actions.size(); ++i) {
        menu->removeAction(actions[i]);
        actions[i]->deleteLater();
    }
    const QList<QMdiSubWindow *> children = ClientArea->subWindowList();
    int number = 0;
    for (QMdiSubWindow *child : children) {
        if (child->isHidden()) continue;
        if (number == 0) menu->addSeparator();
        ++number;
        QAction *entry = menu->addAction(QStringLiteral("&%1 ").arg(number) + child->windowTitle());
        entry->setCheckable(true);
        entry->setChecked(child == ClientArea->activeSubWindow());
        connect(entry, &QAction::triggered, this, [this, window = QPointer<QMdiSubWindow>(child)] {
            if (window) ClientArea->setActiveSubWindow(window);
        });
    }
}

// Rec/Stop and the device's commands cannot act without a device: say so rather than ask
// about the file or do nothing.
bool Master::refuseWithoutDevice() {
    if (videoScreenIsVfw()) return false;
    StatusString->setCaption(QStringLiteral("No capture device is connected."));
    ui::MsgBox(QStringLiteral("No capture device is connected."), ui::vbExclamation);
    return true;
}

void Master::MasterStatus_PanelClick(ui::StatusPanel &panel) {
    if (panel.Index() == 3) windowsapi::ShellOpen(MakerWebSite);
}

void Master::previewrate_Click() {
    Globals.PreviewFrameRate = static_cast<std::int16_t>(previewrate->ListIndex() + 1);
    // Chosen with no device (or by the load), the rate waits for the next connection.
    VideoScreen::instance().Preview(Globals.PreviewFrameRate);
}

// The status pump. An error ends this tick; the next one starts afresh.
void Master::MasterTimer_Timer() {
    basic::resumeNext([this] {
        if (Globals.CaptureFileName.isEmpty())
            Globals.CaptureFileName = shell::nativePath(QStringLiteral("C:\\capture.avi"));
        if (captureRunning()) {
            Globals.CaptureDiskFreeNow = windowsapi::GetDiskFreeBytes(Globals.CaptureFileName);
            if (Globals.CaptureDiskFreeNow >= Globals.CaptureDiskFreeAtStart)
                Globals.CaptureDiskFreeAtStart = Globals.CaptureDiskFreeNow;
            Globals.EstimatedFileSizeMb = static_cast<float>(
                (Globals.CaptureDiskFreeAtStart - Globals.CaptureDiskFreeNow) / BytesPerMegabyte);
            MasterStatus->panel(QStringLiteral("filesize"))
                .setText(QStringLiteral("Estimated Filesize: ") +
                         basic::numberText(std::floor(Globals.EstimatedFileSizeMb),
                                           basic::SignSpace::With) +
                         QStringLiteral(" Mb"));
        } else {
            MasterStatus->Panels(3).setText(MakerWebSite);
            MasterStatus->panel(QStringLiteral("filename"))
                .setText(QStringLiteral("Filename: ") + Globals.CaptureFileName.toLower());
            ui::ToolbarButton &motion = OperationBar->button(QStringLiteral("motion"));
            if (!motion.Enabled() &&
                OperationBar->button(QStringLiteral("record")).Image() == QLatin1String("record"))
                motion.setEnabled(true);
        }
        updateDiskPanels();
        if (videoScreenIsVfw()) UpdateCaptureStatus(Globals.LastStatusId);
    });
}

void Master::updateDiskPanels() {
    const std::int64_t freeBytes = windowsapi::GetDiskFreeBytes(Globals.CaptureFileName);
    ui::StatusPanel &panel = MasterStatus->panel(QStringLiteral("diskcap"));
    if (freeBytes <= static_cast<std::int64_t>(BytesPerMegabyte))
        panel.setText(QStringLiteral("Disk Full (< 1Mb)"));
    else
        panel.setText(QStringLiteral("Free Space : ") +
                      QString::number(static_cast<qint64>(freeBytes / BytesPerMegabyte)) +
                      QStringLiteral(" Mb"));
}

// The status reset after a capture: the dropped-frames text goes once it has been coloured.
void Master::MasterTimer2_Timer() {
    if (DroppedString->ForeColor() != White) {
        DroppedString->setCaption(QString());
        MasterTimer2->setEnabled(false);
    }
}

void Master::MultipleImageTimer_Timer() {
    Globals.ShotElapsed += 1;
    if (Globals.ShotElapsed < Globals.ShotInterval) {
        StatusString->setCaption(
            basic::numberText(Globals.ShotInterval - Globals.ShotElapsed, basic::SignSpace::With) +
            QStringLiteral(" seconds to capture another frame"));
        return;
    }
    Globals.ShotElapsed = 0;
    StatusString->setCaption(QStringLiteral("Capturing"));
    ShootMultipleImage();
}

void Master::Shooter_Click() {
    ShootMultipleImage();
}

// A press counts once per release, so holding the button takes one shot. The shot runs
// through the Shoot button, so a disabled button takes none.
void Master::Joystick1_Refresh(int, int, int, int button) {
    if (button == 0) {
        joystickReleased_ = true;
        return;
    }
    if (!joystickReleased_ || !TriggerType->button(QStringLiteral("joystick")).down()) return;
    joystickReleased_ = false;
    Shooter->click();
}

void Master::FileMenu_Click(int index) {
    switch (index) {
    case 0:
        SelectMovieMode();
        break;
    case 1:
        SelectImageMode();
        break;
    case 2:
        SelectMultipleImageMode();
        break;
    case 3:
        openMovieFile();
        break;
    case 5:
        OpenCaptureFile();
        break;
    case 6:
        SaveCaptureFile();
        break;
    case 8:
        ShowPreferences();
        break;
    case 9:
        windowsapi::ShowSystemInformation();
        break;
    case 11:
        unloadBy(CloseMode::Code);
        break;
    default:
        break;
    }
}

void Master::EditMenu_Click(int index) {
    switch (index) {
    case 0:
        SnapshotToImageWindow();
        break;
    case 2:
        ShowOtherInfo();
        break;
    case 4:
        SnapshotToClipboard();
        break;
    default:
        break;
    }
}

void Master::ViewMenu_Click(int index) {
    switch (index) {
    case 0:
        VideoScreenCommand(QStringLiteral("Overlay"));
        break;
    case 1:
        VideoScreenCommand(QStringLiteral("Preview"));
        break;
    case FullScreenItem:
        fullScreenCommand();
        break;
    default:
        break;
    }
}

void Master::VideoMenu_Click(int index) {
    switch (index) {
    case 0:
        VideoScreenCommand(QStringLiteral("VideoSource"));
        break;
    case 1:
        VideoScreenCommand(QStringLiteral("VideoFormat"));
        break;
    case 2:
        VideoScreenCommand(QStringLiteral("VideoDisplay"));
        break;
    case 4:
        VideoScreenCommand(QStringLiteral("VideoCompressionDialog"));
        break;
    case 5:
        ui::MsgBox(
            QStringLiteral("This will browse all Compressors/Decompressors of all Multimedia "
                           "formats\r\nMay not correspond to the CODECs for Video "
                           "Capture.\r\nOnly works under Windows 95/98"));
        ShowCodecList();
        break;
    case 6:
        ShowWhatCodec();
        break;
    case 8:
        ShowVideoSettings();
        break;
    case 10:
        ShowVideoInfo();
        break;
    default:
        break;
    }
}

// The format items only choose in their box; the box's own handler moves the check marks.
void Master::AudioMenu_Click(int index) {
    switch (index) {
    case 0:
    case 1:
        SetAudioEnabled(index == 1);
        break;
    case 3:
    case 4:
        AudioChannels->setListIndex(index - 3);
        break;
    case 6:
    case 7:
        AudioBits->setListIndex(index - 6);
        break;
    case RecordingSettingsItem:
        StartVolumeControl("recording");
        break;
    case SoundVolumeItem:
        StartVolumeControl("volume");
        break;
    default:
        break;
    }
}

void Master::SampleRateMenu_Click(int index) {
    for (int i = 0; i < SampleRateMenu->count(); ++i)
        SampleRateMenu->item(i)->setChecked(false);
    AudioRate->setListIndex(index);
}

void Master::AudioChannels_Click() {
    const bool stereo = AudioChannels->ListIndex() == 1;
    AudioMenu->item(4)->setChecked(stereo);
    AudioMenu->item(3)->setChecked(!stereo);
}

void Master::AudioBits_Click() {
    const bool sixteen = AudioBits->ListIndex() == 1;
    AudioMenu->item(7)->setChecked(sixteen);
    AudioMenu->item(6)->setChecked(!sixteen);
}

void Master::AudioRate_Click() {
    for (int i = 0; i < SampleRateMenu->count(); ++i)
        SampleRateMenu->item(i)->setChecked(i == AudioRate->ListIndex());
}

// The desktop's volume control, by the command its setting names; the recording controls have
// a command of their own rather than keystrokes sent into whatever window is active.
void Master::StartVolumeControl(const char *which) {
    const SettingKey &setting = qstrcmp(which, "recording") == 0
                                    ? StudioSettings::RecordingVolumeCommand
                                    : StudioSettings::VolumeCommand;
    const QString commandLine = readSetting(setting);
    if (!shell::startCommand(commandLine))
        ui::MsgBox(QStringLiteral("The volume control could not be started: ") + commandLine,
                   ui::vbExclamation);
}

void Master::Img_Effects_Click(int index) {
    QAction *item = Img_Effects->item(index);
    item->setChecked(!item->isChecked());
}

void Master::WindowMenu_Click(int index) {
    switch (index) {
    case 0:
        arrangeChildren(Qt::Horizontal);
        break;
    case 1:
        arrangeChildren(Qt::Vertical);
        break;
    case 2:
        cascadeChildren();
        break;
    default:
        break; // minimised children line up by themselves
    }
}

// Side by side (each the full height) or one above the other (each the full width).
void Master::arrangeChildren(Qt::Orientation orientation) {
    QList<QMdiSubWindow *> children;
    for (QMdiSubWindow *child : ClientArea->subWindowList())
        if (child->isVisible() && !child->isMinimized()) children << child;
    if (children.isEmpty()) return;
    const QRect area = ClientArea->viewport()->rect();
    const int count = static_cast<int>(children.size());
    for (int i = 0; i < count; ++i) {
        QRect place = area;
        if (orientation == Qt::Horizontal) {
            place.setLeft(area.width() * i / count);
            place.setRight(area.width() * (i + 1) / count - 1);
        } else {
            place.setTop(area.height() * i / count);
            place.setBottom(area.height() * (i + 1) / count - 1);
        }
        children[i]->showNormal();
        children[i]->setGeometry(place);
    }
}

// From the top left corner, each a caption lower and further right than the one behind it, the
// active one in front; each keeps its size, where the area's own cascade would shrink the live
// picture and a movie viewer to a bare caption. A child that would leave less than its caption
// in sight starts the staircase again at the corner.
void Master::cascadeChildren() {
    const QRect area = ClientArea->viewport()->rect();
    QPoint corner(0, 0);
    for (QMdiSubWindow *child : ClientArea->subWindowList(QMdiArea::StackingOrder)) {
        if (!child->isVisible() || child->isMinimized()) continue;
        child->showNormal();
        const int step = child->widget() ? child->widget()->mapTo(child, QPoint(0, 0)).y() : 0;
        if (corner.x() + step > area.width() || corner.y() + step > area.height()) corner = {0, 0};
        child->move(corner);
        corner += QPoint(step, step);
    }
}

void Master::CheckForUpdate() {
    const ProgramVersionNumbers version = programVersion();
    AutoUpdate->CheckForUpdate(QStringLiteral("rivo2001"),
                               Update::VersionCode(version.major, version.minor, version.revision),
                               Globals.AppFolder + QStringLiteral("new_version.exe"));
}

void Master::AutoUpdate_ExitApplication() {
    unloadBy(CloseMode::Code);
}

void Master::ShowHelp() {
    const QString help = FindHelpFile();
    if (help.isEmpty()) {
        ui::MsgBox(QStringLiteral("No help file: morvanel.html is neither in ") +
                       Globals.AppFolder + QStringLiteral(" nor in ") +
                       QCoreApplication::applicationDirPath() + QLatin1Char('/'),
                   ui::vbExclamation);
        return;
    }
    // The opener may find no program for the page (no browser on this machine) only once it
    // runs: the user hears of that then, as of an opener that does not start at all.
    const auto nothingOpensIt = [help] {
        ui::MsgBox(QStringLiteral("No program could open the help file ") + help + QLatin1Char('.'),
                   ui::vbExclamation);
    };
    if (!shell::openDocument(help, nothingOpensIt)) nothingOpensIt();
}

void Master::HelpMenu_Click(int index) {
    switch (index) {
    case 0:
        ShowHelp();
        break;
    case 2:
        Splash::instance().show();
        break;
    case 4:
        CheckForUpdate();
        break;
    case 5:
        windowsapi::ShellOpen(MakerWebSite);
        break;
    case 7:
        ShowAboutWindow();
        break;
    default:
        break;
    }
}

void Master::ShowPreferences() {
    Preferences::instance().exec();
}

// A child window: shown again, it keeps its selection and text.
void Master::ShowOtherInfo() {
    if (!OtherInfo::loaded()) {
        QMdiSubWindow *child = ClientArea->addSubWindow(
            &OtherInfo::instance(), Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        child->adjustSize();
    }
    OtherInfo::instance().parentWidget()->show();
    OtherInfo::instance().show();
    ClientArea->setActiveSubWindow(
        qobject_cast<QMdiSubWindow *>(OtherInfo::instance().parentWidget()));
}

void Master::PickStampColor(const QString &buttonKey) {
    std::uint32_t *color = buttonKey == QLatin1String("timecolor")   ? &Globals.StampTimeColor
                           : buttonKey == QLatin1String("datecolor") ? &Globals.StampDateColor
                                                                     : &Globals.StampTextColor;
    // The dialog opens on the colour last chosen in it, not on this stamp's.
    if (basic::resumeNext([this] { MasterDialog.ShowColor(); }) != 0) return;
    *color = MasterDialog.Color;
    paintSwatches();
}

// AVI builder: ClearAVIBuilder empties the bitmap list and resets its tools.
void Master::ClearAVIBuilder() {
    ClearBitmapList();
}
// Capture window: the capturing-now flag of the last capture status.
bool Master::captureRunning() const {
    return Globals.CaptureStatus.fCapturingNow == 1;
}
// Capture window: the device family of VideoScreen is "vfw".
bool Master::videoScreenIsVfw() const {
    return VideoScreen::loaded() && VideoScreen::instance().DeviceFamily == QLatin1String("vfw");
}
// Capture window: unloading VideoScreen saves its state and disconnects the driver.
void Master::UnloadVideoScreen() {
    if (!VideoScreen::loaded()) return;
    VideoScreen::instance().stateFileReport = closeMode_ == CloseMode::SessionEnd
                                                  ? StateFileReport::LogOnly
                                                  : StateFileReport::MessageBox;
    VideoScreen::unload();
}
// Capture window: VideoScreen's Overlay, Preview, VideoSource, VideoFormat, VideoDisplay and
// VideoCompressionDialog.
// Without a device none of them has anything to act on: the user is told so.
void Master::VideoScreenCommand(const QString &command) {
    if (refuseWithoutDevice()) return;
    VideoScreen &screen = VideoScreen::instance();
    if (command == QLatin1String("Overlay"))
        screen.Overlay();
    else if (command == QLatin1String("Preview"))
        screen.Preview(Globals.PreviewFrameRate);
    else if (command == QLatin1String("VideoSource"))
        screen.VideoSource();
    else if (command == QLatin1String("VideoFormat"))
        screen.VideoFormat();
    else if (command == QLatin1String("VideoDisplay"))
        screen.VideoDisplay();
    else if (command == QLatin1String("VideoCompressionDialog"))
        screen.VideoCompressionDialog();
}
// Movie viewer: a new MovieViewer playing the file, captioned with its title.
void Master::OpenMovieViewer(const QString &fileName, const QString &fileTitle) {
    auto *viewer = new MovieViewer;
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->Form_Load();
    viewer->movie->setFileName(fileName);
    viewer->setWindowTitle(fileTitle);
    viewer->Show();
}
// Main window menus: open a parameter file, a movie or a picture by its extension.
void Master::OpenCaptureFile() {
    MasterDialog.DialogTitle = QStringLiteral("Open Capture Parameters");
    MasterDialog.Filter = QStringLiteral(
        "All files |*.qsp;*.bmp;*.jpg;*.avi|Morvanel Parameters (*.qsp)|*.qsp|Movie File "
        "(*.avi)|*.avi|Bitmap File (*.bmp)|*.bmp|JPEG Image File (*.jpg)|*.jpg|");
    if (basic::resumeNext([this] { MasterDialog.ShowOpen(); }) != 0) return;
    const QString fileName = MasterDialog.FileName;
    const QString ending = fileName.right(3).toLower();
    if (ending == QLatin1String("qsp"))
        reportFailure([&] { LoadCaptureParameters(fileName); });
    else if (ending == QLatin1String("avi"))
        OpenMovieViewer(fileName, MasterDialog.FileTitle());
    else if (ending == QLatin1String("bmp") || ending == QLatin1String("jpg"))
        OpenImageWindow(fileName, MasterDialog.FileTitle());
}
// Image window: a new still window with the picture; one that cannot be read is told, and the
// window opens empty under the file's title.
void Master::OpenImageWindow(const QString &fileName, const QString &fileTitle) {
    QPointer<Image> window = new Image;
    basic::resumeNext([&] { window->Form_Load(); });
    const QImage picture = ReadPictureFile(fileName).picture;
    if (picture.isNull())
        ui::MsgBox(QStringLiteral("Bad file format."), ui::vbCritical | ui::vbOKOnly,
                   ui::applicationTitle());
    else
        basic::resumeNext([&] {
            window->MasterImage->setPicture(picture);
            window->ResetPicture->setPicture(picture);
        });
    if (!window) return;
    basic::resumeNext([&] { window->MasterImage->setAutoRedraw(true); });
    window->setWindowTitle(fileTitle);
    basic::resumeNext([&] { window->Show(); });
}
// Main window menus: save the capture parameters to a chosen file; the name proposed is the
// capture file's with its extension replaced (or added).
void Master::SaveCaptureFile() {
    MasterDialog.DialogTitle = QStringLiteral("Save Capture Parameters");
    MasterDialog.FileName = withExtension(Globals.CaptureFileName, QStringLiteral("qsp"));
    MasterDialog.Filter = QStringLiteral("Morvanel Parameters (*.qsp)|*.qsp|");
    if (basic::resumeNext([this] { MasterDialog.ShowSave(); }) != 0) return;
    const QString fileName = MasterDialog.FileName;
    reportFailure([&] { SaveCaptureParameters(fileName); });
}
// Codec list: the codecs window, modal; a window dismissed with Escape is unloaded too, so the
// next showing reads "system.ini" afresh.
void Master::ShowCodecList() {
    Codecs::instance().exec();
    Codecs::unload();
}
// Codec list: GetCodecDescription of a chosen AVI file. A file with no video stream header
// is told as such rather than looked up as a code it does not have.
void Master::ShowWhatCodec() {
    MasterDialog.DialogTitle = QStringLiteral("Open AVI");
    MasterDialog.Filter = QStringLiteral("Movie File (*.avi)|*.avi|");
    if (basic::resumeNext([this] { MasterDialog.ShowOpen(); }) != 0) return;
    const QString fileName = MasterDialog.FileName;
    const QString heading = QStringLiteral("Filename: ") + MasterDialog.FileTitle();
    const auto code = media::videoCompressorCodeOfFile(fileName);
    if (!code) {
        ui::MsgBox(heading + QStringLiteral("\r\nThis file has no AVI video stream."),
                   ui::vbExclamation);
        return;
    }
    // A handler of four zero bytes, or the bitmap format that stands for it, needs no codec.
    if (*code == QByteArray(4, '\0') || *code == "DIB ") {
        ui::MsgBox(heading + QStringLiteral("\r\nIs not compressed. Codec not required."));
        return;
    }
    ui::MsgBox(heading + QStringLiteral("\r\nCompressed with:\r\n") +
               GetCodecDescription(QString::fromLatin1(*code).toUpper()));
}
// About window, modal, centred over the main window.
void Master::ShowAboutWindow() {
    AboutWindow &about = AboutWindow::instance();
    about.move(frameGeometry().center() - about.rect().center());
    about.exec();
}
// Automatic start window Autostart, not modal.
void Master::ShowAutostart() {
    Autostart &window = Autostart::instance();
    window.show();
    window.raise();
    window.activateWindow();
}
// FTP settings dialog NetConfig, not modal.
void Master::ShowNetConfig() {
    NetConfig::instance().show();
}
// Video settings dialog VideoSettings, modal.
void Master::ShowVideoSettings() {
    VideoSettings::instance().exec();
}
// Device information window VideoInfo, not modal.
void Master::ShowVideoInfo() {
    VideoInfo::instance().show();
}
// Motion detector: compares the current frame with the previous one through VideoScreen.
void Master::MotionTimer_Timer() {
    MotionDetectorTick();
}

} // namespace studio
