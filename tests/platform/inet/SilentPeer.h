// A peer the HTTP tests play: it takes connections on a loopback port (the kernel completes
// them) and never says a word until it goes.
#pragma once

#include <QString>

class SilentPeer {
public:
    SilentPeer();
    ~SilentPeer();
    SilentPeer(const SilentPeer &) = delete;
    SilentPeer &operator=(const SilentPeer &) = delete;

    int port() const { return port_; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/list").arg(port_); }
    // A caller has connected and waits for an answer.
    bool called() const;

private:
    int listener_ = -1;
    int port_ = 0;
};
