#include "exportfile.h"

#include "displaytext.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// Refused by Windows (or a device name there) and by no means a name elsewhere.
bool isUnsafeChar(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("<>:\"|?*").contains(c);
}

// Windows opens these device names whatever the extension.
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

// Data on the disk before the name appears: a power loss must not leave the
// name with a hole behind it.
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
#endif

// A temporary file is its owner's alone (0600); the export is to get the
// mode of any new file the user makes.
bool giveNewFileMode(QFileDevice &file)
{
#ifdef Q_OS_WIN
    Q_UNUSED(file)
    return true;
#else
    return ::fchmod(file.handle(), 0666 & ~currentUmask()) == 0;
#endif
}

} // namespace

QString exportFileName(const QString &storedName)
{
    int end = storedName.size();
    while (end > 0 && isSeparator(storedName.at(end - 1)))
        --end;
    int start = end;
    while (start > 0 && !isSeparator(storedName.at(start - 1)))
        --start;
    QString name;
    for (const QChar c : storedName.mid(start, end - start)) {
        if (!isBidiControl(c))
            name += isUnsafeChar(c) ? QChar(QLatin1Char('_')) : c;
    }
    // Windows drops trailing dots and blanks, which would make "..." the folder itself.
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    if (isDeviceName(name))
        name.prepend(QLatin1Char('_'));
    return name.isEmpty() ? QStringLiteral("附件") : name;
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
        if (isUnsafeChar(c) || isSeparator(c))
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

QString damagedFileName(const QString &fileName)
{
    const QString mark = QStringLiteral("(已损坏)");
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    QString base = dot > 0 ? fileName.left(dot) : fileName;
    QString extension = dot > 0 ? fileName.mid(dot) : QString();
    // An extension too long to keep whole is no real one.
    if (!fitsFileNameLimit(mark + extension)) {
        base = fileName;
        extension.clear();
    }
    // Whole characters only: a surrogate pair is never split.
    while (!base.isEmpty() && !fitsFileNameLimit(base + mark + extension))
        base.chop(base.size() > 1 && base.at(base.size() - 1).isLowSurrogate() ? 2 : 1);
    return base + mark + extension;
}

bool runsWhenOpened(const QString &path, const QByteArray &bytes)
{
    // Windows runs these by their extension; on Linux an opener may run a
    // launcher, a script or a Windows program (through Wine) likewise.
    static const QStringList running = {
        QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("scr"), QStringLiteral("pif"), QStringLiteral("msi"), QStringLiteral("msp"),
        QStringLiteral("ps1"), QStringLiteral("psm1"), QStringLiteral("vbs"), QStringLiteral("vbe"),
        QStringLiteral("js"), QStringLiteral("jse"), QStringLiteral("wsf"), QStringLiteral("wsh"),
        QStringLiteral("hta"), QStringLiteral("lnk"), QStringLiteral("reg"), QStringLiteral("cpl"),
        QStringLiteral("url"), QStringLiteral("scf"), QStringLiteral("inf"), QStringLiteral("msc"),
        QStringLiteral("jar"), QStringLiteral("application"), QStringLiteral("appref-ms"), QStringLiteral("gadget"),
        QStringLiteral("desktop"), QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("csh"),
        QStringLiteral("ksh"), QStringLiteral("zsh"), QStringLiteral("run"), QStringLiteral("bin"),
        QStringLiteral("appimage"), QStringLiteral("py"), QStringLiteral("pl"), QStringLiteral("rb"),
        QStringLiteral("elf"), QStringLiteral("out")};
    const QFileInfo file(path);
    if (running.contains(file.suffix(), Qt::CaseInsensitive))
        return true;
    if (bytes.startsWith("MZ") || bytes.startsWith("#!") || bytes.startsWith("\x7f" "ELF"))
        return true;
#ifndef Q_OS_WIN
    // A file that may be executed is run, not shown, by some openers.
    if (file.permissions() & (QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther))
        return true;
#endif
    return false;
}

bool writeNewFileWhole(const QString &path, const QByteArray &bytes)
{
    const QFileInfo target(path);
    if (target.fileName().isEmpty())
        return false;
    QTemporaryFile file(QDir(target.absolutePath()).filePath(QStringLiteral(".导出中-XXXXXX")));
    if (!file.open() || !giveNewFileMode(file))
        return false;
    // A short write (full disk, size limit) must not pass for a complete file.
    if (file.write(bytes) != bytes.size() || !file.flush() || !syncToDisk(file))
        return false;
    // The rename never replaces a file that appeared meanwhile.
    if (!file.rename(target.absoluteFilePath()))
        return false;
    file.setAutoRemove(false);
    return true;
}
