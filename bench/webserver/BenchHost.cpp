// The smallest host of the web server control: serves a folder on a free loopback port and
// prints "PORT <n>" once it listens. Used by the web server benchmark.
#include "webcam/webserver/WebServer.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <web root>\n", argv[0]);
        return 2;
    }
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
