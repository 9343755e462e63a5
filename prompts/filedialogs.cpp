/*
 * Runs Qt's file dialog for three questions: a file to open, a folder, and a file to save. Each
 * chooser creates a FileDialogTraces, then sets up the dialog, and leaves running it and reading
 * the answer to firstSelected(). Locals are destroyed in reverse order, so the dialog stores its
 * settings before the traces object puts the old ones back.
 */
#include "filedialogs.h"

#include "dialogtraces.h"

#include <QDir>
#include <QFileDialog>

namespace {

QString firstSelected(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

} // namespace

QString chooseOpenFile(QWidget *parent, const QString &nameFilter, const QString &caption)
{
    const FileDialogTraces traces;   // outlives the dialog
    QFileDialog dialog(parent, caption);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOptions(QFileDialog::ReadOnly);
    // AllDirs lists folders whatever nameFilter says, so the user can still walk down to files
    // inside them.
    dialog.setFilter(QDir::AllEntries | QDir::AllDirs);
    dialog.setNameFilter(nameFilter);
    return firstSelected(dialog);
}

QString chooseFolder(QWidget *parent, const QString &caption, const QString &startFolder)
{
    const FileDialogTraces traces;   // outlives the dialog
    QFileDialog dialog(parent, caption, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    // Has an effect only in the Directory mode set above.
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    return firstSelected(dialog);
}

QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &folder,
                       const QString &proposedName)
{
    const FileDialogTraces traces;   // outlives the dialog
    QFileDialog dialog(parent, caption, QString(), QString());
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(proposedName);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The program refuses an existing file itself: a dialog that offered to
    // replace it would ask a question whose answer is then ignored.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setFilter(QDir::AllEntries | QDir::AllDirs);
    dialog.setDirectory(folder);
    return firstSelected(dialog);
}
