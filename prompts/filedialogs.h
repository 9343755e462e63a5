#pragma once

#include <QString>

class QWidget;

// The system's file dialogs, modal, for the windows to call. Each gives the
// chosen path, or an empty text when the user cancelled.

// One existing file to read, among those nameFilter matches.
QString chooseOpenFile(QWidget *parent, const QString &nameFilter, const QString &caption);

// One existing folder, starting in startFolder.
QString chooseFolder(QWidget *parent, const QString &caption, const QString &startFolder = QString());

// The path of a new file to write, starting in folder with proposedName
// filled in. The dialog may name an existing file without asking whether to
// replace it: the caller decides.
QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &folder,
                       const QString &proposedName);
