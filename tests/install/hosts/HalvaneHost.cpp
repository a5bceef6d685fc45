// A host of the capture engine library built outside the tree: the engine's first device
// connected, the size of the picture it delivers and of the still it hands over.
#include "engine/MorvanelVideoEngine.h"
#include "platform/clipboard/Clipboard.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    MorvanelVideoEngine engine;
    engine.resize(320, 240);
    engine.show();
    engine.ConnectDriver(engine.GetDeviceSystem(0), engine.GetDeviceID(0));
    engine.ImageOnClipboard();
    const QImage still = clipboard::frame();
    std::printf("%s %dx%d still %dx%d\n", qPrintable(engine.GetDeviceSystem(0)),
                engine.VideoWidth(), engine.VideoHeight(), still.width(), still.height());
    engine.DisconnectDriver();
    return 0;
}
