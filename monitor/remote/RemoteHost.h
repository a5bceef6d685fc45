// What the modem link window needs of the baby monitor around it: the settings tree it reads,
// the program's title and revision, the test card it shows before a picture arrives, the
// archive folder it serves, and the snapshot a caller's GETLIVE asks for. The main window
// fills it in; tests fill it with their own folders and pictures.
#pragma once

#include "monitor/link/RemoteLinkProtocol.h"

#include <QImage>
#include <QString>
#include <functional>

namespace monitor {

struct RemoteHost {
    // The settings tree of the MODEM, PREF and IMAGE keys.
    QString application = QStringLiteral("Nidora");
    std::function<QString()> title;            // message boxes and the VER reply
    std::function<int()> revision;             // 148 for version 1.50.0148
    std::function<QImage()> testCard;          // the main window's test card
    std::function<QString()> archiveFolder;    // the saved images, read at each request
    std::function<void()> captureAndSaveImage; // a stamped snapshot, as motion saves one
    std::function<remotelink::SteadyClock::time_point()> steadyNow = [] {
        return remotelink::SteadyClock::now();
    };
};

} // namespace monitor
