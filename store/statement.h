#pragma once

// How the files of store/ run statements on a Qt connection: one runner, one
// transaction, one wording of the database's reason. Every failure goes
// through noteFailure, so that one that shows damage marks the store damaged
// wherever it happens. For store/ only; other folders call the store's own
// functions.

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <functional>

class QSqlDatabase;
struct sqlite3;

// True when the error is SQLite's "malformed" or "not a database".
bool isDamageError(const QSqlError &error);
// The database's own words for the failure, else Qt's.
QString errorReason(const QSqlError &error);
// Marks the store damaged when the error says so; returns whether it did.
bool noteStoreError(const QSqlError &error);
// Notes the failure and gives *error, when given, its reason.
void noteFailure(const QSqlError &sqlError, QString *error);

// Prepares are checked too: a missing table would otherwise show only as a
// parameter count mismatch at exec.
bool prepareStatement(QSqlQuery &query, const QString &sql, QString *error);
// Runs the prepared statement with the values bound to it.
bool runPrepared(QSqlQuery &query, QString *error);
// Prepares sql, binds binds to its placeholders in order, and runs it.
bool runStatement(QSqlQuery &query, const QString &sql, const QVariantList &binds, QString *error);

// Runs a statement and hands each row to take. A step that fails part way is
// a failed read, never the end of the rows.
template<typename Take>
bool readRows(QSqlQuery &query, const QString &sql, const QVariantList &binds, QString *error, Take take)
{
    if (!runStatement(query, sql, binds, error))
        return false;
    while (query.next())
        take(query);
    if (query.lastError().isValid()) {
        noteFailure(query.lastError(), error);
        return false;
    }
    return true;
}

// Which of names the store's schema holds (schemaNamesSql); false when
// that cannot be read, with the reason in *error.
bool schemaHolds(QSqlQuery &query, const QStringList &names, QStringList *present, QString *error);
// Whether the store has the table name (one that an older copy never made,
// say); false when that cannot be read, with the reason in *error.
bool tableExists(QSqlQuery &query, const QString &name, bool *exists, QString *error);

// The SQLite connection under a Qt connection, or null; for the thread
// that owns that connection only.
sqlite3 *driverHandle(const QSqlDatabase &db);

// Held by every transaction on the program's connection and by the actions
// that read the store whole (CheckPause): the text recorder's work in its
// thread yields to them at once and waits until none is held, so the window
// never waits for it.
class BackgroundHold
{
public:
    BackgroundHold();
    ~BackgroundHold();
    BackgroundHold(const BackgroundHold &) = delete;
    BackgroundHold &operator=(const BackgroundHold &) = delete;
    // From any thread.
    static bool isHeld();
};

// Runs work in one transaction on db, which takes the write lock at once
// (so that it never has to give up part way for another writer): committed
// when work returns true, rolled back when it returns false or the commit
// fails.
bool inTransaction(QSqlDatabase db, QString *error, const std::function<bool()> &work);

// Runs the reads of work in one read transaction on db, so that they agree
// with each other; true when work does. What the reads meet, they note
// themselves: the end of the transaction is no read of its own.
bool inReadTransaction(QSqlDatabase db, QString *error, const std::function<bool()> &work);
