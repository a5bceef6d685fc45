// A control array of socket controls: elements loaded and unloaded by index, every event of
// an element raised again with the element's index first (the element raises it here before
// its own listeners hear it). Element 0 is loaded from the start,
// as the template a form carries at design time.
#pragma once

#include "platform/socket/Winsock.h"

#include <QObject>
#include <map>

namespace winsock {

class WinsockArray : public QObject {
    Q_OBJECT
public:
    explicit WinsockArray(QObject *parent = nullptr);
    ~WinsockArray() override;

    // A new closed socket at index; throws basic::RuntimeError when one is loaded there.
    Winsock &Load(int index);
    // Ends the element's connection and removes it; nothing when none is loaded there.
    void Unload(int index);
    bool isLoaded(int index) const;
    // The element at index; throws basic::RuntimeError when none is loaded there.
    Winsock &operator[](int index);
    // Highest index in use.
    int UBound() const;

Q_SIGNALS:
    void DataArrival(int index, int bytesTotal);
    void SendComplete(int index);
    void CloseEvent(int index);
    void ConnectEvent(int index);
    void Error(int index, int number, const QString &description);

private:
    std::map<int, Winsock *> elements_;
};

} // namespace winsock
