#include "dialogtraces.h"

#include <QSettings>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QDir>
#include <QFileInfo>
#endif

namespace {

const char fileDialogGroup[] = "FileDialog";

QString organization()
{
    return QStringLiteral("QtProject");
}

// Where QSettings keeps the settings of the organization, and the folder
// that holds them: the one place per platform that differs.
#ifdef Q_OS_WIN
const wchar_t folderKey[] = L"Software\\QtProject";
const wchar_t settingsKey[] = L"Software\\QtProject\\OrganizationDefaults";

bool keyExists(const wchar_t *path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool folderExists() { return keyExists(folderKey); }
bool settingsExist() { return keyExists(settingsKey); }
void removeSettings() { RegDeleteTreeW(HKEY_CURRENT_USER, settingsKey); }
void removeFolder() { RegDeleteKeyW(HKEY_CURRENT_USER, folderKey); }   // only when empty
#else
QString settingsFile()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, organization()).fileName();
}

bool folderExists() { return QFileInfo(settingsFile()).absoluteDir().exists(); }
bool settingsExist() { return QFileInfo::exists(settingsFile()); }
void removeSettings() { QFile::remove(settingsFile()); }
void removeFolder() { QDir().rmdir(QFileInfo(settingsFile()).absolutePath()); }   // only when empty
#endif

} // namespace

FileDialogTraces::FileDialogTraces()
    : folderExisted(folderExists())
    , settingsExisted(settingsExist())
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
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organization());
        if (settingsExisted) {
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
    removeSettings();
    if (!folderExisted)
        removeFolder();
}
