// MorvanelVideoEngine, the capture engine control of the Halvane library: a host places it
// on a form, lists the capture devices (capture drivers of platform/capture, the simulated
// frame-grabber boards of platform/framegrabber and the X screen of platform/screen),
// connects one, sees its live picture inside the control, takes stills through the
// in-process clipboard slot or a BMP file, and hears of motion. Hosts call the members
// directly or by member number (com::Dispatch); events are Qt signals raised synchronously
// in the order hosts rely on. No member ever fails to its caller: failures reach the host
// through Error and ConnectionFailed only.
#pragma once

#include "platform/capture/CaptureRecords.h"
#include "platform/com/ControlExport.h"
#include "platform/com/Dispatch.h"
#include "platform/framegrabber/FrameGrabberBoard.h"
#include "platform/win/Window.h"

#include <QImage>
#include <QVariant>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class PictureBox;

namespace ui {
class MenuArray;
class Timer;
} // namespace ui

namespace screen {
class ScreenGrabber;
}

class MORVANEL_CONTROL_EXPORT MorvanelVideoEngine : public QWidget, public com::Dispatch {
    Q_OBJECT
public:
    // Member numbers of the dispatch interface _MorvanelVideoEngine.
    enum Member : com::DispId {
        DispMyMotionArea_x1 = 0x4003000e,
        DispMyMotionArea_X2 = 0x4003000f,
        DispMyMotionArea_Y1 = 0x40030010,
        DispMyMotionArea_Y2 = 0x40030011,
        DispMyMotionSensivity = 0x40030012,
        DispMotionArea_x1 = 0x6803000d,
        DispMotionArea_x2 = 0x6803000c,
        DispMotionArea_y1 = 0x6803000b,
        DispMotionArea_Y2 = 0x6803000a,
        DispMotionSensivity = 0x68030009,
        DispMotionDetector = 0x68030008,
        DispBorderStyle = 0x68030007,
        DispVersion = 0x68030006,
        DispPreviewRate = 0x68030005,
        DispListScreen = 0x68030004,
        DispAvailableDevices = 0x68030003,
        DispAllowManualDisconnect = 0x68030002,
        DispVideoHeight = 0x68030001,
        DispVideoWidth = 0x68030000,
        DispGetDeviceSystem = 0x6003000e,
        DispGetDeviceID = 0x6003000f,
        DispGetDeviceVersion = 0x60030010,
        DispGetDeviceDescription = 0x60030011,
        DispVideoSettingsMenu = 0x60030012,
        DispDisconnectDriver = 0x60030013,
        DispConnectDriver = 0x60030014,
        DispSetPreviewRate = 0x60030015,
        DispPreviewRateDialog = 0x60030016,
        DispVideoSourceDialog = 0x60030017,
        DispVideoDisplayDialog = 0x60030018,
        DispVideoFormatDialog = 0x60030019,
        DispPreview = 0x6003001a,
        DispOverlay = 0x6003001b,
        DispImageOnClipboard = 0x6003001c,
        DispSaveDib = 0x6003001d,
        DispBottomCorner = 0x6803001e,
        DispHasVideoSourceDialog = 0x68030022,
        DispHasVideoFormatDialog = 0x68030021,
        DispHasVideoDisplayDialog = 0x68030020,
        DispOverlaySupported = 0x6803001f,
    };
    // Event numbers of the event interface __MorvanelVideoEngine, in declaration order.
    enum Event : int {
        EventDeviceDisconnected = 1,
        EventDeviceConnected,
        EventError,
        EventOverlayMode,
        EventPreviewMode,
        EventPreviewRateChange,
        EventRightMouseClick,
        EventLeftMouseClick,
        EventMotionImageChanged,
        EventMotionDetected,
        EventUserMenuClick,
        EventVideoNotDetected,
        EventConnectionFailed,
    };
    // The items of the settings menu MenuVS.
    enum MenuItem : int {
        MenuVideoSource = 0,
        MenuVideoDisplay,
        MenuVideoFormat,
        MenuSeparatorDialogs,
        MenuOverlay,
        MenuPreview,
        MenuSeparatorModes,
        MenuPreviewRate,
        MenuSeparatorConnection,
        MenuDisconnect,
        MenuReconnect,
        MenuSeparatorUser,
        MenuUserOption,
        MenuItemCount,
    };
    // Engine error numbers raised with Error.
    enum ErrorCode : std::int32_t {
        ErrDisconnecting = 1000,
        ErrDestroyingWindow = 1001,
        ErrCreatingWindow = 2000,
        ErrConnecting = 2001,
        ErrPreviewScale = 2002,
        ErrPreviewMode = 2003,
        ErrPreviewRate = 2005,
        ErrSourceDialog = 2006,
        ErrDisplayDialog = 2007,
        ErrFormatDialog = 2008,
        ErrSetPreview = 2008,
        ErrSetOverlay = 2009,
        ErrDriverCaps = 2010,
    };
    static constexpr int DeviceRows = 10000;
    static constexpr int CornerPixels = 16;
    static constexpr int PreviewRatePanelPixels = 50;
    static constexpr int ScreenGrabMs = 500;
    static constexpr int StatusCheckMs = 1000;
    static constexpr int FirstMotionMs = 300;

    explicit MorvanelVideoEngine(QWidget *parent = nullptr);
    ~MorvanelVideoEngine() override;

    // The detector's public variables, which hosts may also set directly.
    QVariant MyMotionArea_x1;
    QVariant MyMotionArea_X2;
    QVariant MyMotionArea_Y1;
    std::int32_t MyMotionArea_Y2 = 0;
    std::int32_t MyMotionSensivity = 0;

    std::int32_t MotionArea_x1() const;
    void setMotionArea_x1(std::int32_t value) { MyMotionArea_x1 = value; }
    std::int32_t MotionArea_x2() const;
    void setMotionArea_x2(std::int32_t value) { MyMotionArea_X2 = value; }
    std::int32_t MotionArea_y1() const;
    void setMotionArea_y1(std::int32_t value) { MyMotionArea_Y1 = value; }
    std::int32_t MotionArea_Y2() const { return MyMotionArea_Y2; }
    void setMotionArea_Y2(std::int32_t value) { MyMotionArea_Y2 = value; }
    std::int32_t MotionSensivity() const { return MyMotionSensivity; }
    // Above 100 becomes 100, in the caller's variable too.
    void setMotionSensivity(std::int32_t &value);
    bool MotionDetector() const;
    void setMotionDetector(bool on);

    std::int16_t BorderStyle() const { return borderStyle_; }
    void setBorderStyle(std::int16_t style);
    QString Version() const { return QStringLiteral("3.0b"); }
    std::int32_t PreviewRate() const { return previewRate_; }
    void setPreviewRate(std::int32_t rate);
    bool ListScreen() const { return listScreen_; }
    void setListScreen(bool on);
    std::int32_t AvailableDevices() const { return availableDevices_; }
    bool AllowManualDisconnect() const { return allowManualDisconnect_; }
    void setAllowManualDisconnect(bool allow) { allowManualDisconnect_ = allow; }
    std::int32_t VideoHeight() const;
    std::int32_t VideoWidth() const;

    QString GetDeviceSystem(std::int32_t Index) const;
    QString GetDeviceID(std::int32_t Index) const;
    QString GetDeviceVersion(std::int32_t Index) const;
    QString GetDeviceDescription(std::int32_t Index) const;

    void VideoSettingsMenu(bool UserItem = false, const QString &UserItemDescription = {});
    void DisconnectDriver();
    void ConnectDriver(const QString &xDriverSystem, const QString &xDriverID);
    void SetPreviewRate(std::int32_t xFrameRate);
    void PreviewRateDialog(bool BoxVisible) { PreviewRateDialogValue(BoxVisible ? -1 : 0); }
    // As hosts bind it: only the value -1 (True) leaves room for the panel below the picture.
    void PreviewRateDialogValue(std::int16_t BoxVisible);
    void VideoSourceDialog();
    void VideoDisplayDialog();
    void VideoFormatDialog();
    void Preview();
    void Overlay();
    void ImageOnClipboard();
    void SaveDib(const QString &Filename);

    bool BottomCorner() const { return bottomCorner_; }
    void setBottomCorner(bool on);
    bool HasVideoSourceDialog() const;
    bool HasVideoFormatDialog() const;
    bool HasVideoDisplayDialog() const;
    bool OverlaySupported() const;

    QVariant invoke(com::DispId member, com::InvokeKind kind, QVariantList &arguments) override;
    QObject *object() override { return this; }

    // Constituent controls, named as hosts' documentation and the layout know them.
    QLabel *wTestScreen;
    PictureBox *AuxPic;
    QGroupBox *PreviewRateFrame;
    QSlider *PreviewRateSlider;
    QPushButton *PreviewRateOkButton;
    ui::Timer *StatusTimer;
    ui::Timer *ScreenTimer;
    ui::Timer *MotionTimer;
    ui::MenuArray *MenuVS;

    // State a host cannot see through the interface, for the engine's own checks.
    bool isConnected() const { return connected_; }
    std::int32_t BootCount() const { return bootCount_; }
    double currentMotionValue() const { return currentMotionValue_; }
    const QImage &motionWorkPicture() const { return workPicture_; }
    const QImage &xAuxPic() const { return fullScreen_; }
    // The picture the test card shows while nothing is connected.
    static QImage testCard();

Q_SIGNALS:
    void DeviceDisconnected();
    void DeviceConnected(const QString &Key);
    void Error(std::int32_t ErrorNumber, const QString &ErrorDescription);
    void OverlayMode();
    void PreviewMode();
    void PreviewRateChange(std::int32_t Rate);
    void RightMouseClick();
    void LeftMouseClick();
    // The handler may change Alpha; the detection test uses what it leaves.
    void MotionImageChanged(std::int32_t &Alpha);
    void MotionDetected();
    void UserMenuClick();
    void VideoNotDetected();
    void ConnectionFailed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct DeviceEntry {
        QString System;
        QString ID;
        QString Version;
        QString Description;
    };

    void Initialize();
    void LayOut();
    void EnumerateDevices();
    const DeviceEntry *row(std::int32_t index) const;

    void connectVfw(const QString &xDriverSystem, const QString &xDriverID);
    void connectBoard(const QString &xDriverSystem, const QString &xDriverID);
    bool prepareBoard();
    void applyBoardSettings();
    void connectScreen(const QString &xDriverSystem, const QString &xDriverID);
    void failConnection(const QString &text);
    void connectedTail(const QString &xDriverSystem, const QString &xDriverID);
    void setPointer(int pointer);

    void showScreenPicture();
    void ScreenTimer_Timer();
    void StatusTimer_Timer();
    void MotionTimer_Timer();
    bool grabMotionFrame(const QString &system);
    void MenuVS_Click(int index);
    void PreviewRateSlider_Change(int value);
    void PreviewRateOkButton_Click();
    QSize videoSize() const;
    void switchDisplay(win::UINT driverMessage, int error, const QString &errorText, int menuItem);
    void showDeviceDialog(win::UINT driverMessage, int error, const QString &errorText,
                          int boardTab);
    void showBoardSetup(int tab);
    static void showAboveAnyModalWindow(QWidget &window);
    void raiseError(std::int32_t number, const QString &text);
    void setMenuVisible(std::initializer_list<int> items, bool visible);
    QString upperSystem() const { return currentSystem_.toUpper(); }
    int panelHeightIfVisible(bool panelShown) const;

    // Instance state shared by the engine's parts.
    bool connected_ = false;
    QString currentSystem_;
    QString currentDeviceID_;
    std::int32_t deviceHandle_ = 0;
    win::HWND captureWindow_ = 0;      // the engine's own capture window, 0 when none
    framegrabber::HIDS openBoard_ = 0; // the board this engine opened, 0 when none
    std::int32_t lastResult_ = 0;
    capture::CAPDRIVERCAPS driverCaps_;
    framegrabber::BOARDINFO boardInfo_{};
    bool boardInfoRead_ = false;
    std::unique_ptr<std::array<DeviceEntry, DeviceRows>> devices_;
    std::int32_t availableDevices_ = 0;
    std::int32_t previewRate_ = 0;
    bool listScreen_ = false;
    bool allowManualDisconnect_ = false;
    bool bottomCorner_ = false;
    std::int16_t borderStyle_ = 0;
    QString frameRateCaption_;
    QString statusTag_; // the DeviceKey the board signal check reconnects with
    bool terminating_ = false;
    int connectionsRunning_ = 0; // (dis)connections under way; the signal check waits for them

    std::unique_ptr<screen::ScreenGrabber> screen_;
    QImage fullScreen_;

    std::int32_t bootCount_ = 0;
    double previousMotionValue_ = 0;
    double currentMotionValue_ = 0;
    QImage workPicture_;

    QMenu *settingsMenu_;
};
