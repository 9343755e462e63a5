#pragma once

#include <QByteArray>
#include <QString>

// The file name to propose for an exported attachment. A stored name comes
// from whoever made the store: only its last component is taken (so it never
// picks the folder), characters that some file system refuses become "_",
// bidirectional controls are dropped (they make a name show as another),
// and it is never empty, "." or "..".
QString exportFileName(const QString &storedName);

// Whether the file system creates a file under exactly this name (no folder
// part). Windows refuses some names outright and quietly maps others to a
// device, an alternate data stream or another name; elsewhere every name is
// left to the file system.
bool isCreatableFileName(const QString &fileName);

// Writes bytes to a new file at path. The bytes go to a temporary file in the
// same folder first, so that path appears only once it is complete; an
// existing file is never replaced. False, with nothing left behind, on failure.
bool writeNewFileWhole(const QString &path, const QByteArray &bytes);

// The longest file name the file system takes: 255 bytes of UTF-8 on Linux,
// 255 UTF-16 units on Windows (and 255 bytes there too, for a Linux file
// system beneath, as under Wine or on a network share).
bool fitsFileNameLimit(const QString &fileName);

// "名称(已损坏).扩展名" for the name of damaged bytes, with the name cut
// (never the mark or the extension) until it fits the file system's limit.
QString damagedFileName(const QString &fileName);

// Whether the desktop's opener would run the file rather than show it: a
// program, a script or a shortcut by its extension, or bytes that start
// as a program ("MZ", ELF) or a script ("#!") do.
bool runsWhenOpened(const QString &path, const QByteArray &bytes);
