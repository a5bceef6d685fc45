// A host of the joystick library built outside the tree: the control made, and its class as
// Qt's meta-object (built into the library) names it.
#include "controls/joystick/Joystick.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    Joystick joystick;
    std::printf("%s\n", joystick.metaObject()->className());
    return 0;
}
