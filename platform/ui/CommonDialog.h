// The common dialog control of a form: open and save file dialogs and the colour dialog.
// Its title, file name, filter and flags keep their values between uses. With CancelError
// set, a cancelled dialog raises run-time error 32755. Filters are "text|pattern|..." pairs;
// with multiple selection the chosen names come back as folder, NUL, name, NUL, name.
// Answers come from the dialog seam when one is scripted.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class QWidget;

namespace ui {

enum CommonDialogFlags : std::uint32_t {
    cdlOFNReadOnly = 0x1,
    cdlOFNOverwritePrompt = 0x2,
    cdlOFNHideReadOnly = 0x4,
    cdlOFNAllowMultiselect = 0x200,
    cdlOFNPathMustExist = 0x800,
    cdlOFNFileMustExist = 0x1000,
    cdlOFNExplorer = 0x80000,
};

struct DialogFilter {
    QString text;
    QString pattern; // "*.bmp" or "*.bmp;*.dib"
};

// "Movie File (*.avi)|*.avi|" gives one filter; a trailing text without a pattern is dropped.
std::vector<DialogFilter> parseDialogFilter(const QString &filter);

class CommonDialog {
public:
    explicit CommonDialog(QWidget *owner = nullptr)
        : owner_(owner) {}

    QString DialogTitle;
    QString FileName;
    QString Filter;
    int FilterIndex = 1;
    std::uint32_t Flags = 0;
    QString InitDir;
    // Added, after a dot, to a chosen name that has no extension of its own ("avi").
    QString DefaultExt;
    bool CancelError = false;
    std::uint32_t Color = 0; // red in the low byte

    // The chosen file's name without its folder.
    QString FileTitle() const;

    void ShowOpen();
    void ShowSave();
    void ShowColor();

private:
    enum class Mode { Open, Save };
    void showFileDialog(Mode mode);
    void cancelled();
    void takeChosen(const QStringList &paths);

    QWidget *owner_;
    QString fileTitle_;
};

} // namespace ui
