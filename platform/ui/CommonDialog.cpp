/*
 * Runs the file and colour dialogs and writes the user's choice back into the control's fields.
 * Each request goes to the dialog seam first; a Qt dialog is built from those fields only when no
 * scripted answer waits. Both file routes end in takeChosen, which sets FileName and the title. A
 * cancel goes through cancelled before any field has been changed.
 */
#include "platform/ui/CommonDialog.h"

#include "platform/basic/RuntimeError.h"
#include "platform/ui/Colors.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/ScopedDialog.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>

namespace ui {
namespace {

QString qtNameFilter(const DialogFilter &filter) {
    QString patterns = filter.pattern;
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // Texts usually show their pattern already ("Movie File (*.avi)"); Qt reads the last
    // parenthesised part as the patterns, so only add one when the text has none.
    if (filter.text.trimmed().endsWith(QLatin1Char(')'))) return filter.text.trimmed();
    // "Bitmaps" with "*.bmp;*.dib" becomes "Bitmaps (*.bmp *.dib)", since Qt separates patterns by
    // spaces.
    return filter.text + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

} // namespace

std::vector<DialogFilter> parseDialogFilter(const QString &filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    std::vector<DialogFilter> filters;
    // Steps by pairs: "A|*.a|B" splits into three parts, so only i = 0 passes and B is left out.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].isEmpty() || !parts[i + 1].isEmpty())
            filters.push_back({parts[i], parts[i + 1]});
    return filters;
}

QString CommonDialog::FileTitle() const {
    return fileTitle_;
}

void CommonDialog::ShowOpen() {
    showFileDialog(Mode::Open);
}
void CommonDialog::ShowSave() {
    showFileDialog(Mode::Save);
}

void CommonDialog::cancelled() {
    // With CancelError off this returns normally, so callers must leave at once after calling it.
    if (CancelError) throw basic::RuntimeError(basic::ErrDialogCancelled);
}

void CommonDialog::takeChosen(const QStringList &paths) {
    // The list must not be empty, as front() is read on either branch; callers check that first.
    // Without the multiselect flag only the first path counts.
    if (paths.size() == 1 || !(Flags & cdlOFNAllowMultiselect)) {
        FileName = paths.front();
        // The file dialog adds it itself; an answer given in its place gets it the same way.
        if (!DefaultExt.isEmpty() && QFileInfo(FileName).suffix().isEmpty())
            FileName += QLatin1Char('.') + DefaultExt;
        fileTitle_ = QFileInfo(FileName).fileName();
        return;
    }
    // Several files: the folder first, then each name, NUL between them.
    QStringList parts{QFileInfo(paths.front()).absolutePath()};
    for (const QString &path : paths)
        parts << QFileInfo(path).fileName();
    // Choosing /v/a.avi and /v/b.avi gives "/v", NUL, "a.avi", NUL, "b.avi". The folder comes from
    // the first path alone.
    FileName = parts.join(QChar(0));
    fileTitle_ = parts.at(1);
}

void CommonDialog::showFileDialog(Mode mode) {
    const DialogKind kind = mode == Mode::Open ? DialogKind::OpenFile : DialogKind::SaveFile;
    if (auto answer = DialogSeam::ask(kind, DialogTitle, FileName)) {
        if (answer->cancelled || answer->value.toString().isEmpty()) return cancelled();
        // A scripted answer names several files by putting one path on each line.
        takeChosen(answer->value.toString().split(QLatin1Char('\n')));
        return;
    }

    ScopedDialog<QFileDialog> dialog(owner_, DialogTitle);
    dialog->setAcceptMode(mode == Mode::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (mode == Mode::Open)
        dialog->setFileMode((Flags & cdlOFNAllowMultiselect) ? QFileDialog::ExistingFiles
                                                             : QFileDialog::ExistingFile);
    else if (!(Flags & cdlOFNOverwritePrompt))
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    QStringList nameFilters;
    for (const DialogFilter &filter : parseDialogFilter(Filter))
        nameFilters << qtNameFilter(filter);
    if (!nameFilters.isEmpty()) {
        dialog->setNameFilters(nameFilters);
        // FilterIndex counts from 1, so 2 selects nameFilters[1]; a value outside the list, such
        // as 0, falls back to the first filter.
        dialog->selectNameFilter(nameFilters.value(FilterIndex - 1, nameFilters.front()));
    }
    if (!InitDir.isEmpty()) dialog->setDirectory(InitDir);
    dialog->setDefaultSuffix(DefaultExt);
    // A FileName containing NUL is the folder and names of an earlier multiple selection, not a
    // path that could be preselected.
    if (!FileName.isEmpty() && !FileName.contains(QChar(0))) dialog->selectFile(FileName);
    if (dialog.exec() != QDialog::Accepted || !dialog || dialog->selectedFiles().isEmpty())
        return cancelled();
    // The first filter gives 0 + 1 = 1; one not found in the list gives -1 + 1 = 0.
    FilterIndex = static_cast<int>(nameFilters.indexOf(dialog->selectedNameFilter())) + 1;
    takeChosen(dialog->selectedFiles());
}

void CommonDialog::ShowColor() {
    // The file dialogs' title is not the colour picker's: the platform's own title shows.
    if (auto answer = DialogSeam::ask(DialogKind::Color, QString(), QString())) {
        if (answer->cancelled) return cancelled();
        Color = answer->value.toUInt();
        return;
    }
    ScopedDialog<QColorDialog> dialog(toQColor(Color), owner_);
    if (dialog.exec() != QDialog::Accepted || !dialog) return cancelled();
    const QColor chosen = dialog->selectedColor();
    if (!chosen.isValid()) return cancelled();
    Color = fromQColor(chosen);
}

} // namespace ui
