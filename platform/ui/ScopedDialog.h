// A dialog made on the heap for one modal run and deleted when the scope that made it ends.
// A dialog on the stack with a parent is deleted twice should the parent go while the dialog
// runs (the parent takes its children along, then the stack unwinds); here the parent's going
// only empties the pointer, and what the caller reads afterwards says so.
#pragma once

#include <QDialog>
#include <QPointer>
#include <utility>

namespace ui {

template <typename Dialog> class ScopedDialog {
public:
    template <typename... Args>
    explicit ScopedDialog(Args &&...args)
        : dialog_(new Dialog(std::forward<Args>(args)...)) {}
    ~ScopedDialog() { delete dialog_.data(); }
    ScopedDialog(const ScopedDialog &) = delete;
    ScopedDialog &operator=(const ScopedDialog &) = delete;

    // The dialog's result; Rejected when it went while it ran.
    int exec() { return dialog_ ? dialog_->exec() : int(QDialog::Rejected); }
    // Whether the dialog is still there to be read.
    explicit operator bool() const { return !dialog_.isNull(); }
    Dialog *operator->() const { return dialog_.data(); }
    Dialog *get() const { return dialog_.data(); }

private:
    QPointer<Dialog> dialog_;
};

} // namespace ui
