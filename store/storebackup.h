#pragma once

// A whole copy of the program folder while the program runs: every file as
// it is, and the store through SQLite's online backup on connections of its
// own, holding a read lock for the length of the copy, so that the copy is
// one consistent state of the store however the file changes meanwhile.

#include <QString>
#include <functional>

enum class BackupResult { Done, Cancelled, Failed };

// progress(done bytes, all bytes); returning false cancels.
using BackupProgress = std::function<bool(qint64 done, qint64 total)>;

// Copies the store at storePath to target, a new file.
BackupResult backupStoreFile(const QString &storePath, const QString &target, const BackupProgress &progress,
                             QString *error);

// Copies the folder of the store at storePath into the new folder target.
// The copy is built under a temporary name beside target and renamed only
// when whole; a cancelled or failed backup leaves nothing behind.
BackupResult backupProgramFolder(const QString &storePath, const QString &target, const BackupProgress &progress,
                                 QString *error);

// The file of the open store, empty when none is open.
QString currentStorePath();
