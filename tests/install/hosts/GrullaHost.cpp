// A host of the level bar library built outside the tree: the bar at half its width, and the
// colours it shows at a quarter and at three quarters of the way across.
#include "controls/levelbar/GraphicBar.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    GraphicBar bar;
    bar.resize(200, 20);
    bar.setBackColor(0x00FF00); // green, red in the low byte
    bar.setValue(50);
    const QImage shown = bar.grab().toImage();
    std::printf("%06x %06x\n", shown.pixel(50, 10) & 0xFFFFFF, shown.pixel(150, 10) & 0xFFFFFF);
    return 0;
}
