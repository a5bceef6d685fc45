#include "platform/socket/WinsockArray.h"

#include "platform/basic/RuntimeError.h"

namespace winsock {

WinsockArray::WinsockArray(QObject *parent)
    : QObject(parent) {
    Load(0);
}

WinsockArray::~WinsockArray() {
    for (auto &[index, element] : elements_)
        delete element;
}

Winsock &WinsockArray::Load(int index) {
    if (elements_.count(index) != 0)
        throw basic::RuntimeError(360, QStringLiteral("Object already loaded"));
    auto *element = new Winsock;
    elements_.emplace(index, element);
    forwardEvents(index, element);
    return *element;
}

void WinsockArray::Unload(int index) {
    const auto found = elements_.find(index);
    if (found == elements_.end()) return;
    Winsock *element = found->second;
    elements_.erase(found);
    element->disconnect(this);
    element->Close();
    // The element may be raising the event that led here; it goes once that has returned.
    element->deleteLater();
}

bool WinsockArray::isLoaded(int index) const {
    return elements_.count(index) != 0;
}

Winsock &WinsockArray::operator[](int index) {
    const auto found = elements_.find(index);
    if (found == elements_.end()) throw basic::RuntimeError(basic::ErrSubscriptOutOfRange);
    return *found->second;
}

int WinsockArray::UBound() const {
    return elements_.empty() ? -1 : elements_.rbegin()->first;
}

void WinsockArray::forwardEvents(int index, Winsock *element) {
    connect(element, &Winsock::DataArrival, this,
            [this, index](int bytesTotal) { Q_EMIT DataArrival(index, bytesTotal); });
    connect(element, &Winsock::SendComplete, this, [this, index] { Q_EMIT SendComplete(index); });
    connect(element, &Winsock::CloseEvent, this, [this, index] { Q_EMIT CloseEvent(index); });
    connect(element, &Winsock::ConnectEvent, this, [this, index] { Q_EMIT ConnectEvent(index); });
    connect(element, &Winsock::Error, this, [this, index](int number, const QString &description) {
        Q_EMIT Error(index, number, description);
    });
}

} // namespace winsock
