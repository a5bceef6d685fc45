// The modem's word that the far side has hung up: "NO CARRIER" on a line of its own, which a
// modem writes into the line once the call has dropped. The calling side watches the lines it
// reads for it, and what waits unread while it asks nothing; the answering side watches what
// its caller sends, which is only ever text. File bytes are never taken for the word: a block
// is read whole by count, and the filler that follows a file's last bytes on the line is passed
// over by count.
#pragma once

#include <QByteArray>

namespace remotelink {

inline constexpr char NoCarrier[] = "NO CARRIER";

class CarrierWatch {
public:
    // The next count bytes read are block bytes, not text.
    void passOver(qint64 count);
    // True when this byte, the next one read, ends the modem's word.
    bool lostAt(char byte);
    // Whether these bytes, still unread, hold the word where the reading will find it; the
    // watch itself stays where it is.
    bool lostAhead(const QByteArray &unread) const;
    void clear();

    // Whether bytes end with the word: a block cut short because the call dropped.
    static bool endsWithLoss(const QByteArray &bytes);

private:
    QByteArray line_;
    qint64 blockBytesLeft_ = 0;
};

} // namespace remotelink
