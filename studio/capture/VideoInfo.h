// The device information window: a few lines telling which capture driver is connected, its
// version, and which dialogs and display modes it offers. It prints once, when it loads, from
// the capabilities VideoScreen read when it connected and from the driver's version text.
#pragma once

#include "platform/capture/CaptureRecords.h"
#include "platform/ui/DefaultInstance.h"

#include <QWidget>
#include <cstdint>
#include <vector>

class PictureBox;

namespace studio {

// The lines the window prints for a connected driver: its caption (the driver's name), its
// version text and what its capabilities say; a flag counts only when it is exactly 1.
struct InfoLine {
    QString text;
    std::uint32_t color; // 32-bit RGB, red in the low byte
};
std::vector<InfoLine> DeviceInformationLines(const QString &driverCaption,
                                             const QString &versionText,
                                             const capture::CAPDRIVERCAPS &caps);

class VideoInfo : public QWidget, public ui::DefaultInstance<VideoInfo> {
    Q_OBJECT
public:
    VideoInfo();

    void Form_Load();
    // Prints one line in the colour (32-bit RGB, red in the low byte).
    void Say(const QString &text, std::uint32_t color);

    PictureBox *TargetPic;

protected:
    void closeEvent(QCloseEvent *event) override;
};

} // namespace studio
