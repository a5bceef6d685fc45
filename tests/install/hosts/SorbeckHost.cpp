// A host of the update library built outside the tree: the control made, and its class as
// Qt's meta-object (built into the library) names it.
#include "controls/update/Update.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    Update update;
    std::printf("%s\n", update.metaObject()->className());
    return 0;
}
