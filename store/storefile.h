#pragma once

#include <QString>
#include <QStringList>

// Creates a new, empty document store at path: the whole of schema.sql, run
// by SQLite in one transaction. Returns false (and *error) when the file
// exists already or the schema cannot be applied; a failed file is removed.
bool createStoreFile(const QString &path, QString *error = nullptr);

// The statements of schema.sql's last part: the tables and indexes added
// since the first stores, each created only where it is missing.
QStringList schemaUpgradeStatements();
