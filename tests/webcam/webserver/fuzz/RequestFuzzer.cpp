// Feeds arbitrary bytes through the web server's request handling: parsing, the secured
// prefix with credentials and rights files, command paths, built-in pages and file responses,
// with a web root and rights folder of the kept fixtures.
#include "webcam/webserver/EncodeString.h"
#include "webcam/webserver/RequestRouter.h"
#include "webcam/webserver/ResponseBuilder.h"

#include <QByteArray>
#include <QDir>
#include <cstddef>
#include <cstdint>

namespace {

// The environment variable lets a fuzzer binary find the fixtures when the source tree is not
// where it was at build time; unset or empty, it falls back to the built-in path.
QString fixtureFolder(const char *name) {
    const QByteArray source = qgetenv("MORVANEL_SOURCE_DIR");
    const QString root =
        source.isEmpty() ? QStringLiteral(MORVANEL_SOURCE_ROOT) : QString::fromLocal8Bit(source);
    return root + QStringLiteral("/tests/fixtures/webserver/") + QLatin1String(name) +
           QLatin1Char('/');
}

// Members are initialised in the order of declaration, so the responses and settings must stay
// above the router that is constructed from them.
struct Server {
    webserver::ResponseBuilder responses;
    webserver::RouteSettings settings;
    webserver::RequestRouter router{
        settings, responses, [](const QString &text) { return webserver::EncodeString(2, text); }};

    Server() {
        responses.setRootFolder(fixtureFolder("www"));
        responses.setSecureTitle(QStringLiteral("Cam"));
        responses.setListenerAddress([] {
            return webserver::ListenerAddress{QStringLiteral("127.0.0.1"), 8080};
        });
        settings.defaultPage = QStringLiteral("index.htm");
        settings.securePath = QStringLiteral("/secure");
        settings.secureUsername = QStringLiteral("admin");
        settings.securePassword = QStringLiteral("pw");
        settings.rightsFolder = fixtureFolder("rights");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Built on the first input and kept for all later ones, so the setup is not repeated on each
    // call.
    static Server server;
    const QByteArray raw(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const webserver::RequestOrigin origin{QStringLiteral("127.0.0.1"), 3,
                                          [] { return QStringLiteral("192.0.2.1"); }};
    // Every input is routed twice, unfiltered and filtered. The flag has to be cleared here
    // because the server is shared and the previous input left it set.
    server.settings.filterAll = false;
    server.router.route(raw, origin);
    server.settings.filterAll = true;
    server.router.route(raw, origin);
    return 0;
}
