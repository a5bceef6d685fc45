// A host of the capture engine library built outside the tree: the engine's first device
// connected, and the size of the picture it delivers.
#include "engine/MorvanelVideoEngine.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    MorvanelVideoEngine engine;
    engine.resize(320, 240);
    engine.show();
    engine.ConnectDriver(engine.GetDeviceSystem(0), engine.GetDeviceID(0));
    std::printf("%s %dx%d\n", qPrintable(engine.GetDeviceSystem(0)), engine.VideoWidth(),
                engine.VideoHeight());
    engine.DisconnectDriver();
    return 0;
}
