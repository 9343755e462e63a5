#pragma once

// Statements on a bare SQLite connection that store/ opens itself (the text
// recorder's, the checks', the backup's, a new store's), beside statement.h's
// runner for the program's Qt connection: one runner, one wording of the
// reason. Such a connection belongs to the thread that opened it.

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

struct RawOutcome
{
    int code = 0;            // SQLite's result code of the failure, else SQLITE_OK
    QString reason;          // SQLite's words for it
    bool damaged() const;    // "malformed" or "not a database"
    bool indexFault() const; // the text index's own "corrupt" (storehealth.h)
};

// Prepares sql, binds binds in order (a QByteArray as UTF-8 text of its own
// length, a string as text, a null as NULL, anything else as an integer),
// and steps it to its end, handing each row to onRow. True when it ran to
// the end; else *outcome, when given, says why.
bool runRaw(sqlite3 *db, const QString &sql, const QVariantList &binds = {}, RawOutcome *outcome = nullptr,
            const std::function<void(sqlite3_stmt *)> &onRow = {});

// For the program's own connection, in the window's thread: marks the store
// damaged, or notes the text index's fault, when the outcome says so, and
// gives *error, when given, its reason.
void noteRawFailure(const RawOutcome &outcome, QString *error);

// The one question whether the store's schema holds tables (virtual ones
// and views too) of these names, compared as SQLite compares names (without
// case): the statement, with one placeholder per name.
QString schemaNamesSql(int names);
// Which of names the schema holds, as the schema spells them, in name order.
// Notes nothing; statement.h has the same for the program's connection.
bool schemaHolds(sqlite3 *db, const QStringList &names, QStringList *present, RawOutcome *outcome = nullptr);

// The text of a result column (empty for NULL).
QString rawText(sqlite3_stmt *statement, int column);

// Opens the store file at path on a connection of the caller's thread, with
// the program's busy timeout; null with *outcome's reason when it cannot.
sqlite3 *openRaw(const QString &path, bool readOnly, RawOutcome *outcome = nullptr);
