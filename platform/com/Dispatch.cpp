/*
 * Throws the run-time errors that MemberTable::invoke reports to hosts, with the member number in
 * the text.
 */
#include "platform/com/Dispatch.h"

#include "platform/basic/RuntimeError.h"

namespace com {

namespace {

// The unsigned cast shows a negative number as its 32-bit pattern: -1 gives ffffffff, and 5 gives
// 00000005.
QString memberNumber(DispId member) {
    return QStringLiteral("%1").arg(static_cast<std::uint32_t>(member), 8, 16, QLatin1Char('0'));
}

} // namespace

void throwMemberNotFound(DispId member) {
    throw basic::RuntimeError(ErrMemberNotFound,
                              QStringLiteral("Object doesn't support this property or method "
                                             "(member 0x%1)")
                                  .arg(memberNumber(member)));
}

void throwWrongArgumentCount(DispId member) {
    throw basic::RuntimeError(ErrWrongArgumentCount,
                              QStringLiteral("Wrong number of arguments or invalid property "
                                             "assignment (member 0x%1)")
                                  .arg(memberNumber(member)));
}

} // namespace com
