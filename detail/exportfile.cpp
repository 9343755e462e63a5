#include "exportfile.h"

#include "displaytext.h"
#include "platform.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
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
            name += isRefusedNameChar(c) ? QChar(QLatin1Char('_')) : c;
    }
    // Windows drops trailing dots and blanks, which would make "..." the folder itself.
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    if (isDeviceName(name))
        name.prepend(QLatin1Char('_'));
    return name.isEmpty() ? QStringLiteral("附件") : name;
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
    // A file that may be executed is run, not shown, by some openers.
    return isMarkedExecutable(file);
}

ExportResult exportAttachment(const QString &chosenPath, const QByteArray &bytes, bool damaged)
{
    QString path = chosenPath;
    if (damaged) {
        const QFileInfo chosen(path);
        path = chosen.dir().filePath(damagedFileName(chosen.fileName()));
    }
    // Whatever the file dialog asked, an existing file is never replaced.
    if (QFileInfo(path).isFile())
        return {ExportOutcome::NameTaken, path};
    // Windows would write a device, a stream or another name instead.
    if (!isCreatableFileName(QFileInfo(path).fileName()))
        return {ExportOutcome::NameRefused, path};
    // A file that appeared since the check above is not replaced either, and
    // an export cut short leaves no file under the name.
    if (!writeNewFileWhole(path, bytes))
        return {ExportOutcome::WriteFailed, path};
    if (damaged)
        return {ExportOutcome::WrittenDamaged, path};
    // Opening a program or a script would run it, whatever its name shows.
    if (runsWhenOpened(path, bytes))
        return {ExportOutcome::WrittenRunnable, path};
    return {ExportOutcome::Written, path};
}

bool writeNewFileWhole(const QString &path, const QByteArray &bytes)
{
    const QFileInfo target(path);
    if (target.fileName().isEmpty())
        return false;
    QTemporaryFile file(QDir(target.absolutePath()).filePath(QStringLiteral(".导出中-XXXXXX")));
    if (!file.open() || !giveNewFileMode(file))
        return false;
    // A short write (full disk, size limit) must not pass for a complete file,
    // and the data is on the disk before the name appears (a power loss must
    // not leave the name with a hole behind it).
    if (file.write(bytes) != bytes.size() || !file.flush() || !syncToDisk(file))
        return false;
    // The rename never replaces a file that appeared meanwhile.
    if (!file.rename(target.absoluteFilePath()))
        return false;
    file.setAutoRemove(false);
    return true;
}
