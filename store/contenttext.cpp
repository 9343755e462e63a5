#include "contenttext.h"

#include "statement.h"
#include "storehealth.h"
#include "tinicfgdatamodule.h"

#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlDatabase>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <functional>

namespace {

// An attachment without its text row. Row id and key alone, so that SQLite
// answers from T2's index and never reads the attachments' own pages.
const char waitingCondition[] =
    "NOT EXISTS (SELECT 1 FROM ATTACHMENT_TEXT X WHERE X.T2ROWID = T2.rowid AND X.KB02 = T2.KB02)";
const char waitingCountSql[] = "SELECT count(*) FROM T2 WHERE %1";
const char waitingListSql[] = "SELECT T2.rowid FROM T2 WHERE %1";

// A text row whose attachment is gone.
const char staleCondition[] = "NOT EXISTS (SELECT 1 FROM T2 WHERE T2.rowid = X.T2ROWID AND T2.KB02 = X.KB02)";

// Deleting text rows: first their terms from the index, which needs the
// text it indexed to remove it, then the rows.
QString dropIndexedSql(const QString &condition)
{
    return QStringLiteral("INSERT INTO ATTACHMENT_TEXT_FTS (ATTACHMENT_TEXT_FTS, rowid, CONTENT)"
                          " SELECT 'delete', T2ROWID, CONTENT FROM ATTACHMENT_TEXT AS X"
                          " WHERE CONTENT IS NOT NULL AND (%1)").arg(condition);
}

QString dropRowsSql(const QString &condition)
{
    return QStringLiteral("DELETE FROM ATTACHMENT_TEXT AS X WHERE %1").arg(condition);
}

bool dropTexts(QSqlQuery &query, const QString &condition, const QVariantList &values, QString *error)
{
    return runStatement(query, dropIndexedSql(condition), values, error)
           && runStatement(query, dropRowsSql(condition), values, error);
}

// One statement on a bare SQLite connection, for the pool thread's steps;
// each row goes to onRow. Failures land in the step, damage noted there.
bool runRaw(sqlite3 *db, const QString &sql, const QVariantList &binds, TextStep &step,
            const std::function<void(sqlite3_stmt *)> &onRow = {})
{
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr);
    for (int i = 0; rc == SQLITE_OK && i < binds.size(); ++i) {
        const QVariant &value = binds.at(i);
        if (value.isNull())
            rc = sqlite3_bind_null(statement, i + 1);
        else if (value.type() == QVariant::String)
            rc = sqlite3_bind_text(statement, i + 1, value.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
        else
            rc = sqlite3_bind_int64(statement, i + 1, value.toLongLong());
    }
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW && onRow)
            onRow(statement);
    }
    if (rc != SQLITE_DONE) {
        step.damaged = step.damaged || isDamageCode(sqlite3_errcode(db));
        step.error = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE;
}

// A read-only connection of the step's own, or null with the step's error.
sqlite3 *openForReading(const QString &storePath, TextStep &step)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(storePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        step.error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 2000);
    return db;
}

QString text(sqlite3_stmt *s, int column)
{
    const char *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
    return utf8 ? QString::fromUtf8(utf8, sqlite3_column_bytes(s, column)) : QString();
}

} // namespace

bool storeTakesText()
{
    return !storeHealth()->isDamaged() && storeModule()->isWritable();
}

bool storeHasTexts()
{
    QSqlQuery query(storeConnection());
    int found = 0;
    return readRows(query, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE name IN"
                                          " ('ATTACHMENT_TEXT', 'ATTACHMENT_TEXT_FTS', 'ATTACHMENT_TEXT_KEYS')"),
                    {}, nullptr, [&](QSqlQuery &row) { found = row.value(0).toInt(); })
           && found == 3;
}

int waitingAttachmentCount(QString *error)
{
    QSqlQuery query(storeConnection());
    int count = -1;
    const QString sql = QString::fromLatin1(waitingCountSql)
                            .arg(storeHasTexts() ? QLatin1String(waitingCondition) : QLatin1String("1"));
    if (!readRows(query, sql, {}, error, [&](QSqlQuery &row) { count = row.value(0).toInt(); }))
        return -1;
    return count;
}

WaitingList listWaitingAttachments(const QString &storePath)
{
    const QMutexLocker locker(&storeGate());
    WaitingList list;
    sqlite3 *db = openForReading(storePath, list);
    if (!db)
        return list;
    list.ok = runRaw(db, QString::fromLatin1(waitingListSql).arg(QLatin1String(waitingCondition)), {}, list,
                     [&](sqlite3_stmt *s) { list.rowIds << sqlite3_column_int64(s, 0); });
    sqlite3_close(db);
    std::sort(list.rowIds.begin(), list.rowIds.end());
    return list;
}

AttachmentRead readWaitingAttachment(const QString &storePath, qint64 rowId)
{
    const QMutexLocker locker(&storeGate());
    AttachmentRead read;
    sqlite3 *db = openForReading(storePath, read);
    if (!db)
        return read;
    read.ok = runRaw(db, QStringLiteral("SELECT KB02, WENJIANMING, SHUJU FROM T2 WHERE rowid = ? AND %1")
                             .arg(QLatin1String(waitingCondition)),
                     {rowId}, read, [&](sqlite3_stmt *s) {
                         read.found = true;
                         read.attachment = {rowId, sqlite3_column_int64(s, 0), text(s, 1)};
                         const int size = sqlite3_column_bytes(s, 2);
                         const void *bytes = sqlite3_column_blob(s, 2);
                         read.bytes = bytes ? QByteArray(static_cast<const char *>(bytes), size) : QByteArray();
                     });
    sqlite3_close(db);
    return read;
}

TextStep writeAttachmentText(sqlite3 *store, const WaitingAttachment &attachment, bool hasText,
                             const QString &textOrReason)
{
    const QMutexLocker locker(&storeGate());
    TextStep step;
    if (!store) {
        step.error = QStringLiteral("the store is not open");
        return step;
    }
    const QString own = QStringLiteral("T2ROWID = ?");
    const QVariantList row{attachment.rowId};
    // Only while the attachment is there as it was read.
    step.ok = runRaw(store, QStringLiteral("BEGIN IMMEDIATE"), {}, step)
              && runRaw(store, dropIndexedSql(own), row, step)
              && runRaw(store, dropRowsSql(own), row, step)
              && runRaw(store, QStringLiteral(
                     "INSERT INTO ATTACHMENT_TEXT (T2ROWID, KB02, WENJIANMING, STATUS, REASON, CONTENT)"
                     " SELECT ?, ?, ?, ?, ?, ? WHERE EXISTS"
                     " (SELECT 1 FROM T2 WHERE rowid = ? AND KB02 = ? AND WENJIANMING IS ?)"),
                     {attachment.rowId, attachment.key, attachment.fileName,
                      hasText ? QStringLiteral("text") : QStringLiteral("none"),
                      hasText ? QVariant() : QVariant(textOrReason),
                      hasText ? QVariant(textOrReason) : QVariant(),
                      attachment.rowId, attachment.key, attachment.fileName},
                     step)
              && runRaw(store, QStringLiteral("INSERT INTO ATTACHMENT_TEXT_FTS (rowid, CONTENT) SELECT T2ROWID, CONTENT"
                                              " FROM ATTACHMENT_TEXT WHERE T2ROWID = ? AND CONTENT IS NOT NULL"),
                        row, step)
              && runRaw(store, QStringLiteral("COMMIT"), {}, step);
    if (!step.ok)
        sqlite3_exec(store, "ROLLBACK", nullptr, nullptr, nullptr);
    return step;
}

TextStep writeAttachmentUtf8(sqlite3 *store, const WaitingAttachment &attachment, const QByteArray &utf8)
{
    return writeAttachmentText(store, attachment, true, QString::fromUtf8(utf8));
}

sqlite3 *storeHandle()
{
    return driverHandle(storeConnection());
}

bool recordAttachmentText(const WaitingAttachment &attachment, bool hasText, const QString &textOrReason,
                          QString *error)
{
    if (!storeTakesText()) {
        if (error)
            *error = QStringLiteral("the store cannot be written");
        return false;
    }
    const CheckPause pause = storeModule()->pauseCheck();
    storeModule()->upgradeStore();
    const TextStep step = writeAttachmentText(storeHandle(), attachment, hasText, textOrReason);
    if (step.damaged)
        storeHealth()->markDamaged(step.error);
    if (error)
        *error = step.error;
    return step.ok;
}

bool forgetTexts(QSqlQuery &query, qint64 key, QString *error)
{
    return dropTexts(query, QStringLiteral("KB02 = ?"), {key}, error);
}

bool hasStaleTexts()
{
    QSqlQuery query(storeConnection());
    bool any = false;
    return readRows(query, QStringLiteral("SELECT 1 FROM ATTACHMENT_TEXT X WHERE %1 LIMIT 1").arg(QLatin1String(staleCondition)),
                    {}, nullptr, [&](QSqlQuery &) { any = true; })
           && any;
}

bool forgetStaleTexts(QSqlQuery &query, QString *error, int *removed)
{
    const bool ok = dropTexts(query, QLatin1String(staleCondition), {}, error);
    if (ok && removed)
        *removed = query.numRowsAffected();
    return ok;
}
