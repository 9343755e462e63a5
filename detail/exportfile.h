#pragma once

#include <QByteArray>
#include <QString>

// The file name to propose for an exported attachment. A stored name comes
// from whoever made the store: only its last component is taken (so it never
// picks the folder), characters that some file system refuses become "_",
// and it is never empty, "." or "..".
QString exportFileName(const QString &storedName);

// Writes bytes to a new file at path. The bytes go to a temporary file in the
// same folder first, so that path appears only once it is complete; an
// existing file is never replaced. False, with nothing left behind, on failure.
bool writeNewFileWhole(const QString &path, const QByteArray &bytes);
