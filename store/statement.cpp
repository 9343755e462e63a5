#include "statement.h"

#include "rawstatement.h"
#include "storehealth.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <atomic>

bool isDamageError(const QSqlError &error)
{
    bool number = false;
    const int code = error.nativeErrorCode().toInt(&number);
    if (number)
        return isDamageCode(code);
    // The driver gives a failed BEGIN or COMMIT no code, only SQLite's words.
    const QString text = error.databaseText();
    return !text.isEmpty()
           && (text == QLatin1String(sqlite3_errstr(SQLITE_CORRUPT)) || text == QLatin1String(sqlite3_errstr(SQLITE_NOTADB)));
}

QString errorReason(const QSqlError &error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("unknown error") : text;
}

bool noteStoreError(const QSqlError &error)
{
    if (!isDamageError(error))
        return false;
    storeHealth()->markDamaged(errorReason(error));
    return true;
}

void noteFailure(const QSqlError &sqlError, QString *error)
{
    noteStoreError(sqlError);
    if (error)
        *error = errorReason(sqlError);
}

bool prepareStatement(QSqlQuery &query, const QString &sql, QString *error)
{
    if (query.prepare(sql))
        return true;
    noteFailure(query.lastError(), error);
    return false;
}

bool runPrepared(QSqlQuery &query, QString *error)
{
    if (query.exec())
        return true;
    noteFailure(query.lastError(), error);
    return false;
}

bool runStatement(QSqlQuery &query, const QString &sql, const QVariantList &binds, QString *error)
{
    if (!prepareStatement(query, sql, error))
        return false;
    for (const QVariant &value : binds)
        query.addBindValue(value);
    return runPrepared(query, error);
}

bool schemaHolds(QSqlQuery &query, const QStringList &names, QStringList *present, QString *error)
{
    present->clear();
    QVariantList binds;
    for (const QString &name : names)
        binds << name;
    return readRows(query, schemaNamesSql(names.size()), binds, error,
                    [&](QSqlQuery &row) { *present << row.value(0).toString(); });
}

bool tableExists(QSqlQuery &query, const QString &name, bool *exists, QString *error)
{
    QStringList present;
    const bool read = schemaHolds(query, {name}, &present, error);
    *exists = !present.isEmpty();
    return read;
}

sqlite3 *driverHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

namespace {
std::atomic<int> holds{0};
}

BackgroundHold::BackgroundHold()
{
    ++holds;
}

BackgroundHold::~BackgroundHold()
{
    --holds;
}

bool BackgroundHold::isHeld()
{
    return holds.load() > 0;
}

bool inTransaction(QSqlDatabase db, QString *error, const std::function<bool()> &work)
{
    const BackgroundHold hold;
    // A deferred transaction that read first could not write after another
    // connection's commit (SQLite's snapshot rule in WAL mode).
    QSqlQuery begin(db);
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        noteFailure(begin.lastError(), error);
        return false;
    }
    begin.finish();
    if (!work()) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        noteFailure(db.lastError(), error);
        db.rollback();
        return false;
    }
    return true;
}

bool inReadTransaction(QSqlDatabase db, QString *error, const std::function<bool()> &work)
{
    if (!db.transaction()) {
        noteFailure(db.lastError(), error);
        return false;
    }
    const bool read = work();
    // Ending a read changes nothing in the file. A COMMIT after a read that
    // met damage fails with the damage again, which the read has noted.
    if (!read || !db.commit())
        db.rollback();
    return read;
}
