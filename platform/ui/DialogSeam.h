// Where modal boxes meet their answers. Every message box, input box, file, folder and colour
// dialog of the programs asks here first: a scripted answer waiting in the queue is taken in
// place of showing the box, so tests answer dialogs without a real modal loop. Every box is
// also noted (kind, title, text; the latest hundred) so what the user was told can be read
// back.
#pragma once

#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace ui {

enum class DialogKind { MessageBox, InputBox, OpenFile, SaveFile, Folder, Color, Compressor };

struct ShownDialog {
    DialogKind kind;
    QString title;
    QString text;
};

// A scripted answer: a message-box result (int), a path, an input text or a compressor code
// (QString), a colour
// (uint), or a cancel.
struct DialogAnswer {
    static DialogAnswer cancel() { return DialogAnswer{QVariant(), true}; }
    QVariant value;
    bool cancelled = false;
};

class DialogSeam {
public:
    static void push(const QVariant &value) { queue().push_back({value, false}); }
    static void pushCancel() { queue().push_back(DialogAnswer::cancel()); }
    static void clear();
    static bool pending() { return !queue().empty(); }

    // Notes the box and takes the next scripted answer, if any.
    static std::optional<DialogAnswer> ask(DialogKind kind, const QString &title,
                                           const QString &text);

    static const std::vector<ShownDialog> &shown() { return shownList(); }
    static std::optional<ShownDialog> lastShown();

private:
    static std::vector<DialogAnswer> &queue();
    static std::vector<ShownDialog> &shownList();
};

} // namespace ui
