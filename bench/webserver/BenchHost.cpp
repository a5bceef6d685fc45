// The smallest host of the web server control: serves a folder on a free port and prints
// "PORT <n>" once it listens. With --unix-event-loop it runs Qt's own event loop instead of
// GLib's, which a host may choose for many connections. Used by the web server benchmark.
#include "webcam/webserver/WebServer.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <web root> [--unix-event-loop]\n", argv[0]);
        return 2;
    }
    if (argc > 2 && std::strcmp(argv[2], "--unix-event-loop") == 0) qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    webserver::WebServer server;
    QObject::connect(
        &server, &webserver::WebServer::ListenFailed, [](int number, const QString &description) {
            std::fprintf(stderr, "cannot listen: %d %s\n", number, qPrintable(description));
            QCoreApplication::exit(1);
        });
    server.setPath(QString::fromLocal8Bit(argv[1]));
    server.setDefaultPage(QStringLiteral("index.htm"));
    server.setPort(0);
    if (!server.Online()) return 1;
    std::printf("PORT %d\n", server.Port());
    std::fflush(stdout);
    return QCoreApplication::exec();
}
