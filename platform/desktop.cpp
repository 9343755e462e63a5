#include "platform.h"

#include <QGuiApplication>
#include <QSettings>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QDir>
#include <QFile>
#include <QFileInfo>
#endif

void setScaleFactorRounding()
{
#if defined(Q_OS_WIN) && QT_VERSION >= QT_VERSION_CHECK(5, 14, 0)
    // Windows offers 125, 150 and 175 %: take them as they are, not rounded
    // to 100 % or 200 %. Elsewhere Qt's rounding stays, so that a screen of
    // 100 dpi does not blur everything by a factor of 1.04.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
#endif
}

QFont programFont()
{
    // Tahoma has no Chinese characters. Name the fonts Windows has for them,
    // rather than leave it to the platform's fallback, which picks Japanese
    // glyph forms on a Windows that is not set to Chinese.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun")});
    return QFont(QStringLiteral("Tahoma"), 14);
}

#ifdef Q_OS_WIN
namespace {

std::wstring folderKey(const QString &organization)
{
    return (QStringLiteral("Software\\") + organization).toStdWString();
}

std::wstring settingsKey(const QString &organization)
{
    return (QStringLiteral("Software\\") + organization + QStringLiteral("\\OrganizationDefaults")).toStdWString();
}

bool keyExists(const std::wstring &path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

} // namespace

bool userSettingsFolderExists(const QString &organization) { return keyExists(folderKey(organization)); }
bool userSettingsExist(const QString &organization) { return keyExists(settingsKey(organization)); }
void removeUserSettings(const QString &organization) { RegDeleteTreeW(HKEY_CURRENT_USER, settingsKey(organization).c_str()); }
void removeUserSettingsFolder(const QString &organization) { RegDeleteKeyW(HKEY_CURRENT_USER, folderKey(organization).c_str()); }
#else
namespace {

QString settingsFile(const QString &organization)
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, organization).fileName();
}

} // namespace

bool userSettingsFolderExists(const QString &organization)
{
    return QFileInfo(settingsFile(organization)).absoluteDir().exists();
}
bool userSettingsExist(const QString &organization) { return QFileInfo::exists(settingsFile(organization)); }
void removeUserSettings(const QString &organization) { QFile::remove(settingsFile(organization)); }
void removeUserSettingsFolder(const QString &organization)
{
    QDir().rmdir(QFileInfo(settingsFile(organization)).absolutePath());
}
#endif
