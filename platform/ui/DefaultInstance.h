// The default instance of a form class: created on first use, alive until it is closed
// (unloaded), then created afresh by the next use. A form class opts in by deriving from
// DefaultInstance<Form>. A public Form_Load() of the form runs once the instance is in place,
// so a load handler that reaches its own form by instance() finds it rather than making a
// second one. Other instances of the same class can still be made with new (their maker
// calls Form_Load).
#pragma once

#include <QPointer>
#include <QWidget>

namespace ui {

template <typename Form> class DefaultInstance {
public:
    static Form &instance() {
        if (!form_ || closing_) {
            closing_ = false;
            form_ = new Form;
            form_->setAttribute(Qt::WA_DeleteOnClose);
            if constexpr (requires(Form & form) { form.Form_Load(); }) form_->Form_Load();
        }
        return *form_;
    }

    static bool loaded() { return form_ && !closing_; }

    // Closes the default instance as the user's close would; returns false when the form's
    // close handler refused. The form is deleted once control returns to the event loop.
    static bool unload() {
        if (!loaded()) return true;
        const bool closed = form_->close();
        closing_ = closed;
        return closed;
    }

protected:
    DefaultInstance() = default;
    // A form closed by the user (its close box) calls this from its close handler once it has
    // agreed to close, so the next use creates a fresh instance.
    void forgetDefaultInstance() {
        if (form_ == static_cast<Form *>(this)) closing_ = true;
    }

private:
    static inline QPointer<Form> form_;
    static inline bool closing_ = false;
};

} // namespace ui
