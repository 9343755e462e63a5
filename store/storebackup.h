#pragma once

// A whole copy of the program folder while the program runs: every file as
// it is, and the store through SQLite's online backup on connections of its
// own, holding a read lock for the length of the copy, so that the copy is
// one consistent state of the store however the file changes meanwhile.

#include <QString>
#include <functional>

// Done: the copy was verified whole (SQLite's quick_check on it, and as many
// documents and attachments as the store). Damaged: the store is damaged and
// so is the copy, kept only to rescue what can be read, *error says why.
enum class BackupResult { Done, Damaged, Cancelled, Failed };

// progress(done bytes, all bytes); returning false cancels.
using BackupProgress = std::function<bool(qint64 done, qint64 total)>;

// Copies the store at storePath to target, a new file, and verifies the copy.
// A damaged copy stays at target.
BackupResult backupStoreFile(const QString &storePath, const QString &target, const BackupProgress &progress,
                             QString *error);

// Copies the folder of the store at storePath into the new folder target.
// The copy is built beside target under a name that no one takes for a
// backup, and renamed only when whole; a cancelled or failed backup leaves
// nothing behind, and what an interrupted one left there is removed. A copy
// that holds damage is named damagedBackupPath(target). The background check
// and the text recording wait meanwhile.
BackupResult backupProgramFolder(const QString &storePath, const QString &target, const BackupProgress &progress,
                                 QString *error);

QString damagedBackupPath(const QString &target);

// The file of the open store, empty when none is open.
QString currentStorePath();
