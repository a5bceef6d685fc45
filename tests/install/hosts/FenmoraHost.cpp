// A host of the FTP transfer library built outside the tree: a connection to a port where no
// server listens (the first argument), and the events the control raised for it.
#include "controls/ftptransfer/FTPTransfer.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    FTPTransfer transfer;
    QStringList events;
    QObject::connect(&transfer, &FTPTransfer::Connecting, [&] { events << "Connecting"; });
    QObject::connect(&transfer, &FTPTransfer::Connected, [&] { events << "Connected"; });
    QObject::connect(&transfer, &FTPTransfer::ConnectionFailed,
                     [&] { events << "ConnectionFailed"; });
    transfer.setURL(QStringLiteral("127.0.0.1"));
    transfer.setPort(static_cast<std::int16_t>(QString::fromLocal8Bit(argv[1]).toInt()));
    transfer.Connect();
    std::printf("%s\n", qPrintable(events.join(QLatin1Char(' '))));
    return 0;
}
