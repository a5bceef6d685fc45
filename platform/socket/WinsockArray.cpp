#include "platform/socket/WinsockArray.h"

#include "platform/basic/RuntimeError.h"

namespace winsock {

WinsockArray::WinsockArray(QObject *parent)
    : QObject(parent) {
    Load(0);
}

WinsockArray::~WinsockArray() {
    for (auto &[index, element] : elements_) {
        element->array_ = nullptr;
        delete element;
    }
}

Winsock &WinsockArray::Load(int index) {
    if (elements_.count(index) != 0)
        throw basic::RuntimeError(360, QStringLiteral("Object already loaded"));
    auto *element = new Winsock;
    elements_.emplace(index, element);
    // The element raises its events here itself: no connections to make for each element.
    element->array_ = this;
    element->index_ = index;
    return *element;
}

void WinsockArray::Unload(int index) {
    const auto found = elements_.find(index);
    if (found == elements_.end()) return;
    Winsock *element = found->second;
    elements_.erase(found);
    element->array_ = nullptr;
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

} // namespace winsock
