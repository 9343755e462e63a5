#include "platform.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QStringList>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <QStorageInfo>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>
#endif

bool isRefusedNameChar(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("<>:\"|?*").contains(c);
}

bool isDeviceName(const QString &name)
{
    static const QStringList devices = {
        QStringLiteral("CON"),  QStringLiteral("PRN"),  QStringLiteral("AUX"),  QStringLiteral("NUL"),
        QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("COM4"),
        QStringLiteral("COM5"), QStringLiteral("COM6"), QStringLiteral("COM7"), QStringLiteral("COM8"),
        QStringLiteral("COM9"), QStringLiteral("LPT1"), QStringLiteral("LPT2"), QStringLiteral("LPT3"),
        QStringLiteral("LPT4"), QStringLiteral("LPT5"), QStringLiteral("LPT6"), QStringLiteral("LPT7"),
        QStringLiteral("LPT8"), QStringLiteral("LPT9")};
    const int dot = name.indexOf(QLatin1Char('.'));
    return devices.contains(dot < 0 ? name.trimmed() : name.left(dot).trimmed(), Qt::CaseInsensitive);
}

bool isCreatableFileName(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
#ifdef Q_OS_WIN
    // Win32 strips a trailing dot or space, so "a.txt." would write "a.txt";
    // ":" names an alternate data stream; a device name opens the device.
    if (fileName.endsWith(QLatin1Char('.')) || fileName.endsWith(QLatin1Char(' ')) || isDeviceName(fileName))
        return false;
    for (const QChar c : fileName) {
        if (isRefusedNameChar(c) || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return false;
    }
#endif
    return true;
}

bool fitsFileNameLimit(const QString &fileName)
{
#ifdef Q_OS_WIN
    // Also the bytes: a Linux file system may lie beneath (Wine, a network share).
    return fileName.size() <= 255 && fileName.toUtf8().size() <= 255;
#else
    return fileName.toUtf8().size() <= 255;
#endif
}

Qt::CaseSensitivity fileNameCase()
{
#ifdef Q_OS_WIN
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

bool syncToDisk(QFileDevice &file)
{
#ifdef Q_OS_WIN
    // Best effort: the descriptor Qt hands out may belong to another C runtime.
    const int fd = file.handle();
    if (fd >= 0)
        _commit(fd);
    return true;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

#ifndef Q_OS_WIN
namespace {
// The process's umask. Linux shows it in /proc; elsewhere it can only be had
// by setting it, for a moment in which another thread's new file would get
// the wrong mode.
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}
} // namespace
#endif

bool giveNewFileMode(QFileDevice &file)
{
#ifdef Q_OS_WIN
    Q_UNUSED(file)
    return true;
#else
    return ::fchmod(file.handle(), 0666 & ~currentUmask()) == 0;
#endif
}

bool isMarkedExecutable(const QFileInfo &file)
{
#ifdef Q_OS_WIN
    Q_UNUSED(file)
    return false;
#else
    return file.permissions() & (QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther);
#endif
}

bool isOnNetworkShare(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
#ifdef Q_OS_WIN
    const QString native = QDir::toNativeSeparators(absolute);
    if (native.startsWith(QLatin1String("\\\\")))
        return true;
    const QString root = native.left(3);   // "C:\"
    return GetDriveTypeW(reinterpret_cast<const wchar_t *>(root.utf16())) == DRIVE_REMOTE;
#else
    static const QStringList remote = {
        QStringLiteral("nfs"),  QStringLiteral("nfs4"), QStringLiteral("cifs"),      QStringLiteral("smb3"),
        QStringLiteral("smbfs"), QStringLiteral("9p"),  QStringLiteral("afs"),       QStringLiteral("ceph"),
        QStringLiteral("glusterfs"), QStringLiteral("fuse.sshfs"), QStringLiteral("davfs")};
    const QStorageInfo storage(QFileInfo(absolute).absolutePath());
    return remote.contains(QString::fromLatin1(storage.fileSystemType()));
#endif
}
