#pragma once

#include <QString>

// Creates a new, empty document store at path from the schema. Returns false
// (and *error) when the file exists already or the schema cannot be applied.
bool createStoreFile(const QString &path, QString *error = nullptr);
