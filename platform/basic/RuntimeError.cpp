/*
 * Builds run-time errors and turns a thrown one back into a number. An error made from a number
 * alone takes its text from the standard table; resumeNext goes the other way and reduces an
 * exception from a step to a number its caller can test.
 */
#include "platform/basic/RuntimeError.h"

namespace basic {

QString standardErrorText(int number) {
    switch (number) {
    case ErrInvalidProcedureCall:
        return QStringLiteral("Invalid procedure call or argument");
    case ErrOverflow:
        return QStringLiteral("Overflow");
    case ErrSubscriptOutOfRange:
        return QStringLiteral("Subscript out of range");
    case ErrTypeMismatch:
        return QStringLiteral("Type mismatch");
    case ErrBadFileName:
        return QStringLiteral("Bad file name or number");
    case ErrFileNotFound:
        return QStringLiteral("File not found");
    case ErrFileAlreadyOpen:
        return QStringLiteral("File already open");
    case ErrDiskFull:
        return QStringLiteral("Disk full");
    case ErrPermissionDenied:
        return QStringLiteral("Permission denied");
    case ErrPathNotFound:
        return QStringLiteral("Path not found");
    case ErrPropertyNotAvailable:
        return QStringLiteral("Property not available");
    case ErrDialogCancelled:
        return QStringLiteral("Cancel was selected.");
    default:
        return QStringLiteral("Application-defined or object-defined error");
    }
}

// what_ is built from description_, since the parameter has been moved from by then; this relies
// on the order in which the members are declared. Number 6 alone gives "error 6: Overflow".
RuntimeError::RuntimeError(int number, QString description)
    : number_(number)
    , description_(std::move(description))
    , what_(QStringLiteral("error %1: %2").arg(number).arg(description_).toStdString()) {}

RuntimeError::RuntimeError(int number)
    : RuntimeError(number, standardErrorText(number)) {}

int resumeNext(const std::function<void()> &step) {
    try {
        step();
        return 0;
    } catch (const RuntimeError &error) {
        return error.number();
    } catch (const std::exception &) {
        // An exception without a number of its own counts as 5; something not derived from
        // std::exception still passes through.
        return ErrInvalidProcedureCall;
    }
}

} // namespace basic
