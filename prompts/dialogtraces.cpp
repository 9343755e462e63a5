/*
 * Snapshots the file dialog's group in Qt's user settings on construction and brings it back on
 * destruction. The constructor notes what existed beforehand and copies the group's values into
 * memory. The destructor goes by those notes: it either rewrites that one group or clears the
 * settings and, if the folder was new, removes that too.
 */
#include "dialogtraces.h"

#include "platform.h"

#include <QSettings>

namespace {

const char fileDialogGroup[] = "FileDialog";

QString organization()
{
    return QStringLiteral("QtProject");
}

} // namespace

FileDialogTraces::FileDialogTraces()
    : folderExisted(userSettingsFolderExists(organization()))
    , settingsExisted(userSettingsExist(organization()))
{
    if (!settingsExisted)
        return;
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organization());
    groupExisted = settings.childGroups().contains(QLatin1String(fileDialogGroup));
    settings.beginGroup(QLatin1String(fileDialogGroup));
    for (const QString &key : settings.allKeys())
        group.insert(key, settings.value(key));
}

FileDialogTraces::~FileDialogTraces()
{
    {
        // The inner block destroys this object before removeUserSettings() runs: a QSettings
        // writes pending changes when destroyed, which could bring the file back.
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organization());
        if (settingsExisted) {
            // Removed whole first, or keys the dialog added would stay beside the restored ones.
            settings.remove(QLatin1String(fileDialogGroup));
            if (groupExisted) {
                settings.beginGroup(QLatin1String(fileDialogGroup));
                for (auto it = group.cbegin(); it != group.cend(); ++it)
                    settings.setValue(it.key(), it.value());
                settings.endGroup();
            }
            return;
        }
        // Empties Qt's view of the file too, which it keeps for the process.
        settings.clear();
        settings.sync();
    }
    removeUserSettings(organization());
    if (!folderExisted)
        removeUserSettingsFolder(organization());
}
