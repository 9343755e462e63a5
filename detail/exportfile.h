#pragma once

#include <QByteArray>
#include <QString>

// The file name to propose for an exported attachment. A stored name comes
// from whoever made the store: only its last component is taken (so it never
// picks the folder), characters that some file system refuses become "_",
// bidirectional controls are dropped (they make a name show as another),
// and it is never empty, "." or "..".
QString exportFileName(const QString &storedName);

// Writes bytes to a new file at path. The bytes go to a temporary file in the
// same folder first, so that path appears only once it is complete; an
// existing file is never replaced. False, with nothing left behind, on failure.
bool writeNewFileWhole(const QString &path, const QByteArray &bytes);

// "名称(已损坏).扩展名" for the name of damaged bytes, with the name cut
// (never the mark or the extension) until it fits the file system's limit.
QString damagedFileName(const QString &fileName);

// What an export did (exportAttachment).
enum class ExportOutcome {
    Written,          // whole, and to be opened
    WrittenDamaged,   // under the damaged name, not to be opened
    WrittenRunnable,  // a program or script: not to be opened
    NameTaken,        // a file stands under the name: nothing written
    NameRefused,      // the file system would write elsewhere: nothing written
    WriteFailed       // nothing left under the name
};

struct ExportResult
{
    ExportOutcome outcome;
    QString path;   // the chosen path, or its damaged name
};

// The export of an attachment's bytes to the path the user chose. Bytes
// that are not those filed (damaged) are still written, for what can be
// saved of them, but under damagedFileName and never opened; an existing
// file is never replaced; a name the file system would map elsewhere is
// refused; the write is whole or leaves nothing; a program or a script is
// written but not opened.
ExportResult exportAttachment(const QString &chosenPath, const QByteArray &bytes, bool damaged);

// Whether the desktop's opener would run the file rather than show it: a
// program, a script or a shortcut by its extension, or bytes that start
// as a program ("MZ", ELF) or a script ("#!") do.
bool runsWhenOpened(const QString &path, const QByteArray &bytes);
