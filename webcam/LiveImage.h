// The live image: answers the web server's execute requests "webcam", "thumb" and
// "micro_thumb" (any case) with the camera's current frame as a JPEG, full size or stretched
// to 160 x 120 or 80 x 60. The engine saves the frame as "LIVEZELP.TMP" in the web root, its
// rows go to the JPEG writer as they are (nothing is drawn on a live image), and
// "LIVEZELP.jpg" (quality 60) is what the client gets, through the web server's own file
// response. Requests are answered one at a time in the
// order they came: one that arrives while another waits for the engine joins the queue. A
// request without a fresh frame gets a 500 answer, an unknown keyword the server's 404, and a
// failure is told in the status panel, never in a box a web client could raise.
#pragma once

#include "webcam/CaptureEngine.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>

namespace webserver {
class WebServer;
}

namespace webcam {

inline constexpr int LiveImageQuality = 60;

class LiveImage : public QObject {
    Q_OBJECT
public:
    LiveImage(webserver::WebServer &server, CaptureEngine &engine,
              std::function<void(const QString &)> showStatus, QObject *parent = nullptr);

    // The handler of the server's Execute event.
    void request(std::int16_t remoteSocket, const QString &parameter);

    static QString TemporaryFileName() { return QStringLiteral("LIVEZELP.TMP"); }
    static QString JpegFileName() { return QStringLiteral("LIVEZELP.jpg"); }

private:
    struct Pending {
        std::int16_t socket;
        QString parameter;
    };

    void answer(const Pending &pending);
    void answerWithoutPicture(std::int16_t socket, const QString &reason);

    QPointer<webserver::WebServer> server_;
    QPointer<CaptureEngine> engine_;
    std::function<void(const QString &)> showStatus_;
    std::deque<Pending> queue_;
    bool answering_ = false;
};

} // namespace webcam
