/*
 * Runs SQL directly on SQLite handles: a statement is prepared, bound, stepped and finalized in
 * one call, and a failure is copied into a RawOutcome. Nothing here touches the store's health
 * record except noteRawFailure, so a caller on another thread can keep the outcome and leave the
 * noting to the window's thread.
 */
#include "rawstatement.h"

#include "storehealth.h"

#include <sqlite3.h>

bool RawOutcome::damaged() const
{
    return isDamageCode(code);
}

bool RawOutcome::indexFault() const
{
    return isIndexFaultCode(code);
}

bool runRaw(sqlite3 *db, const QString &sql, const QVariantList &binds, RawOutcome *outcome,
            const std::function<void(sqlite3_stmt *)> &onRow)
{
    sqlite3_stmt *statement = nullptr;
    // Only the first statement in sql is compiled, as the tail is not asked for. A failed prepare
    // skips both loops and still reaches the finalize, which accepts null.
    int rc = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr);
    for (int i = 0; rc == SQLITE_OK && i < binds.size(); ++i) {
        const QVariant &value = binds.at(i);
        if (value.isNull()) {
            rc = sqlite3_bind_null(statement, i + 1);
        } else if (value.type() == QVariant::ByteArray) {
            // The array lives in binds until the statement is finalized.
            const QByteArray &utf8 = *static_cast<const QByteArray *>(value.constData());
            rc = sqlite3_bind_text64(statement, i + 1, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_STATIC,
                                     SQLITE_UTF8);
        } else if (value.type() == QVariant::String) {
            // The converted bytes die with this line, so SQLite must take its own copy.
            rc = sqlite3_bind_text(statement, i + 1, value.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_int64(statement, i + 1, value.toLongLong());
        }
    }
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(statement);
        // onRow has to read its columns before it returns: the next step invalidates them.
        if (rc == SQLITE_ROW && onRow)
            onRow(statement);
    }
    const bool done = rc == SQLITE_DONE;
    // Read before the finalize and any further call on db, which could replace the connection's
    // last error.
    if (!done && outcome) {
        outcome->code = sqlite3_extended_errcode(db);
        outcome->reason = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(statement);
    return done;
}

void noteRawFailure(const RawOutcome &outcome, QString *error)
{
    if (outcome.damaged())
        storeHealth()->markDamaged(outcome.reason);
    else if (outcome.indexFault())
        storeHealth()->noteIndexFault(outcome.reason);
    if (error)
        *error = outcome.reason;
}

QString schemaNamesSql(int names)
{
    // Two names give "IN (upper(?), upper(?))".
    QStringList placeholders;
    for (int i = 0; i < names; ++i)
        placeholders << QStringLiteral("upper(?)");
    return QStringLiteral("SELECT name FROM sqlite_schema WHERE type IN ('table', 'view') AND upper(name) IN (%1)"
                          " ORDER BY name")
        .arg(placeholders.join(QStringLiteral(", ")));
}

bool schemaHolds(sqlite3 *db, const QStringList &names, QStringList *present, RawOutcome *outcome)
{
    present->clear();
    QVariantList binds;
    for (const QString &name : names)
        binds << name;
    // After a failure present may hold the rows read so far.
    return runRaw(db, schemaNamesSql(names.size()), binds, outcome,
                  [&](sqlite3_stmt *s) { *present << rawText(s, 0); });
}

QString rawText(sqlite3_stmt *statement, int column)
{
    // The text is fetched before its byte count, so that the count is that of the UTF-8 form.
    const char *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return utf8 ? QString::fromUtf8(utf8, sqlite3_column_bytes(statement, column)) : QString();
}

sqlite3 *openRaw(const QString &path, bool readOnly, RawOutcome *outcome)
{
    sqlite3 *db = nullptr;
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        if (outcome) {
            outcome->code = rc;
            outcome->reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        }
        // SQLite usually hands back a handle even when opening fails; it is closed only after its
        // message was read.
        sqlite3_close(db);
        return nullptr;
    }
    // As the program's own connection: another program holding the file gets a short wait.
    sqlite3_busy_timeout(db, 2000);
    return db;
}
