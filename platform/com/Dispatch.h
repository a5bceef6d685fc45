// Calling a control by member number, the way hosts reach a control library's members: a
// control answers invoke() for its member numbers (DISPIDs) from a table of its properties
// and methods. Values travel as QVariants; arguments passed by reference come back changed
// in the same list. A method may take optional trailing arguments (absent ones are simply
// not in the list), and a property write may hand the value it actually stored back to the
// caller's variable, as a by-reference setter argument does.
#pragma once

#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <cstdint>
#include <functional>
#include <map>

namespace com {

using DispId = std::int32_t;

enum class InvokeKind { Method, PropertyGet, PropertyPut };

// The run-time error a host sees for a member number the control does not have.
constexpr int ErrMemberNotFound = 438;
// ... and for a call with the wrong number of arguments.
constexpr int ErrWrongArgumentCount = 450;

class Dispatch {
public:
    virtual ~Dispatch() = default;
    // Throws basic::RuntimeError(ErrMemberNotFound) for an unknown member or kind, and
    // ErrWrongArgumentCount when arguments do not fit.
    virtual QVariant invoke(DispId member, InvokeKind kind, QVariantList &arguments) = 0;
    // The control object itself (a widget for controls that sit on a form).
    virtual QObject *object() = 0;
};

// The member table of one control class: each member number with its getter and setter or
// its method body.
template <class Control> class MemberTable {
public:
    using Getter = std::function<QVariant(Control &)>;
    using Setter = std::function<void(Control &, const QVariant &)>;
    using ByReferenceSetter = std::function<void(Control &, QVariant &)>;
    using Method = std::function<QVariant(Control &, QVariantList &)>;

    MemberTable &property(DispId member, Getter get, Setter put) {
        ByReferenceSetter byReference;
        if (put) byReference = [put](Control &c, QVariant &value) { put(c, value); };
        return propertyByReference(member, std::move(get), std::move(byReference));
    }
    // The setter may change the value; the caller's argument comes back changed.
    MemberTable &propertyByReference(DispId member, Getter get, ByReferenceSetter put) {
        members_[member] = Entry{std::move(get), std::move(put), {}, 0, 0};
        return *this;
    }
    MemberTable &method(DispId member, int argumentCount, Method body) {
        return method(member, argumentCount, argumentCount, std::move(body));
    }
    // A method without arguments or result: the control's member function itself.
    MemberTable &method(DispId member, void (Control::*action)()) {
        return method(member, 0, [action](Control &control, QVariantList &) {
            (control.*action)();
            return QVariant();
        });
    }
    // Arguments past requiredCount are optional: the body sees only those the caller gave.
    MemberTable &method(DispId member, int requiredCount, int maximumCount, Method body) {
        members_[member] = Entry{{}, {}, std::move(body), requiredCount, maximumCount};
        return *this;
    }

    QVariant invoke(Control &control, DispId member, InvokeKind kind,
                    QVariantList &arguments) const;

private:
    struct Entry {
        Getter get;
        ByReferenceSetter put;
        Method call;
        int requiredCount;
        int maximumCount;
    };
    std::map<DispId, Entry> members_;
};

[[noreturn]] void throwMemberNotFound(DispId member);
[[noreturn]] void throwWrongArgumentCount(DispId member);

template <class Control>
QVariant MemberTable<Control>::invoke(Control &control, DispId member, InvokeKind kind,
                                      QVariantList &arguments) const {
    const auto found = members_.find(member);
    if (found == members_.end()) throwMemberNotFound(member);
    const Entry &entry = found->second;
    switch (kind) {
    case InvokeKind::PropertyGet:
        if (!entry.get) throwMemberNotFound(member);
        if (!arguments.isEmpty()) throwWrongArgumentCount(member);
        return entry.get(control);
    case InvokeKind::PropertyPut:
        if (!entry.put) throwMemberNotFound(member);
        if (arguments.size() != 1) throwWrongArgumentCount(member);
        entry.put(control, arguments.front());
        return {};
    case InvokeKind::Method:
        if (!entry.call) throwMemberNotFound(member);
        if (arguments.size() < entry.requiredCount || arguments.size() > entry.maximumCount)
            throwWrongArgumentCount(member);
        return entry.call(control, arguments);
    }
    throwMemberNotFound(member);
}

} // namespace com
