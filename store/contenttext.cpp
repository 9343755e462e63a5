#include "contenttext.h"

#include "rawstatement.h"
#include "statement.h"
#include "storehealth.h"
#include "textindex.h"
#include "tinicfgdatamodule.h"

#include <QSqlDatabase>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>

namespace {

// An attachment without its text row. Row id and key alone, so that SQLite
// answers from T2's index and never reads the attachments' own pages.
const char waitingCondition[] =
    "NOT EXISTS (SELECT 1 FROM ATTACHMENT_TEXT X WHERE X.T2ROWID = T2.rowid AND X.KB02 = T2.KB02)";
const char waitingCountSql[] = "SELECT count(*) FROM T2 WHERE %1";
const char waitingListSql[] = "SELECT T2.rowid FROM T2 WHERE %1";

// A text row whose attachment is gone.
const char staleCondition[] = "NOT EXISTS (SELECT 1 FROM T2 WHERE T2.rowid = X.T2ROWID AND T2.KB02 = X.KB02)";

// The step's failure from the runner's outcome.
bool failed(TextStep &step, const RawOutcome &outcome)
{
    step.damaged = outcome.damaged();
    step.yielded = outcome.code == SQLITE_INTERRUPT || (outcome.code & 0xff) == SQLITE_BUSY;
    step.error = outcome.reason;
    return false;
}

} // namespace

bool storeTakesText()
{
    return !storeHealth()->isDamaged() && storeModule()->isWritable();
}

bool storeHasTexts()
{
    const QStringList tables{QStringLiteral("ATTACHMENT_TEXT"), QStringLiteral("ATTACHMENT_TEXT_PART"),
                             QStringLiteral("ATTACHMENT_TEXT_PARTS"), QStringLiteral("ATTACHMENT_TEXT_INDEX"),
                             QStringLiteral("ATTACHMENT_TEXT_UNINDEXED")};
    QSqlQuery query(storeConnection());
    QStringList present;
    return schemaHolds(query, tables, &present, nullptr) && present.size() == tables.size();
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

WaitingList listWaitingAttachments(sqlite3 *db)
{
    WaitingList list;
    RawOutcome outcome;
    list.ok = runRaw(db, QString::fromLatin1(waitingListSql).arg(QLatin1String(waitingCondition)), {}, &outcome,
                     [&](sqlite3_stmt *s) { list.rowIds << sqlite3_column_int64(s, 0); })
              || failed(list, outcome);
    std::sort(list.rowIds.begin(), list.rowIds.end());
    return list;
}

AttachmentRead readWaitingAttachment(sqlite3 *db, qint64 rowId)
{
    AttachmentRead read;
    RawOutcome outcome;
    bool hasBytes = false;
    read.ok = runRaw(db, QStringLiteral("SELECT KB02, WENJIANMING, SHUJU IS NOT NULL FROM T2 WHERE rowid = ? AND %1")
                             .arg(QLatin1String(waitingCondition)),
                     {rowId}, &outcome,
                     [&](sqlite3_stmt *s) {
                         read.found = true;
                         read.attachment = {rowId, sqlite3_column_int64(s, 0), rawText(s, 1)};
                         hasBytes = sqlite3_column_int(s, 2) != 0;
                     })
              || failed(read, outcome);
    // The bytes straight into their array, a piece at a time: a statement
    // would first gather them in a buffer of SQLite's own.
    if (read.ok && hasBytes) {
        sqlite3_blob *blob = nullptr;
        int rc = sqlite3_blob_open(db, "main", "T2", "SHUJU", rowId, 0, &blob);
        if (rc == SQLITE_OK) {
            read.bytes = QByteArray(sqlite3_blob_bytes(blob), Qt::Uninitialized);
            constexpr int piece = 1 << 20;
            for (int from = 0; rc == SQLITE_OK && from < read.bytes.size(); from += piece)
                rc = sqlite3_blob_read(blob, read.bytes.data() + from, qMin(piece, read.bytes.size() - from), from);
        }
        if (rc != SQLITE_OK) {
            read.ok = false;
            read.damaged = isDamageCode(rc);
            read.error = QString::fromUtf8(sqlite3_errmsg(db));
            read.bytes.clear();
        }
        sqlite3_blob_close(blob);
    }
    return read;
}

TextStep countWaitingTexts(sqlite3 *db, int *count)
{
    TextStep step;
    RawOutcome outcome;
    *count = 0;
    step.ok = runRaw(db, QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT_UNINDEXED"), {}, &outcome,
                     [&](sqlite3_stmt *s) { *count = sqlite3_column_int(s, 0); })
              || failed(step, outcome);
    return step;
}

TextStep indexNextWaitingText(sqlite3 *db, int *left)
{
    TextStep step;
    RawOutcome outcome;
    step.ok = indexNextUnindexedText(db, left, &outcome) || failed(step, outcome);
    return step;
}

TextStep writeAttachmentText(sqlite3 *db, const WaitingAttachment &attachment, bool hasText,
                             const QByteArray &textOrReason)
{
    TextStep step;
    RawOutcome outcome;
    bool there = false;
    // Only while the attachment is there as it was read; the row from bound
    // values alone, so that SQLite copies a long text once, into the row.
    step.ok = (runRaw(db, QStringLiteral("BEGIN IMMEDIATE"), {}, &outcome)
               && dropTexts(db, QStringLiteral("T2ROWID = ?"), {attachment.rowId}, &outcome)
               && runRaw(db, QStringLiteral("SELECT 1 FROM T2 WHERE rowid = ? AND KB02 = ? AND WENJIANMING IS ?"),
                         {attachment.rowId, attachment.key, attachment.fileName}, &outcome,
                         [&](sqlite3_stmt *) { there = true; })
               && (!there
                   || (runRaw(db, QStringLiteral(
                           "INSERT INTO ATTACHMENT_TEXT (T2ROWID, KB02, WENJIANMING, STATUS, REASON, CONTENT)"
                           " VALUES (?, ?, ?, ?, ?, ?)"),
                           {attachment.rowId, attachment.key, attachment.fileName,
                            hasText ? QStringLiteral("text") : QStringLiteral("none"),
                            hasText ? QVariant() : QVariant(textOrReason), hasText ? QVariant(textOrReason) : QVariant()},
                           &outcome)
                       && (!hasText || indexText(db, attachment.rowId, attachment.key, textOrReason, &outcome))))
               && runRaw(db, QStringLiteral("COMMIT"), {}, &outcome))
              || failed(step, outcome);
    if (!step.ok)
        runRaw(db, QStringLiteral("ROLLBACK"));
    return step;
}

bool forgetTexts(qint64 key, QString *error)
{
    RawOutcome outcome;
    if (dropTexts(driverHandle(storeConnection()), QStringLiteral("KB02 = ?"), {key}, &outcome))
        return true;
    noteRawFailure(outcome, error);
    return false;
}

bool hasStaleTexts()
{
    QSqlQuery query(storeConnection());
    bool any = false;
    return readRows(query, QStringLiteral("SELECT 1 FROM ATTACHMENT_TEXT X WHERE %1 LIMIT 1").arg(QLatin1String(staleCondition)),
                    {}, nullptr, [&](QSqlQuery &) { any = true; })
           && any;
}

bool forgetStaleTexts(QString *error, int *removed)
{
    RawOutcome outcome;
    if (dropTexts(driverHandle(storeConnection()), QLatin1String(staleCondition), {}, &outcome, removed))
        return true;
    noteRawFailure(outcome, error);
    return false;
}
