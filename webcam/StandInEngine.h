// The capture engine the webcam hosts as Mira until the engine control of the Halvane library
// takes its place: the same member names, covering what the webcam calls of it. It connects
// capture drivers (the cameras V4L2 reports and the built-in test card) through a capture
// window inside itself, hands the current frame over the in-process clipboard slot or as a BMP
// file, and shows a still test screen while nothing is connected. It sees no motion; the host
// keeps its motion command disabled while it hosts this engine.
#pragma once

#include "platform/win/Window.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>

class StandInEngine : public QWidget {
    Q_OBJECT
public:
    explicit StandInEngine(QWidget *parent = nullptr);
    ~StandInEngine() override;

    bool ListScreen() const { return listScreen_; }
    void setListScreen(bool on) { listScreen_ = on; }

    // "VFW" (any case) and the driver number connect a capture driver; other kinds connect
    // nothing here. Success raises DeviceConnected, failure ConnectionFailed.
    void ConnectDriver(const QString &xDriverSystem, const QString &xDriverID);
    void DisconnectDriver();
    void Preview();
    void Overlay();
    bool OverlaySupported() const { return false; }
    // The current frame into the in-process clipboard slot; the test screen when nothing is
    // connected.
    void ImageOnClipboard();
    // The current frame as a BMP file; nothing is written while nothing is connected.
    void SaveDib(const QString &Filename);

    // The motion detector's settings are kept, but this engine raises no MotionDetected.
    void setMotionArea_x1(std::int32_t value) { motionArea_[0] = value; }
    void setMotionArea_x2(std::int32_t value) { motionArea_[1] = value; }
    void setMotionArea_y1(std::int32_t value) { motionArea_[2] = value; }
    void setMotionArea_Y2(std::int32_t value) { motionArea_[3] = value; }
    void setMotionSensivity(std::int32_t &value) { sensitivity_ = value; }
    void setMotionDetector(bool) {}
    bool MotionDetector() const { return false; }

    bool isConnected() const { return connected_; }
    static QImage testCard();

Q_SIGNALS:
    void DeviceConnected(const QString &Key);
    void ConnectionFailed();
    void MotionDetected();

private:
    win::HWND captureWindow_ = 0;
    bool connected_ = false;
    bool listScreen_ = false;
    std::int32_t motionArea_[4] = {};
    std::int32_t sensitivity_ = 0;
};
