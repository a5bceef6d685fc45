/*
 * Shows one live picture inside a host's control, taken from a capture driver (VFW), a
 * frame-grabber board (FEB) or the desktop (SCR). EnumerateDevices fills the device table;
 * ConnectDriver closes the current device, opens the chosen one and ends in connectedTail, which
 * records the kind that later methods branch on. Timers then grab the desktop, check the board's
 * signal and measure motion. Signals and event passes can let a host disconnect or delete the
 * engine in the middle of a method, so code that goes on afterwards holds a QPointer to itself and
 * returns once it is null. Hosts that call by member number reach the same methods through the
 * table at the end.
 */
#include "engine/MorvanelVideoEngine.h"

#include "common/languageroutines/Languageroutines.h"
#include "engine/ActiveXAbout.h"
#include "engine/CallBackFunctions.h"
#include "engine/IDSFALCON.h"
#include "engine/IDS_Setup.h"
#include "engine/MotionMeasure.h"
#include "engine/TestCard.h"
#include "platform/basic/Numeric.h"
#include "platform/basic/RuntimeError.h"
#include "platform/capture/CaptureApi.h"
#include "platform/capture/CaptureDriver.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/screen/ScreenGrabber.h"
#include "platform/ui/MenuArray.h"
#include "platform/ui/MousePointer.h"
#include "platform/ui/ScopedDialog.h"
#include "platform/ui/Timer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryFile>
#include <cstring>

using namespace framegrabber;

namespace {

// Two window-position flags in one: 0x4 keeps the stacking order, so the 0 passed as the
// insert-after window is ignored, and 0x400 suppresses the message that announces the change.
constexpr win::UINT SWP_NOZORDER_NOSENDCHANGING = 0x404;
constexpr int DriverTextBytes = 128;
constexpr int SliderHeight = 24;
constexpr int OkButtonWidth = 40;
constexpr qint64 SampleYieldNs = 250'000;

// Handlers run from here may disconnect or delete the engine, so a caller that still needs its
// members must test its QPointer afterwards.
void letPendingEventsRun() {
    QCoreApplication::processEvents();
}

// Pads to six digits, so driver 3 is listed as "000003". connectVfw turns the text back into 3; a
// longer number is not cut.
QString deviceNumberText(int number) {
    return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

// A fixed-length text field of the board information, up to its first NUL.
QString fieldText(const char *field, std::size_t size) {
    // A field filled to its last byte has no NUL. The search is bounded by the field size, and in
    // that case the whole field is taken without reading past it.
    const void *end = std::memchr(field, '\0', size);
    const std::size_t length =
        end ? static_cast<std::size_t>(static_cast<const char *>(end) - field) : size;
    return QString::fromLatin1(field, static_cast<qsizetype>(length));
}

// Hosts pass numbers, texts or Booleans; each member reads its argument as the type library
// declares it.
std::int32_t toLong(const QVariant &value) {
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? -1 : 0;
    if (value.typeId() == QMetaType::QString)
        return basic::toInt32(basic::numericValue(value.toString()));
    return basic::toInt32(value.toDouble());
}

// Follows the rules of toLong for 16-bit arguments. PreviewRateDialogValue depends on true
// arriving as -1.
std::int16_t toInteger(const QVariant &value) {
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? -1 : 0;
    if (value.typeId() == QMetaType::QString)
        return basic::toInt16(basic::numericValue(value.toString()));
    return basic::toInt16(value.toDouble());
}

// Text is taken as a word first and as a number second: " True " is true, "0" is false and "2" is
// true. The word tests must come first, since the rest of the text goes to the number conversion.
bool toBoolean(const QVariant &value) {
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
        return basic::numericValue(text) != 0;
    }
    return value.toBool() || (value.canConvert<double>() && value.toDouble() != 0);
}

// A stored motion edge, read back as a 32-bit integer; an edge that is no number reads 0.
std::int32_t edgeValue(const QVariant &edge) {
    // Set beforehand, so an edge that was never given, or one whose conversion does not complete,
    // reads 0 in the motion properties.
    std::int32_t value = 0;
    basic::resumeNext([&] {
        if (!edge.isValid() || edge.isNull()) return;
        value = toLong(edge);
    });
    return value;
}

// Counts a (dis)connection as running for its whole length, even when a host's event
// handler deletes the engine meanwhile.
class ConnectionScope {
public:
    // A counter is used rather than a flag because scopes nest: ConnectDriver raises it to 1, the
    // DisconnectDriver inside it to 2, and it falls back to 0 only when the outer call ends.
    ConnectionScope(QObject *engine, int &counter)
        : engine_(engine)
        , counter_(counter) {
        ++counter_;
    }
    ~ConnectionScope() {
        // The counter is a member of the engine, so the reference dangles once the engine is
        // deleted. The QPointer is null by then and the decrement is skipped.
        if (engine_) --counter_;
    }
    // A copy would lower the counter a second time.
    ConnectionScope(const ConnectionScope &) = delete;
    ConnectionScope &operator=(const ConnectionScope &) = delete;

private:
    QPointer<QObject> engine_;
    int &counter_;
};

bool writeBmp(const QImage &picture, const QString &fileName) {
    if (picture.isNull()) return false;
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves an existing picture untouched.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QImageWriter writer(&file, "bmp");
    // Converted to 24-bit colour without alpha, whatever format the grab had.
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB888))) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Declared ahead because invoke() uses the table before the definition that closes the code.
const com::MemberTable<MorvanelVideoEngine> &memberTable();

} // namespace

// --- lifecycle -----------------------------------------------------------------------------

MorvanelVideoEngine::MorvanelVideoEngine(QWidget *parent)
    : QWidget(parent)
    , wTestScreen(new QLabel(this))
    , AuxPic(new PictureBox(this))
    , PreviewRateFrame(new QGroupBox(this))
    , PreviewRateSlider(new QSlider(Qt::Horizontal, PreviewRateFrame))
    , PreviewRateOkButton(new QPushButton(QStringLiteral("OK"), PreviewRateFrame))
    , StatusTimer(new ui::Timer(this, StatusCheckMs, true))
    , ScreenTimer(new ui::Timer(this, ScreenGrabMs, false))
    , MotionTimer(new ui::Timer(this, FirstMotionMs, false))
    , devices_(std::make_unique<std::array<DeviceEntry, DeviceRows>>())
    , settingsMenu_(new QMenu(QStringLiteral("Video Settings"), this)) {
    win::handleOf(this);
    wTestScreen->setPixmap(QPixmap::fromImage(testCard()));
    wTestScreen->setScaledContents(true);
    // The test card covers the whole control while nothing is connected, so clicks land on the
    // label; the filter passes them to eventFilter.
    wTestScreen->installEventFilter(this);
    AuxPic->hide();
    // The same limits that Initialize checks for the stored rate. Setting them moves the slider
    // from 0 to 1, which goes unnoticed because its signal is connected only further down.
    PreviewRateSlider->setRange(1, 30);
    PreviewRateFrame->hide();
    MenuVS = new ui::MenuArray(settingsMenu_);
    // The position in this list is the item's index everywhere else, and separators count too:
    // "Preview Rate" is 7, "Disconnect" 9 and "User Option" 12. A caption inserted in the middle
    // shifts all later ones against the Menu constants.
    for (const char *caption :
         {"Video Source", "Video Display", "Video Format", "-", "Overlay", "Preview", "-",
          "Preview Rate", "-", "Disconnect", "Re-connect", "-", "User Option"})
        MenuVS->addItem(QLatin1String(caption));
    MenuVS->item(MenuOverlay)->setCheckable(true);
    MenuVS->item(MenuPreview)->setCheckable(true);
    MenuVS->Click = [this](int index) { MenuVS_Click(index); };
    StatusTimer->Tick = [this] { StatusTimer_Timer(); };
    ScreenTimer->Tick = [this] { ScreenTimer_Timer(); };
    MotionTimer->Tick = [this] { MotionTimer_Timer(); };
    connect(PreviewRateSlider, &QSlider::valueChanged, this,
            [this](int value) { PreviewRateSlider_Change(value); });
    connect(PreviewRateOkButton, &QPushButton::clicked, this,
            [this] { PreviewRateOkButton_Click(); });
    // Needs the menu, the timers and the slider, so it runs once they are all in place.
    Initialize();
}

MorvanelVideoEngine::~MorvanelVideoEngine() {
    // Set first, so that the disconnection below still closes the device but does not run pending
    // events on an object being destroyed.
    terminating_ = true;
    DisconnectDriver();
}

void MorvanelVideoEngine::Initialize() {
    deviceHandle_ = 0;
    // A rate outside 1 to 30, such as 0, becomes 1. Nothing is connected at this point, so the
    // rate is only stored.
    if (previewRate_ < 1 || previewRate_ > 30) setPreviewRate(1);
    EnumerateDevices();
    // Separators and the user item are left out; the host supplies the user item's text when it
    // opens the menu.
    for (int item : {MenuVideoSource, MenuVideoDisplay, MenuVideoFormat, MenuOverlay, MenuPreview,
                     MenuPreviewRate, MenuDisconnect, MenuReconnect}) {
        QAction *action = MenuVS->item(item);
        // Each caption is translated in its own step, so one that fails keeps its text and the
        // others still get theirs.
        basic::resumeNext(
            [&] { action->setText(languageroutines::TranslateText(action->text(), 0)); });
    }
    basic::resumeNext([&] {
        frameRateCaption_ = languageroutines::TranslateText(QStringLiteral("Frame Rate:"), 0);
    });
    PreviewRateFrame->setTitle(frameRateCaption_);
    PreviewRateOkButton->setText(languageroutines::TranslateText(QStringLiteral("OK"), 0));
    // Comes after the caption is set, because a changed slider value rewrites the title from it.
    // At rate 1 the slider already stands there, no signal is sent, and the title stays without a
    // number.
    PreviewRateSlider->setValue(previewRate_);
    PreviewRateDialog(false);
    AuxPic->hide();
    bootCount_ = 0;
    setMotionDetector(true);
    LayOut();
}

QImage MorvanelVideoEngine::testCard() {
    return TestCard::picture();
}

int MorvanelVideoEngine::panelHeightIfVisible(bool panelShown) const {
    return panelShown ? PreviewRatePanelPixels : 0;
}

// Places everything for the current size and connection state. It runs after a resize, a
// connection, a disconnection and a change of the corner or the rate panel, so a new child window
// needs its geometry here.
void MorvanelVideoEngine::LayOut() {
    const int w = width();
    const int h = height();
    QRegion region(0, 0, w, h);
    // Exclusive-or with a square that lies inside the region cuts it out, leaving the bottom right
    // corner of the control outside the mask.
    if (bottomCorner_)
        region =
            region.xored(QRegion(w - CornerPixels, h - CornerPixels, CornerPixels, CornerPixels));
    // With no width or no height the earlier mask stays, since the region would be empty.
    if (w > 0 && h > 0) setMask(region);
    wTestScreen->setGeometry(0, 0, w, h);
    wTestScreen->setVisible(!connected_);
    // The panel sits at the bottom whatever is connected, so it shows in place when a host
    // opens it before connecting.
    PreviewRateFrame->setGeometry(0, h - PreviewRatePanelPixels, w - 2, PreviewRatePanelPixels);
    PreviewRateSlider->setGeometry(5, 18, PreviewRateFrame->width() - OkButtonWidth - 15,
                                   SliderHeight);
    PreviewRateOkButton->setGeometry(PreviewRateSlider->x() + PreviewRateSlider->width(), 16,
                                     OkButtonWidth, SliderHeight + 4);
    // Keeps the panel above the test card and the screen picture, which share its area.
    PreviewRateFrame->raise();
    if (!connected_) return;
    // isHidden() looks at the panel's own state. isVisible() would also be false while the host
    // has not yet shown the control, and the picture would then be sized as if there were no
    // panel.
    const int pictureHeight = h - panelHeightIfVisible(!PreviewRateFrame->isHidden());
    const QString system = upperSystem();
    if (system == QLatin1String("VFW")) {
        win::SetWindowPos(captureWindow_, 0, 0, 0, w, pictureHeight, SWP_NOZORDER_NOSENDCHANGING);
    } else if (system == QLatin1String("FEB")) {
        // The board is given the full height of the control, without subtracting the rate panel.
        lastResult_ = iss_SetImageSize(deviceHandle_, w, h);
        lastResult_ = iss_SetScaler(deviceHandle_, 1.0f, 0);
    } else if (system == QLatin1String("SCR")) {
        AuxPic->setGeometry(0, 0, w, pictureHeight);
        // Draws the last grab again in the new size, so the picture fits at once instead of at the
        // next tick of ScreenTimer.
        showScreenPicture();
    }
}

// The last desktop grab, stretched over the visible screen picture.
void MorvanelVideoEngine::showScreenPicture() {
    // Before the first grab, or with an empty area, there is nothing to stretch, and the existing
    // picture is kept.
    if (fullScreen_.isNull() || AuxPic->width() <= 0 || AuxPic->height() <= 0) return;
    AuxPic->Image() =
        fullScreen_.scaled(AuxPic->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    AuxPic->update();
}

void MorvanelVideoEngine::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    LayOut();
}

void MorvanelVideoEngine::paintEvent(QPaintEvent *event) {
    QWidget::paintEvent(event);
    // The board's picture is redrawn by the library, so each repaint of the control has to ask for
    // it.
    if (connected_ && upperSystem() == QLatin1String("FEB"))
        lastResult_ = iss_UpdateDisplay(deviceHandle_);
    if (borderStyle_ == 1) {
        QPainter painter(this);
        painter.setPen(Qt::black);
        // A one-pixel outline is drawn one pixel beyond the rectangle's size, so 100 by 50 is
        // drawn as 99 by 49 to keep the right and bottom edges inside.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

bool MorvanelVideoEngine::eventFilter(QObject *watched, QEvent *event) {
    if (watched == wTestScreen && event->type() == QEvent::MouseButtonPress) {
        ui::ScopedDialog<ActiveXAbout>(this).exec();
        // Reports the press as handled, so the label does not see it after the dialog has closed.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The label gets the pointer too, because it lies over the control while nothing is connected.
void MorvanelVideoEngine::setPointer(int pointer) {
    ui::setMousePointer(this, pointer);
    ui::setMousePointer(wTestScreen, pointer);
}

// Directly connected host handlers run inside this call and may delete the engine; callers that go
// on test their QPointer next.
void MorvanelVideoEngine::raiseError(std::int32_t number, const QString &text) {
    Q_EMIT Error(number, text);
}

void MorvanelVideoEngine::setMenuVisible(std::initializer_list<int> items, bool visible) {
    for (int item : items)
        MenuVS->item(item)->setVisible(visible);
}

// --- simple properties ---------------------------------------------------------------------

void MorvanelVideoEngine::setBorderStyle(std::int16_t style) {
    borderStyle_ = style;
    update();
}

void MorvanelVideoEngine::setPreviewRate(std::int32_t rate) {
    // Ends the mutual calls with SetPreviewRate. Setting 15 stores it and calls
    // SetPreviewRate(15), which calls back here, finds the rate equal and goes on to inform the
    // device.
    if (rate == previewRate_) return;
    previewRate_ = rate;
    SetPreviewRate(rate);
}

void MorvanelVideoEngine::setListScreen(bool on) {
    listScreen_ = on;
    // Lists again at once, so the desktop row and the device count follow the switch without a
    // further call.
    EnumerateDevices();
}

void MorvanelVideoEngine::setBottomCorner(bool on) {
    bottomCorner_ = on;
    LayOut();
}

// The menu item is the only record of this ability: connectVfw shows or hides it from the driver's
// capabilities. Code that hides the item for another reason also changes this answer; the three
// methods below work alike.
bool MorvanelVideoEngine::HasVideoSourceDialog() const {
    return MenuVS->item(MenuVideoSource)->isVisible();
}
bool MorvanelVideoEngine::HasVideoFormatDialog() const {
    return MenuVS->item(MenuVideoFormat)->isVisible();
}
bool MorvanelVideoEngine::HasVideoDisplayDialog() const {
    return MenuVS->item(MenuVideoDisplay)->isVisible();
}
bool MorvanelVideoEngine::OverlaySupported() const {
    return MenuVS->item(MenuOverlay)->isVisible();
}

std::int32_t MorvanelVideoEngine::VideoHeight() const {
    return videoSize().height();
}

std::int32_t MorvanelVideoEngine::VideoWidth() const {
    return videoSize().width();
}

// The picture's size as the connected device gives it; nothing connected is 0 x 0.
QSize MorvanelVideoEngine::videoSize() const {
    if (!connected_) return {0, 0};
    const QString system = upperSystem();
    if (system == QLatin1String("VFW")) {
        capture::CAPSTATUS status;
        // The size goes in one parameter and the address in the other. A zero answer means the
        // structure was not filled, so its fields are not read.
        if (!win::SendMessage(captureWindow_, capture::WM_CAP_GET_STATUS, sizeof status,
                              reinterpret_cast<win::LPARAM>(&status)))
            return {0, 0};
        return {static_cast<int>(status.uiImageWidth), static_cast<int>(status.uiImageHeight)};
    }
    if (system == QLatin1String("SCR") && screen_) return screen_->size();
    return {0, 0};
}

// --- device list ---------------------------------------------------------------------------

void MorvanelVideoEngine::EnumerateDevices() {
    // The next free row. Every loop and the desktop entry test it against DeviceRows, so a long
    // device list is cut off rather than written past the table.
    int count = 0;
    for (int i = 0; count < DeviceRows; ++i) {
        char name[DriverTextBytes];
        char version[DriverTextBytes];
        std::memset(name, 0, sizeof name);
        std::memset(version, 0, sizeof version);
        // The listing of drivers ends at the first number without a description; drivers beyond
        // such a gap are not found.
        if (capture::capGetDriverDescriptionA(i, name, DriverTextBytes, version, DriverTextBytes) !=
            1)
            break;
        (*devices_)[count++] =
            DeviceEntry{QStringLiteral("VFW"), deviceNumberText(i),
                        fieldText(version, sizeof version), fieldText(name, sizeof name)};
    }
    iss_SetErrorReport(0, 0);
    const int boards = iss_GetNumberOfDevices();
    for (int b = 1; b <= boards && count < DeviceRows; ++b) {
        // Only a board this listing opened itself is closed again: the board this engine
        // shows, or one another engine shows, would lose its live picture.
        const bool ours = openBoard_ == b;
        HIDS handle = b;
        // The board shown by this engine is not opened again, as the test stops before
        // iss_InitBoard. The handle is passed by address because the library may replace the board
        // number in it.
        const bool openedHere = !ours && iss_InitBoard(&handle, win::handleOf(this)) == IS_SUCCESS;
        BOARDINFO info{};
        // A board that could not be opened here is still asked by its number, since another engine
        // may hold it open.
        const bool readable = iss_GetBoardInfo(openedHere ? handle : b, &info) == IS_SUCCESS;
        // Used as it stands when the board gives no information: board 2 then still has a row,
        // with version "0.0" and a description ending in "ID:2 (?!)".
        DeviceEntry entry{QStringLiteral("FEB"), deviceNumberText(b), QStringLiteral("0.0"),
                          QStringLiteral("IDS GmbH - Falcon/Eagle Board ID:%1 (?!)").arg(b)};
        if (readable) {
            entry.Version = QString::fromLatin1(info.Version, sizeof info.Version);
            entry.Description =
                callbackfunctions::BoardTypeName(info.Type) + QStringLiteral(" ID:%1").arg(b);
        }
        (*devices_)[count++] = entry;
        // Reached only for a board opened in this pass, so live pictures elsewhere go on.
        if (openedHere) iss_ExitBoard(b);
    }
    if (listScreen_ && count < DeviceRows)
        (*devices_)[count++] =
            DeviceEntry{QStringLiteral("SCR"), QStringLiteral("000001"), QStringLiteral("1.0"),
                        QStringLiteral("My Computer Screen (Morvanel Driver)")};
    // Rows from this count on keep whatever an earlier, longer listing wrote, so callers should
    // stay below it.
    availableDevices_ = count;
}

const MorvanelVideoEngine::DeviceEntry *MorvanelVideoEngine::row(std::int32_t index) const {
    // Checks against the table size, not against the number of devices found. The getters below
    // turn the null pointer into a null string, so a host may ask for any index.
    if (index < 0 || index >= DeviceRows) return nullptr;
    return &(*devices_)[static_cast<std::size_t>(index)];
}

QString MorvanelVideoEngine::GetDeviceSystem(std::int32_t Index) const {
    const DeviceEntry *entry = row(Index);
    return entry ? entry->System : QString();
}
QString MorvanelVideoEngine::GetDeviceID(std::int32_t Index) const {
    const DeviceEntry *entry = row(Index);
    return entry ? entry->ID : QString();
}
QString MorvanelVideoEngine::GetDeviceVersion(std::int32_t Index) const {
    const DeviceEntry *entry = row(Index);
    return entry ? entry->Version : QString();
}
QString MorvanelVideoEngine::GetDeviceDescription(std::int32_t Index) const {
    const DeviceEntry *entry = row(Index);
    return entry ? entry->Description : QString();
}

// --- connection ----------------------------------------------------------------------------

void MorvanelVideoEngine::ConnectDriver(const QString &xDriverSystem, const QString &xDriverID) {
    QPointer<MorvanelVideoEngine> self(this);
    // While this scope lives, StatusTimer_Timer does nothing. That matters because events run
    // during a connection and could otherwise start a second one.
    ConnectionScope running(this, connectionsRunning_);
    setPointer(ui::vbHourglass);
    letPendingEventsRun();
    if (!self) return;
    DisconnectDriver();
    // Also guards the arguments: for Re-connect they refer to the engine's own members, which
    // would be gone with it.
    if (!self) return;
    // Upper case serves the comparison only. The host's spelling is passed on, recorded and sent
    // back in DeviceConnected, so "vfw" connects and is reported as "vfw".
    const QString system = xDriverSystem.toUpper();
    if (system == QLatin1String("VFW")) {
        connectVfw(xDriverSystem, xDriverID);
    } else if (system == QLatin1String("FEB")) {
        connectBoard(xDriverSystem, xDriverID);
    } else if (system == QLatin1String("SCR")) {
        connectScreen(xDriverSystem, xDriverID);
    } else if (system == QLatin1String("WDM")) {
        DisconnectDriver();
        if (self) setPointer(ui::vbDefault);
    } else if (system.isEmpty()) {
        setPointer(ui::vbDefault); // no device chosen: nothing to connect, nothing failed
    } else {
        // A kind nobody knows opens nothing; saying it connected would leave the host
        // waiting for pictures that never come.
        failConnection(QStringLiteral("Unknown device kind"));
    }
}

void MorvanelVideoEngine::failConnection(const QString &text) {
    // Error goes out first and ConnectionFailed second, and either handler may delete the engine.
    // The hourglass set by ConnectDriver is taken back here, on the failing path.
    QPointer<MorvanelVideoEngine> self(this);
    raiseError(ErrConnecting, text);
    if (!self) return;
    Q_EMIT ConnectionFailed();
    if (!self) return;
    setPointer(ui::vbDefault);
}

void MorvanelVideoEngine::connectVfw(const QString &xDriverSystem, const QString &xDriverID) {
    QPointer<MorvanelVideoEngine> self(this);
    std::int32_t driverIndex = 0;
    // The listed id "000003" gives driver 3; an id whose conversion does not complete gives driver
    // 0.
    basic::resumeNext([&] { driverIndex = basic::toInt32(basic::numericValue(xDriverID)); });
    captureWindow_ =
        capture::capCreateCaptureWindowA("VFW ENGINE", capture::WS_CHILD | capture::WS_VISIBLE, 0,
                                         0, width(), height(), win::handleOf(this), 0);
    deviceHandle_ = captureWindow_;
    // No return follows for the missing window. A message to window 0 yields 0, so the branch
    // below also reports the failed connection and cleans up.
    if (!captureWindow_) raiseError(ErrCreatingWindow, QStringLiteral("Error Creating VFW Window"));
    if (!self) return;
    lastResult_ = static_cast<std::int32_t>(
        win::SendMessage(captureWindow_, capture::WM_CAP_DRIVER_CONNECT,
                         static_cast<win::WPARAM>(static_cast<std::intptr_t>(driverIndex)), 0));
    if (lastResult_ == 0) {
        setPointer(ui::vbDefault);
        letPendingEventsRun();
        if (!self) return;
        failConnection(QStringLiteral("Error Connecting VFW Driver"));
        // Destroys the capture window made above. connected_ is still false, so this disconnection
        // raises no errors of its own.
        if (self) DisconnectDriver();
        return;
    }
    // From here on a refused step raises its error but does not end the connection: the driver is
    // attached, and the picture may work without scaling, preview or capabilities.
    if (!win::SendMessage(captureWindow_, capture::WM_CAP_SET_SCALE, 1, 0))
        raiseError(ErrPreviewScale, QStringLiteral("Error setting Preview Scale True"));
    if (!self) return;
    if (!win::SendMessage(captureWindow_, capture::WM_CAP_SET_PREVIEW, 1, 0))
        raiseError(ErrPreviewMode, QStringLiteral("Error setting Preview Mode"));
    if (!self) return;
    if (!win::SendMessage(captureWindow_, capture::WM_CAP_DRIVER_GET_CAPS, sizeof driverCaps_,
                          reinterpret_cast<win::LPARAM>(&driverCaps_)))
        raiseError(ErrDriverCaps, QStringLiteral("Error getting Driver Capabilities"));
    if (!self) return;
    // The driver's capabilities decide which dialogs the menu offers, and through it what the
    // Has…Dialog properties answer.
    MenuVS->item(MenuVideoSource)->setVisible(driverCaps_.fHasDlgVideoSource != 0);
    MenuVS->item(MenuVideoDisplay)->setVisible(driverCaps_.fHasDlgVideoDisplay != 0);
    MenuVS->item(MenuVideoFormat)->setVisible(driverCaps_.fHasDlgVideoFormat != 0);
    MenuVS->item(MenuOverlay)->setVisible(driverCaps_.fHasOverlay != 0);
    setMenuVisible({MenuSeparatorDialogs, MenuPreview, MenuSeparatorModes}, true);
    // The driver wants the time between pictures: 20 a second become 50 ms. The test keeps a rate
    // below 1 away from the division and leaves 0.
    std::int32_t intervalMs = 0;
    if (previewRate_ >= 1) intervalMs = basic::toInt32(1000.0 / previewRate_);
    win::SendMessage(captureWindow_, capture::WM_CAP_SET_PREVIEWRATE,
                     static_cast<win::WPARAM>(intervalMs), 0);
    connectedTail(xDriverSystem, xDriverID);
}

void MorvanelVideoEngine::connectBoard(const QString &xDriverSystem, const QString &xDriverID) {
    QPointer<MorvanelVideoEngine> self(this);
    basic::resumeNext([&] { deviceHandle_ = basic::toInt32(basic::numericValue(xDriverID)); });
    const bool ready = prepareBoard();
    // Runs after prepareBoard on purpose: the stored colour mode replaces the one that was chosen
    // there for the screen.
    applyBoardSettings();
    if (ready) {
        // Kind and id are kept as one text, which StatusTimer_Timer splits again after three
        // letters. The timer may start before connected_ is set, because its handler checks that
        // first.
        statusTag_ = xDriverSystem + xDriverID;
        StatusTimer->setEnabled(true);
        setMenuVisible({MenuVideoSource, MenuVideoDisplay, MenuVideoFormat}, true);
        setMenuVisible({MenuPreview, MenuPreviewRate}, false);
        connectedTail(xDriverSystem, xDriverID);
        return;
    }
    // The board is closed before the error goes out, so a handler that tries to connect again
    // finds it free. The pointer is tested after each step that reaches host code.
    DisconnectDriver();
    if (!self) return;
    raiseError(ErrConnecting, QStringLiteral("Error Connecting IDS FALCON/EAGLE Driver"));
    if (!self) return;
    Q_EMIT ConnectionFailed();
    if (!self) return;
    StatusTimer->setEnabled(false);
    setPointer(ui::vbDefault);
}

// Opens the board and starts its live capture; false at the first step that fails.
bool MorvanelVideoEngine::prepareBoard() {
    // A copy is passed because the library may change it; deviceHandle_ takes the new value only
    // after success.
    HIDS handle = deviceHandle_;
    lastResult_ = iss_InitBoard(&handle, win::handleOf(this));
    if (lastResult_ != IS_SUCCESS) return false;
    deviceHandle_ = handle;
    // Recorded as soon as the board is open. If a later step returns false, DisconnectDriver still
    // knows which board to close.
    openBoard_ = handle;
    char *memory = nullptr;
    int memoryId = 0;
    // The order matters: the memory is allocated first, then made the active target, and capture
    // starts only once size and colour mode are set.
    lastResult_ = iss_AllocImageMem(deviceHandle_, BoardMemoryWidth, BoardMemoryHeight, 32, &memory,
                                    &memoryId);
    if (lastResult_ != IS_SUCCESS || !memory) return false;
    if ((lastResult_ = iss_SetImageMem(deviceHandle_, memory, memoryId)) != IS_SUCCESS)
        return false;
    if ((lastResult_ = iss_SetImageSize(deviceHandle_, BoardMemoryWidth, BoardMemoryHeight)) !=
        IS_SUCCESS)
        return false;
    if ((lastResult_ = iss_SetColorMode(deviceHandle_, idsfalcon::ScreenColorMode())) != IS_SUCCESS)
        return false;
    const std::int32_t displayMode =
        idsfalcon::DisplayModeCode(idsfalcon::ReadBoardSettings(deviceHandle_).DisplayMode);
    // A stored mode of 1 is passed as 66. A value such as 5 selects none, gives 0 and skips the
    // call, so the board keeps its mode. A refusal here does not stop the connection.
    if (displayMode != 0) lastResult_ = iss_SetDisplayMode(deviceHandle_, displayMode);
    if ((lastResult_ = iss_CaptureVideo(deviceHandle_, 1)) != IS_SUCCESS) return false;
    lastResult_ = iss_SetScaler(deviceHandle_, 1.0f, 0);
    return lastResult_ == IS_SUCCESS;
}

void MorvanelVideoEngine::applyBoardSettings() {
    const idsfalcon::BoardSettings s = idsfalcon::ReadBoardSettings(deviceHandle_);
    // Each result overwrites the one before, so a refused setting does not keep the later ones
    // from being applied, and lastResult_ ends up with the answer for the mirror setting.
    lastResult_ = iss_SetContrast(deviceHandle_, s.Contrast);
    lastResult_ = iss_SetBrightness(deviceHandle_, s.Brightness);
    lastResult_ = iss_SetSaturation(deviceHandle_, s.SatU, s.SatV);
    lastResult_ = iss_SetHue(deviceHandle_, s.Hue);
    lastResult_ = iss_SetAGC(deviceHandle_, s.AGC);
    lastResult_ = iss_SetSyncLevel(deviceHandle_, s.SyncLevel);
    lastResult_ = iss_SetVideoInput(deviceHandle_, s.VideoInput);
    lastResult_ = iss_SetVideoMode(deviceHandle_, s.VideoMode);
    lastResult_ = iss_SetColorMode(deviceHandle_, s.ColorMode);
    lastResult_ = iss_SetRopEffect(deviceHandle_, IS_SET_ROP_MIRROR_LR, s.Mirror, 0);
}

void MorvanelVideoEngine::connectScreen(const QString &xDriverSystem, const QString &xDriverID) {
    QPointer<MorvanelVideoEngine> self(this);
    DisconnectDriver();
    if (!self) return;
    screen_ = screen::ScreenGrabber::open();
    // The reason given by the grabber goes to the host as part of the error text.
    if (!screen_) {
        failConnection(
            QStringLiteral("Cannot show the screen: %1").arg(screen::ScreenGrabber::openError()));
        return;
    }
    setMenuVisible(
        {MenuVideoSource, MenuVideoDisplay, MenuVideoFormat, MenuSeparatorDialogs, MenuOverlay},
        false);
    setMenuVisible({MenuPreview, MenuSeparatorModes}, true);
    // The first grab is taken while AuxPic is still hidden, the second after it is shown. Both let
    // events run, so the connection goes on only if the engine still exists and the screen has not
    // been closed meanwhile.
    ScreenTimer_Timer();
    if (!self || !screen_) return;
    ScreenTimer->setInterval(ScreenGrabMs);
    AuxPic->show();
    ScreenTimer_Timer();
    if (!self || !screen_) return;
    // Started after both grabs, so that no regular tick cuts in between them.
    ScreenTimer->setEnabled(true);
    connectedTail(xDriverSystem, xDriverID);
}

void MorvanelVideoEngine::connectedTail(const QString &xDriverSystem, const QString &xDriverID) {
    QPointer<MorvanelVideoEngine> self(this);
    MenuVS->item(MenuDisconnect)->setVisible(true);
    MenuVS->item(MenuReconnect)->setVisible(false);
    // The state is complete before DeviceConnected goes out, so a handler can already call methods
    // that need a connection. The two texts also serve Re-connect later.
    currentSystem_ = xDriverSystem;
    currentDeviceID_ = xDriverID;
    connected_ = true;
    Q_EMIT DeviceConnected(xDriverSystem + xDriverID);
    if (!self) return;
    setPointer(ui::vbDefault);
    // Hides the test card and fits the new picture, which LayOut does only when connected_ is
    // true.
    LayOut();
    letPendingEventsRun();
}

void MorvanelVideoEngine::DisconnectDriver() {
    // Safe to call with nothing connected, as ConnectDriver does: the error branches require
    // connected_, though DeviceDisconnected is still sent.
    QPointer<MorvanelVideoEngine> self(this);
    ConnectionScope running(this, connectionsRunning_);
    ui::setMousePointer(this, ui::vbHourglass);
    // The window steps go to the engine's own capture window only: a board handle is no
    // window, and a number that happens to name some other window must never reach it.
    lastResult_ = captureWindow_ ? static_cast<std::int32_t>(win::SendMessage(
                                       captureWindow_, capture::WM_CAP_DRIVER_DISCONNECT, 0, 0))
                                 : 0;
    if (lastResult_ == 0 && connected_)
        raiseError(ErrDisconnecting, QStringLiteral("Error Disconnecting Driver"));
    if (!self) return;
    // The driver has been detached by the message above; destroying the window comes second,
    // because the message needs it.
    const bool destroyed = captureWindow_ && win::DestroyWindow(captureWindow_);
    // Cleared before any handler can run, so a nested disconnection does not send messages to the
    // destroyed window.
    captureWindow_ = 0;
    if (!destroyed && connected_)
        raiseError(ErrDestroyingWindow, QStringLiteral("Error Destroying Window"));
    if (!self) return;
    iss_SetErrorReport(0, 0);
    // Closed by the handle it was opened with, also when the connection failed half-way.
    if (openBoard_ != 0) lastResult_ = iss_ExitBoard(openBoard_);
    openBoard_ = 0;
    ScreenTimer->setEnabled(false);
    AuxPic->hide();
    StatusTimer->setEnabled(false);
    screen_.reset();
    // Cleared together with the handle and the grabber before DeviceDisconnected is sent, so a
    // handler asking the engine finds nothing connected.
    connected_ = false;
    deviceHandle_ = 0;
    Q_EMIT DeviceDisconnected();
    if (!self) return;
    setMenuVisible({MenuVideoSource, MenuVideoDisplay, MenuVideoFormat, MenuSeparatorDialogs,
                    MenuOverlay, MenuPreview, MenuSeparatorModes, MenuDisconnect},
                   false);
    // currentSystem_ and currentDeviceID_ are left as they are, which is what makes the Re-connect
    // item work.
    setMenuVisible({MenuPreviewRate, MenuReconnect}, true);
    LayOut(); // the test card covers the control again
    // Events of a control going away could reach it half-destroyed.
    if (!terminating_) letPendingEventsRun();
    if (!self) return;
    ui::setMousePointer(this, ui::vbDefault);
}

// --- timers --------------------------------------------------------------------------------

void MorvanelVideoEngine::ScreenTimer_Timer() {
    QPointer<MorvanelVideoEngine> self(this);
    // Lets waiting events run and then tells whether the tick may go on. They may have deleted the
    // engine or, through DisconnectDriver, reset screen_; self is tested first because screen_ is
    // its member.
    const auto yieldTwice = [&] {
        letPendingEventsRun();
        letPendingEventsRun();
        return self && screen_;
    };
    if (!screen_ || !yieldTwice()) return;
    const QImage desktop = screen_->grab();
    // A failed grab leaves the shown picture as it is. An empty target is skipped, since scaling
    // to it would give an empty image.
    if (!desktop.isNull() && AuxPic->width() > 0 && AuxPic->height() > 0) {
        AuxPic->Image() =
            desktop.scaled(AuxPic->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (!yieldTwice()) return;
    // The grab is kept in its full size beside the stretched copy, because the clipboard, saving
    // and later resizing start from it.
    if (!desktop.isNull()) fullScreen_ = desktop;
    AuxPic->update();
    if (!yieldTwice()) return;
    // The answer is not needed here, as nothing of the engine is used afterwards.
    yieldTwice();
}

void MorvanelVideoEngine::StatusTimer_Timer() {
    // A reconnection half-way must not be met by another one from this check.
    if (connectionsRunning_ > 0) return;
    if (!connected_ || upperSystem() != QLatin1String("FEB")) return;
    QPointer<MorvanelVideoEngine> self(this);
    // A local copy, because the reconnection writes statusTag_ again while the texts are in use.
    const QString tag = statusTag_;
    // "FEB000001" is split into the kind "FEB" and the id "000001".
    const auto reconnect = [&] { ConnectDriver(tag.left(3), tag.mid(3)); };
    lastResult_ = iss_BoardStatus(deviceHandle_, IS_SIGNAL_STATUS, IS_GET_VALUE);
    // Status 0 is treated as no signal: the host is told first, then the board is closed and
    // opened again. This repeats at later checks for as long as the board is connected and gives
    // 0.
    if (lastResult_ == 0) {
        Q_EMIT VideoNotDetected();
        if (!self) return;
        reconnect();
        if (!self) return;
    }
    // A second, separate check: a board that answers -1 when asked for its sync level is connected
    // again. It uses the handle as it stands now, which a reconnection above may have changed.
    if (iss_SetSyncLevel(deviceHandle_, IS_GET_VALUE) == -1) reconnect();
}

// The result says whether the kind of device is known, not whether a frame arrived; the caller
// uses it to decide whether to run events.
bool MorvanelVideoEngine::grabMotionFrame(const QString &system) {
    QImage frame;
    if (system == QLatin1String("VFW")) {
        frame = capture::capCurrentFrame(captureWindow_);
        lastResult_ = frame.isNull() ? 0 : 1;
    } else if (system == QLatin1String("FEB")) {
        frame = framegrabber::currentImage(deviceHandle_);
        lastResult_ = frame.isNull() ? IS_NO_SUCCESS : IS_SUCCESS;
    } else if (system == QLatin1String("SCR")) {
        // For the desktop the work picture is reset to black first. If AuxPic has no image yet,
        // black is measured rather than the frame from the previous tick.
        workPicture_ = QImage(motion::WorkSize, motion::WorkSize, QImage::Format_RGB32);
        workPicture_.fill(Qt::black);
        frame = AuxPic->Image();
    } else {
        return false;
    }
    // A frame that could not be had leaves the work picture as it was.
    if (!frame.isNull()) workPicture_ = motion::workPicture(frame);
    return true;
}

void MorvanelVideoEngine::MotionTimer_Timer() {
    if (!connected_) return;
    QPointer<MorvanelVideoEngine> self(this);
    // Stops at 6. Counted up from 0, the first four ticks only measure, the fifth also sends
    // MotionImageChanged, and from the sixth on MotionDetected is possible.
    if (bootCount_ < 6) ++bootCount_;
    if (grabMotionFrame(upperSystem())) {
        letPendingEventsRun();
        if (!self) return;
    }
    const motion::AreaBounds bounds =
        motion::areaBounds(MyMotionArea_x1, MyMotionArea_X2, MyMotionArea_Y1, MyMotionArea_Y2);
    const QImage work = workPicture_; // the host may replace it while the samples run
    // The samples let pending events run as they go; with nothing pending a pass of the
    // event loop still costs a system call, so passes come at most every quarter millisecond:
    // host events and timers still run inside the tick, and the tick stays a small part of
    // its interval.
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    const double value = motion::MotionValue(work, bounds, [&sinceEvents] {
        if (sinceEvents.nsecsElapsed() < SampleYieldNs) return;
        letPendingEventsRun();
        sinceEvents.restart();
    });
    // The callback ran host events during the measurement. The work picture and the bounds are
    // locals and outlive the engine, but the fields below do not.
    if (!self) return;
    currentMotionValue_ = value;
    // The first measurement is compared with itself, since there is nothing earlier to compare it
    // with.
    if (previousMotionValue_ == 0) previousMotionValue_ = currentMotionValue_;
    // Keeps zero out of changeRatio on both sides: the current value is not 0 here, and a previous
    // value of 0 was replaced just above. The last usable value stays for the next tick.
    if (currentMotionValue_ == 0) return;
    const std::int32_t ratio = motion::changeRatio(currentMotionValue_, previousMotionValue_);
    // Updated before the start-up test, so that the silent ticks already follow the picture and
    // the first event compares with a recent value.
    previousMotionValue_ = currentMotionValue_;
    if (bootCount_ < 5) return;
    std::int32_t alpha = motion::changeAlpha(ratio);
    Q_EMIT MotionImageChanged(alpha);
    if (!self) return;
    // A change of 30 with a sensitivity of 75 gives 105 and reports motion; with 70 it gives
    // exactly 100 and does not. The sum is taken in 64 bits because MyMotionSensivity can be set
    // through the table without the cap.
    if (static_cast<std::int64_t>(alpha) + MyMotionSensivity > 100 && bootCount_ > 5)
        Q_EMIT MotionDetected();
}

// --- motion properties ---------------------------------------------------------------------

std::int32_t MorvanelVideoEngine::MotionArea_x1() const {
    // The edges are stored as the host gave them, so a text "12" written through MyMotionArea_x1
    // is read here as 12.
    return edgeValue(MyMotionArea_x1);
}
std::int32_t MorvanelVideoEngine::MotionArea_x2() const {
    return edgeValue(MyMotionArea_X2);
}
std::int32_t MorvanelVideoEngine::MotionArea_y1() const {
    return edgeValue(MyMotionArea_Y1);
}

void MorvanelVideoEngine::setMotionSensivity(std::int32_t &value) {
    // Works on the caller's own variable: 150 becomes 100 there as well as in the field. There is
    // no lower limit.
    if (value > 100) value = 100;
    MyMotionSensivity = value;
}

bool MorvanelVideoEngine::MotionDetector() const {
    return MotionTimer->Enabled();
}

void MorvanelVideoEngine::setMotionDetector(bool on) {
    // Only a real change touches the count. Setting it to 6 means that a detector switched on or
    // off again goes without start-up ticks and may report motion at its first comparison.
    if (on != MotionTimer->Enabled()) {
        MotionTimer->setEnabled(on);
        bootCount_ = 6;
    }
    if (!connected_) return;
    const QString system = upperSystem();
    // The interval depends on the kind of device and is set only while connected, even when the
    // switch itself did not change. A board keeps the interval it had.
    if (system == QLatin1String("VFW") || system == QLatin1String("WDM"))
        MotionTimer->setInterval(600);
    else if (system == QLatin1String("SCR"))
        MotionTimer->setInterval(1000);
}

// --- preview, overlay, rate and dialogs ----------------------------------------------------

void MorvanelVideoEngine::SetPreviewRate(std::int32_t xFrameRate) {
    QPointer<MorvanelVideoEngine> self(this);
    // The rate is stored before the connection is tested, so one set while disconnected is used by
    // the next connectVfw.
    setPreviewRate(xFrameRate);
    if (!self || !connected_) return;
    const std::int32_t intervalMs = previewRate_ >= 1 ? basic::toInt32(1000.0 / previewRate_) : 0;
    const QString system = upperSystem();
    if (system == QLatin1String("VFW")) {
        if (!win::SendMessage(captureWindow_, capture::WM_CAP_SET_PREVIEWRATE,
                              static_cast<win::WPARAM>(intervalMs), 0))
            raiseError(ErrPreviewRate, QStringLiteral("Error setting Preview Rate to ") +
                                           basic::numberText(previewRate_, basic::SignSpace::With));
        // Preview is switched on after a refusal too, so the host receives PreviewMode in either
        // case, unless its error handler deleted the engine.
        if (self) Preview();
    } else if (system == QLatin1String("SCR")) {
        // For the desktop the rate becomes the time between grabs: 4 a second give 250 ms.
        ScreenTimer->setInterval(intervalMs);
        Preview();
    }
}

void MorvanelVideoEngine::PreviewRateDialogValue(std::int16_t BoxVisible) {
    // A rate the slider cannot show leaves it where it is; setValue alone would clamp it and show
    // a rate that is not in force.
    if (previewRate_ >= PreviewRateSlider->minimum() &&
        previewRate_ <= PreviewRateSlider->maximum())
        PreviewRateSlider->setValue(previewRate_);
    // Must precede LayOut, which reads the panel's state to find the height left for the picture.
    PreviewRateFrame->setVisible(BoxVisible != 0);
    if (!connected_) return;
    // The layout sizes the picture by the panel's visibility alone; it runs first so that a
    // true value other than -1 still leaves the capture window the whole control.
    LayOut();
    const int fullHeight = height();
    const QString system = upperSystem();
    if (system == QLatin1String("VFW")) {
        const int pictureHeight = fullHeight - (BoxVisible == -1 ? PreviewRatePanelPixels : 0);
        win::SetWindowPos(captureWindow_, 0, 0, 0, width(), pictureHeight,
                          SWP_NOZORDER_NOSENDCHANGING);
    } else if (system == QLatin1String("SCR")) {
        AuxPic->setGeometry(0, 0, width(), fullHeight - panelHeightIfVisible(BoxVisible != 0));
    }
}

void MorvanelVideoEngine::PreviewRateSlider_Change(int value) {
    // Runs for drags by the user and for values set in code. It changes only the hint and the
    // title, to "(15 fps)" for 15; the device follows when OK is pressed.
    PreviewRateSlider->setToolTip(basic::numberText(value, basic::SignSpace::With));
    PreviewRateFrame->setTitle(frameRateCaption_ + QStringLiteral(" (%1 fps)").arg(value));
}

void MorvanelVideoEngine::PreviewRateOkButton_Click() {
    QPointer<MorvanelVideoEngine> self(this);
    SetPreviewRate(PreviewRateSlider->value());
    // Setting the rate can raise an error and sends PreviewMode, and either handler may delete the
    // engine.
    if (!self) return;
    PreviewRateDialog(false);
    // Sent after the panel is closed, with the rate that is now stored.
    Q_EMIT PreviewRateChange(previewRate_);
}

void MorvanelVideoEngine::Preview() {
    switchDisplay(capture::WM_CAP_SET_PREVIEW, ErrSetPreview,
                  QStringLiteral("Cannot Set Preview Mode"), MenuPreview);
}

void MorvanelVideoEngine::Overlay() {
    switchDisplay(capture::WM_CAP_SET_OVERLAY, ErrSetOverlay,
                  QStringLiteral("Cannot Set Overlay Mode"), MenuOverlay);
}

// A driver is switched by its message; the menu ticks the mode and its event follows, also
// after a refusal (the error comes first).
void MorvanelVideoEngine::switchDisplay(win::UINT driverMessage, int error,
                                        const QString &errorText, int menuItem) {
    if (!connected_) return;
    QPointer<MorvanelVideoEngine> self(this);
    // Only a capture driver gets a message. For a board or the desktop the call does no more than
    // move the tick and send the event.
    if (upperSystem() == QLatin1String("VFW") &&
        !win::SendMessage(captureWindow_, driverMessage, 1, 0))
        raiseError(error, errorText);
    if (!self) return;
    // Both items are set each time, so exactly one of the two modes is ticked.
    MenuVS->item(MenuOverlay)->setChecked(menuItem == MenuOverlay);
    MenuVS->item(MenuPreview)->setChecked(menuItem == MenuPreview);
    if (menuItem == MenuOverlay)
        Q_EMIT OverlayMode();
    else
        Q_EMIT PreviewMode();
}

void MorvanelVideoEngine::VideoSourceDialog() {
    // The last argument is the tab of the board setup window, in the order its constructor adds
    // them: 0 for source here, 1 for display and 2 for format in the methods below.
    showDeviceDialog(capture::WM_CAP_DLG_VIDEOSOURCE, ErrSourceDialog,
                     QStringLiteral("Cannot Display Video Source Dialog"), 0);
}

void MorvanelVideoEngine::VideoDisplayDialog() {
    showDeviceDialog(capture::WM_CAP_DLG_VIDEODISPLAY, ErrDisplayDialog,
                     QStringLiteral("Cannot Display Video Display Dialog"), 1);
}

void MorvanelVideoEngine::VideoFormatDialog() {
    showDeviceDialog(capture::WM_CAP_DLG_VIDEOFORMAT, ErrFormatDialog,
                     QStringLiteral("Cannot Display Video Format Dialog"), 2);
}

// A driver shows its own dialog; a board shows its setup window on the matching tab.
void MorvanelVideoEngine::showDeviceDialog(win::UINT driverMessage, int error,
                                           const QString &errorText, int boardTab) {
    if (!connected_) return;
    const QString system = upperSystem();
    if (system == QLatin1String("VFW")) {
        if (!win::SendMessage(captureWindow_, driverMessage, 0, 0)) raiseError(error, errorText);
    } else if (system == QLatin1String("FEB")) {
        showBoardSetup(boardTab);
    }
}

void MorvanelVideoEngine::showBoardSetup(int tab) {
    lastResult_ = iss_GetBoardInfo(deviceHandle_, &boardInfo_);
    // Once set it stays set. If a later read fails, the window shows the board data that
    // boardInfo_ already held.
    if (lastResult_ == IS_SUCCESS) boardInfoRead_ = true;
    IDS_Setup &setup = IDS_Setup::instance();
    // Taken before the window is shown below, where the answer would be true in every case.
    const bool alreadyShown = setup.isVisible();
    setup.BoardModel->setText(callbackfunctions::BoardTypeName(boardInfo_.Type));
    setup.BoardSerial->setText(fieldText(boardInfo_.SerNo, sizeof boardInfo_.SerNo));
    setup.BoardDate->setText(fieldText(boardInfo_.Date, sizeof boardInfo_.Date));
    // Before the first successful read the record is empty, and so is its number.
    setup.BoardID->setText(boardInfoRead_ ? QString::number(boardInfo_.Select) : QString());
    setup.BoardVersion->setText(fieldText(boardInfo_.Version, sizeof boardInfo_.Version));
    // Must be set before the window is shown, because activation reads the board's values by this
    // number and each control sends to it.
    setup.Tag = QString::number(deviceHandle_);
    // Of the first three tabs only the requested one stays usable; for tab 1 pages 0 and 2 are
    // disabled. The fourth, Info, is not touched.
    for (int page = 0; page < 3; ++page)
        setup.Tabs->setTabEnabled(page, page == tab);
    // Comes after the loop, since disabling the current tab makes the tab bar move to another one.
    setup.Tabs->setCurrentIndex(tab);
    showAboveAnyModalWindow(setup);
    // An open window that is active already is not activated again, and would go on showing
    // (and on OK storing for this board) the values of the board it was opened for.
    if (alreadyShown) setup.Form_Activate();
}

// Shown from a host's modal dialog, the setup window would sit behind that dialog's modal
// block, deaf to every click and never filled: it then stays above that dialog until it is
// closed. Otherwise it leaves the host's windows free.
void MorvanelVideoEngine::showAboveAnyModalWindow(QWidget &window) {
    const QWidget *modal = QApplication::activeModalWidget();
    // If the setup window is itself the active modal one, it keeps its modality and is not hidden.
    // Under another modal window it becomes application modal, and with none it is set free again.
    const Qt::WindowModality wanted = modal == &window ? window.windowModality()
                                      : modal          ? Qt::ApplicationModal
                                                       : Qt::NonModal;
    if (window.windowModality() != wanted) {
        window.hide(); // a shown window keeps the modality it was shown with
        window.setWindowModality(wanted);
    }
    window.show();
    window.raise();
    // Activation is what makes the setup window fill its controls, through its handling of
    // WindowActivate.
    window.activateWindow();
}

// --- settings menu -------------------------------------------------------------------------

void MorvanelVideoEngine::VideoSettingsMenu(bool UserItem, const QString &UserItemDescription) {
    // Done at each opening because connecting and disconnecting make these items visible again.
    if (!allowManualDisconnect_)
        setMenuVisible({MenuSeparatorConnection, MenuDisconnect, MenuReconnect}, false);
    MenuVS->item(MenuUserOption)->setText(UserItemDescription);
    setMenuVisible({MenuSeparatorUser, MenuUserOption}, UserItem);
    // Marks the host's own item as the default entry; the null pointer clears a mark left by an
    // earlier opening.
    settingsMenu_->setDefaultAction(UserItem ? MenuVS->item(MenuUserOption) : nullptr);
    // Returns at once. The user's choice arrives later through MenuVS_Click.
    settingsMenu_->popup(QCursor::pos());
    update();
}

void MorvanelVideoEngine::MenuVS_Click(int index) {
    switch (index) {
    case MenuVideoSource:
        VideoSourceDialog();
        break;
    case MenuVideoDisplay:
        VideoDisplayDialog();
        break;
    case MenuVideoFormat:
        VideoFormatDialog();
        break;
    case MenuOverlay:
        Overlay();
        break;
    case MenuPreview:
        Preview();
        break;
    case MenuPreviewRate:
        PreviewRateDialog(true);
        break;
    case MenuDisconnect:
        DisconnectDriver();
        break;
    case MenuReconnect:
        // Uses the device of the last successful connection, as a failed attempt does not change
        // these fields.
        ConnectDriver(currentSystem_, currentDeviceID_);
        break;
    case MenuUserOption:
        Q_EMIT UserMenuClick();
        break;
    default:
        break; // separators
    }
}

// --- stills --------------------------------------------------------------------------------

void MorvanelVideoEngine::ImageOnClipboard() {
    if (!connected_) {
        // With nothing connected the host gets the picture it sees, the test card.
        clipboard::clear();
        clipboard::setFrame(testCard());
        return;
    }
    const QString system = upperSystem();
    if (system == QLatin1String("VFW")) {
        clipboard::clear();
        lastResult_ = static_cast<std::int32_t>(
            win::SendMessage(captureWindow_, capture::WM_CAP_EDIT_COPY, 0, 0));
    } else if (system == QLatin1String("FEB")) {
        // A private file nobody else can have made or read, gone when this step ends.
        QTemporaryFile still(languageroutines::TempFolder() +
                             QStringLiteral("IDS%1-XXXXXX.BMP").arg(deviceHandle_));
        // Opening creates the file under its unique name, and closing it lets the library write by
        // that name. The file itself stays until the object goes out of scope, after it has been
        // read back.
        const bool created = still.open();
        if (created) {
            still.close();
            lastResult_ = iss_SaveImage(deviceHandle_, still.fileName().toLocal8Bit().constData());
        }
        // The clipboard is emptied even when the file could not be created or saved, so an old
        // picture is not taken for a new one.
        clipboard::clear();
        const QImage picture = created ? QImage(still.fileName(), "BMP") : QImage();
        if (!picture.isNull()) clipboard::setFrame(picture);
    } else if (system == QLatin1String("SCR")) {
        // Copies the grab in full size, not the version stretched to the control.
        if (!fullScreen_.isNull()) clipboard::setFrame(fullScreen_);
        letPendingEventsRun();
    }
}

void MorvanelVideoEngine::SaveDib(const QString &Filename) {
    if (!connected_) return;
    // Both the driver message and the library take a plain 8-bit text pointer. The array is a
    // local so that the pointer stays valid throughout the call.
    const QByteArray ansiName = Filename.toLocal8Bit();
    const QString system = upperSystem();
    if (system == QLatin1String("VFW")) {
        lastResult_ = static_cast<std::int32_t>(
            win::SendMessage(captureWindow_, capture::WM_CAP_FILE_SAVEDIBA, 0,
                             reinterpret_cast<win::LPARAM>(ansiName.constData())));
    } else if (system == QLatin1String("FEB")) {
        lastResult_ = iss_SaveImage(deviceHandle_, ansiName.constData());
    } else if (system == QLatin1String("SCR")) {
        QPointer<MorvanelVideoEngine> self(this);
        // A waiting grab may refresh fullScreen_ first. The same events may delete the engine, so
        // the test comes before the field is read.
        letPendingEventsRun();
        if (!self) return;
        // Reports 1 or 0, like the driver's answer, whereas the board's answer is a library code.
        lastResult_ = writeBmp(fullScreen_, Filename) ? 1 : 0;
        letPendingEventsRun();
    }
}

// --- dispatch ------------------------------------------------------------------------------

QVariant MorvanelVideoEngine::invoke(com::DispId member, com::InvokeKind kind,
                                     QVariantList &arguments) {
    // The argument list is passed on as a changeable reference, because MotionSensivity writes its
    // capped value back into it.
    return memberTable().invoke(*this, member, kind, arguments);
}

namespace {

const com::MemberTable<MorvanelVideoEngine> &memberTable() {
    using E = MorvanelVideoEngine;
    // Built once, at the first call, and shared by every engine: the entries capture nothing and
    // receive the engine as an argument. A null second function marks a property without a setter.
    // The MyMotion entries write the fields directly, while the Motion entries go through the
    // setters and their limits.
    static const auto table =
        com::MemberTable<E>()
            .property(
                E::DispMyMotionArea_x1, [](E &e) { return e.MyMotionArea_x1; },
                [](E &e, const QVariant &v) { e.MyMotionArea_x1 = v; })
            .property(
                E::DispMyMotionArea_X2, [](E &e) { return e.MyMotionArea_X2; },
                [](E &e, const QVariant &v) { e.MyMotionArea_X2 = v; })
            .property(
                E::DispMyMotionArea_Y1, [](E &e) { return e.MyMotionArea_Y1; },
                [](E &e, const QVariant &v) { e.MyMotionArea_Y1 = v; })
            .property(
                E::DispMyMotionArea_Y2, [](E &e) { return QVariant(e.MyMotionArea_Y2); },
                [](E &e, const QVariant &v) { e.MyMotionArea_Y2 = toLong(v); })
            .property(
                E::DispMyMotionSensivity, [](E &e) { return QVariant(e.MyMotionSensivity); },
                [](E &e, const QVariant &v) { e.MyMotionSensivity = toLong(v); })
            .property(
                E::DispMotionArea_x1, [](E &e) { return QVariant(e.MotionArea_x1()); },
                [](E &e, const QVariant &v) { e.setMotionArea_x1(toLong(v)); })
            .property(
                E::DispMotionArea_x2, [](E &e) { return QVariant(e.MotionArea_x2()); },
                [](E &e, const QVariant &v) { e.setMotionArea_x2(toLong(v)); })
            .property(
                E::DispMotionArea_y1, [](E &e) { return QVariant(e.MotionArea_y1()); },
                [](E &e, const QVariant &v) { e.setMotionArea_y1(toLong(v)); })
            .property(
                E::DispMotionArea_Y2, [](E &e) { return QVariant(e.MotionArea_Y2()); },
                [](E &e, const QVariant &v) { e.setMotionArea_Y2(toLong(v)); })
            .propertyByReference(
                E::DispMotionSensivity, [](E &e) { return QVariant(e.MotionSensivity()); },
                [](E &e, QVariant &v) {
                    // The setter may lower this number, so it needs a variable of its own.
                    std::int32_t value = toLong(v);
                    e.setMotionSensivity(value);
                    // Hands the capped number back to the host: an argument of 150 holds 100
                    // afterwards.
                    v = value;
                })
            .property(
                E::DispMotionDetector, [](E &e) { return QVariant(e.MotionDetector()); },
                [](E &e, const QVariant &v) { e.setMotionDetector(toBoolean(v)); })
            .property(
                E::DispBorderStyle, [](E &e) { return QVariant(e.BorderStyle()); },
                [](E &e, const QVariant &v) { e.setBorderStyle(toInteger(v)); })
            .property(
                E::DispVersion, [](E &e) { return QVariant(e.Version()); }, nullptr)
            .property(
                E::DispPreviewRate, [](E &e) { return QVariant(e.PreviewRate()); },
                [](E &e, const QVariant &v) { e.setPreviewRate(toLong(v)); })
            .property(
                E::DispListScreen, [](E &e) { return QVariant(e.ListScreen()); },
                [](E &e, const QVariant &v) { e.setListScreen(toBoolean(v)); })
            .property(
                E::DispAvailableDevices, [](E &e) { return QVariant(e.AvailableDevices()); },
                nullptr)
            .property(
                E::DispAllowManualDisconnect,
                [](E &e) { return QVariant(e.AllowManualDisconnect()); },
                [](E &e, const QVariant &v) { e.setAllowManualDisconnect(toBoolean(v)); })
            .property(
                E::DispVideoHeight, [](E &e) { return QVariant(e.VideoHeight()); }, nullptr)
            .property(
                E::DispVideoWidth, [](E &e) { return QVariant(e.VideoWidth()); }, nullptr)
            .method(E::DispGetDeviceSystem, 1,
                    [](E &e, QVariantList &a) { return QVariant(e.GetDeviceSystem(toLong(a[0]))); })
            .method(E::DispGetDeviceID, 1,
                    [](E &e, QVariantList &a) { return QVariant(e.GetDeviceID(toLong(a[0]))); })
            .method(
                E::DispGetDeviceVersion, 1,
                [](E &e, QVariantList &a) { return QVariant(e.GetDeviceVersion(toLong(a[0]))); })
            .method(E::DispGetDeviceDescription, 1,
                    [](E &e, QVariantList &a) {
                        return QVariant(e.GetDeviceDescription(toLong(a[0])));
                    })
            .method(E::DispVideoSettingsMenu, 0, 2,
                    [](E &e, QVariantList &a) {
                        // Both arguments may be missing. Without the first the user item stays
                        // hidden, and without the second its text is empty.
                        const bool userItem = !a.isEmpty() && toBoolean(a[0]);
                        e.VideoSettingsMenu(userItem, a.size() > 1 ? a[1].toString() : QString());
                        // An invalid variant stands for a method without a result.
                        return QVariant();
                    })
            .method(E::DispDisconnectDriver, &E::DisconnectDriver)
            .method(E::DispConnectDriver, 2,
                    [](E &e, QVariantList &a) {
                        // Both arguments are read as text, so a host may pass a driver id as the
                        // number 3; it becomes "3" and selects driver 3.
                        e.ConnectDriver(a[0].toString(), a[1].toString());
                        return QVariant();
                    })
            .method(E::DispSetPreviewRate, 1,
                    [](E &e, QVariantList &a) {
                        // Calls the method rather than the property setter, which returns early on
                        // an equal rate. A host can therefore send the current rate to the device
                        // again.
                        e.SetPreviewRate(toLong(a[0]));
                        return QVariant();
                    })
            .method(E::DispPreviewRateDialog, 1,
                    [](E &e, QVariantList &a) {
                        // Read as a 16-bit number, not as a Boolean, because the method tells -1
                        // from other true values when it sizes a driver's picture.
                        e.PreviewRateDialogValue(toInteger(a[0]));
                        return QVariant();
                    })
            .method(E::DispVideoSourceDialog, &E::VideoSourceDialog)
            .method(E::DispVideoDisplayDialog, &E::VideoDisplayDialog)
            .method(E::DispVideoFormatDialog, &E::VideoFormatDialog)
            .method(E::DispPreview, &E::Preview)
            .method(E::DispOverlay, &E::Overlay)
            .method(E::DispImageOnClipboard, &E::ImageOnClipboard)
            .method(E::DispSaveDib, 1,
                    [](E &e, QVariantList &a) {
                        e.SaveDib(a[0].toString());
                        return QVariant();
                    })
            .property(
                E::DispBottomCorner, [](E &e) { return QVariant(e.BottomCorner()); },
                [](E &e, const QVariant &v) { e.setBottomCorner(toBoolean(v)); })
            .property(
                E::DispHasVideoSourceDialog,
                [](E &e) { return QVariant(e.HasVideoSourceDialog()); }, nullptr)
            .property(
                E::DispHasVideoFormatDialog,
                [](E &e) { return QVariant(e.HasVideoFormatDialog()); }, nullptr)
            .property(
                E::DispHasVideoDisplayDialog,
                [](E &e) { return QVariant(e.HasVideoDisplayDialog()); }, nullptr)
            .property(
                E::DispOverlaySupported, [](E &e) { return QVariant(e.OverlaySupported()); },
                nullptr);
    return table;
}

} // namespace
