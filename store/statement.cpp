#include "statement.h"

#include "rawstatement.h"
#include "storehealth.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <atomic>

namespace {

// The connection enables SQLite's extended result codes (openDatabase), so
// that the driver's code tells the text index's own faults apart.
int errorCode(const QSqlError &error, bool *known)
{
    return error.nativeErrorCode().toInt(known);
}

} // namespace

bool isDamageError(const QSqlError &error)
{
    bool number = false;
    const int code = errorCode(error, &number);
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
    bool number = false;
    const int code = errorCode(error, &number);
    if (number && isIndexFaultCode(code))
        storeHealth()->noteIndexFault(errorReason(error));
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

namespace {

// The driver gives a failed COMMIT no code: the connection still has it
// (the text index writes what it holds back at the commit, and may meet its
// own fault there).
QSqlError commitError(const QSqlDatabase &db)
{
    const QSqlError error = db.lastError();
    sqlite3 *handle = driverHandle(db);
    if (!handle || !error.nativeErrorCode().isEmpty())
        return error;
    return QSqlError(error.driverText(), error.databaseText(), error.type(),
                     QString::number(sqlite3_extended_errcode(handle)));
}

} // namespace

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
        noteFailure(commitError(db), error);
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
