#pragma once

#include <QString>

// Whether the file system creates a file under exactly this name (no folder
// part). Windows refuses some names outright and quietly maps others to a
// device, an alternate data stream or another name; elsewhere every name is
// left to the file system.
bool isCreatableFileName(const QString &fileName);
