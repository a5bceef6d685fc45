// Run-time errors as the programs know them: a number and a text. A step that "goes on
// after an error" wraps itself in resumeNext; everything else lets the error reach its caller.
#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <string>

namespace basic {

enum ErrorNumber : int {
    ErrInvalidProcedureCall = 5,
    ErrOverflow = 6,
    ErrSubscriptOutOfRange = 9,
    ErrTypeMismatch = 13,
    ErrFileNotFound = 53,
    ErrFileAlreadyOpen = 55,
    ErrDiskFull = 61,
    ErrBadFileName = 52,
    ErrPermissionDenied = 70,
    ErrPathNotFound = 76,
    ErrPropertyNotAvailable = 455,
    ErrDialogCancelled = 32755,
};

class RuntimeError : public std::exception {
public:
    RuntimeError(int number, QString description);
    explicit RuntimeError(int number);

    int number() const { return number_; }
    const QString &description() const { return description_; }
    const char *what() const noexcept override { return what_.c_str(); }

private:
    int number_;
    QString description_;
    std::string what_;
};

// The standard text of a run-time error number ("Overflow" for 6 ...).
QString standardErrorText(int number);

// Runs one step; a RuntimeError (or any std::exception) it throws is swallowed and its
// number returned, 0 when the step succeeded.
int resumeNext(const std::function<void()> &step);

} // namespace basic
