#pragma once

#include <QVariantMap>

// Qt's file dialog keeps its last folder, history and view in Qt's own user
// settings when it is destroyed: the registry (HKCU\Software\QtProject) on
// Windows, ~/.config/QtProject.conf elsewhere, whatever QSettings' default
// format. The program leaves nothing outside its folder: for the lifetime of
// this object, which encloses the dialog's, what the dialog writes is taken
// away again, and what another Qt program kept there is put back as it was.
class FileDialogTraces
{
public:
    FileDialogTraces();
    ~FileDialogTraces();
    FileDialogTraces(const FileDialogTraces &) = delete;
    FileDialogTraces &operator=(const FileDialogTraces &) = delete;

private:
    bool folderExisted;     // where the settings live: HKCU\Software\QtProject, ~/.config
    bool settingsExisted;   // Qt's own: ...\QtProject\OrganizationDefaults, QtProject.conf
    bool groupExisted = false;
    QVariantMap group;      // the file dialog's values another program left
};
