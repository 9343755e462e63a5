/*
 * Finds the attachments in T2 that still need a text, reads their bytes, and writes the text, or
 * the reason there is none, together with its index entries. What a new attachment waits for is
 * not stored anywhere: a missing ATTACHMENT_TEXT row, an older EXTRACTOR or a row in
 * ATTACHMENT_TEXT_OCR puts it on the list, so writing its record is what takes it off. Functions
 * given a sqlite3 handle work on the caller's connection and report through TextStep; the others
 * use storeConnection(). Old texts go out through dropTexts, and where a faulty index stops that,
 * repairTextIndex and forgetTexts roll back to a savepoint, reset the index and go on.
 */
#include "contenttext.h"

#include "rawstatement.h"
#include "statement.h"
#include "storefile.h"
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
// %1 takes one of the conditions here as text. They refer to T2 by its own name, so the table must
// not get an alias in these statements.
const char waitingCountSql[] = "SELECT count(*) FROM T2 WHERE %1";
const char waitingListSql[] = "SELECT T2.rowid FROM T2 WHERE %1";

// An attachment whose pictures or pages without text wait for OCR.
const char ocrCondition[] =
    "EXISTS (SELECT 1 FROM ATTACHMENT_TEXT_OCR O WHERE O.T2ROWID = T2.rowid AND O.KB02 = T2.KB02)";

// An attachment whose text row an older extraction made (and that does not
// wait for OCR, which makes it again anyway).
QString outdatedCondition()
{
    // NULL needs its own test: NULL < 3 is not true in SQL, so a row without a version would
    // otherwise be passed over. With textExtractorVersion at 3, a row of version 2 is listed and
    // one of version 3 is not. The NOT at the end keeps an attachment from being listed both here
    // and for OCR.
    return QStringLiteral("EXISTS (SELECT 1 FROM ATTACHMENT_TEXT X WHERE X.T2ROWID = T2.rowid AND X.KB02 = T2.KB02"
                          " AND (X.EXTRACTOR IS NULL OR X.EXTRACTOR < %1)) AND NOT %2")
        .arg(textExtractorVersion).arg(QLatin1String(ocrCondition));
}

// Another connection's lock, or a stop: the step runs again later.
bool failedToYield(const RawOutcome &outcome)
{
    // SQLite's extended codes keep the primary code in their low byte, so the mask catches the
    // variants of a lock too: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
    return outcome.code == SQLITE_INTERRUPT || (outcome.code & 0xff) == SQLITE_BUSY;
}

// The step's failure from the runner's outcome.
bool failed(TextStep &step, const RawOutcome &outcome)
{
    // The constant false lets callers write "ok = run(...) || failed(step, outcome)": the right
    // side runs only after a failure, so a successful step keeps its default flags and an empty
    // error.
    step.damaged = outcome.damaged();
    step.indexFault = outcome.indexFault();
    step.yielded = failedToYield(outcome);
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
    // A single missing table makes the answer false, and so does a schema that cannot be read; the
    // caller is not told which it was.
    const QStringList tables =
        QStringList{QStringLiteral("ATTACHMENT_TEXT"), QStringLiteral("ATTACHMENT_TEXT_OCR")} + textIndexTables();
    QSqlQuery query(storeConnection());
    QStringList present;
    return schemaHolds(query, tables, &present, nullptr) && present.size() == tables.size();
}

int waitingAttachmentCount(QString *error)
{
    QSqlQuery query(storeConnection());
    // Without the text tables the conditions would name tables that do not exist and the statement
    // would fail, so the condition becomes 1 and every T2 row counts. The OR counts an attachment
    // once even if both conditions hold. Texts of an older extraction are not in this number,
    // though listWaitingAttachments does list them.
    int count = -1;
    // OCR is an extraction like any other for the count.
    const QString sql = QString::fromLatin1(waitingCountSql)
                            .arg(storeHasTexts() ? QStringLiteral("(%1 OR %2)").arg(QLatin1String(waitingCondition),
                                                                                   QLatin1String(ocrCondition))
                                                 : QStringLiteral("1"));
    if (!readRows(query, sql, {}, error, [&](QSqlQuery &row) { count = row.value(0).toInt(); }))
        return -1;
    return count;
}

WaitingList listWaitingAttachments(sqlite3 *db)
{
    WaitingList list;
    RawOutcome outcome;
    QVector<qint64> outdated;
    QVector<qint64> forOcr;
    // The first read to fail stops the others, so outcome still holds its reason when failed()
    // copies it. The lists may then be partly filled: rowIds means something only when ok is true.
    list.ok = (runRaw(db, QString::fromLatin1(waitingListSql).arg(QLatin1String(waitingCondition)), {}, &outcome,
                      [&](sqlite3_stmt *s) { list.rowIds << sqlite3_column_int64(s, 0); })
               && runRaw(db, QString::fromLatin1(waitingListSql).arg(outdatedCondition()), {}, &outcome,
                         [&](sqlite3_stmt *s) { outdated << sqlite3_column_int64(s, 0); })
               && runRaw(db, QString::fromLatin1(waitingListSql).arg(QLatin1String(ocrCondition)), {}, &outcome,
                         [&](sqlite3_stmt *s) { forOcr << sqlite3_column_int64(s, 0); }))
              || failed(list, outcome);
    // The new first, then the old again, then OCR, seconds a page; each in
    // the order of T2.
    std::sort(list.rowIds.begin(), list.rowIds.end());
    std::sort(outdated.begin(), outdated.end());
    std::sort(forOcr.begin(), forOcr.end());
    // Taken before the other two lists are appended, while rowIds still holds the new attachments
    // alone. With 4 new, 2 outdated and 1 for OCR, rowIds ends with 7 entries: 0 to 3 are new, 4
    // and 5 outdated, 6 for OCR.
    list.waiting = list.rowIds.size();
    list.rowIds += outdated;
    list.rowIds += forOcr;
    list.outdated = outdated.size();
    list.forOcr = forOcr.size();
    return list;
}

// The waiting conditions are tested again, since the list may be old by the time this attachment's
// turn comes. If none holds any longer, ok is true and found is false, which is no failure.
AttachmentRead readWaitingAttachment(sqlite3 *db, qint64 rowId)
{
    AttachmentRead read;
    read.attachment.rowId = rowId;
    RawOutcome outcome;
    bool hasBytes = false;
    // SHUJU is only tested for NULL, so this statement does not return the bytes. %3 stands in
    // twice: in the filter, and as a column that tells whether the row was listed for OCR.
    read.ok = runRaw(db, QStringLiteral("SELECT KB02, WENJIANMING, SHUJU IS NOT NULL, %3 FROM T2 WHERE rowid = ? AND (%1 OR %2 OR %3)")
                             .arg(QLatin1String(waitingCondition), outdatedCondition(), QLatin1String(ocrCondition)),
                     {rowId}, &outcome,
                     [&](sqlite3_stmt *s) {
                         read.found = true;
                         read.attachment = {rowId, sqlite3_column_int64(s, 0), rawText(s, 1)};
                         hasBytes = sqlite3_column_int(s, 2) != 0;
                         read.forOcr = sqlite3_column_int(s, 3) != 0;
                     })
              || failed(read, outcome);
    // The bytes straight into their array, a piece at a time: a statement
    // would first gather them in a buffer of SQLite's own.
    if (read.ok && hasBytes) {
        sqlite3_blob *blob = nullptr;
        // SQLite cannot open a NULL value as a blob, which is why hasBytes is asked first; an
        // attachment without bytes comes back with ok true and an empty array.
        int rc = sqlite3_blob_open(db, "main", "T2", "SHUJU", rowId, 0, &blob);
        if (rc == SQLITE_OK) {
            read.bytes = QByteArray(sqlite3_blob_bytes(blob), Qt::Uninitialized);
            // A piece is 1048576 bytes. An attachment of 2500000 bytes is read in three: two full
            // pieces, then qMin cuts the last to 402848, as a read past the blob's end would fail.
            // The first error ends the loop.
            constexpr int piece = 1 << 20;
            for (int from = 0; rc == SQLITE_OK && from < read.bytes.size(); from += piece)
                rc = sqlite3_blob_read(blob, read.bytes.data() + from, qMin(piece, read.bytes.size() - from), from);
        }
        if (rc != SQLITE_OK) {
            // ok was true from the statement above and has to be taken back. The message is
            // fetched before the blob is closed, since a later call on the connection may replace
            // it, and the half-filled array is emptied so that its uninitialized rest is never
            // used.
            read.ok = false;
            read.damaged = isDamageCode(rc);
            read.error = QString::fromUtf8(sqlite3_errmsg(db));
            read.bytes.clear();
        }
        // Also reached when the open failed; closing a null handle does nothing.
        sqlite3_blob_close(blob);
    }
    return read;
}

TextStep countWaitingTexts(sqlite3 *db, int *count)
{
    TextStep step;
    RawOutcome outcome;
    *count = 0;
    // *count is 0 after a failure as well, so the caller has to look at ok before it trusts the
    // number.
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

namespace {

// When the attachment has gone or changed, this returns true with nothing inserted, so that one
// such record does not undo the whole batch; its old text has been dropped by then. IS, unlike =,
// also matches a NULL file name with NULL. A whole text gets STATUS text and a NULL REASON, a
// partial one has partial as its REASON, and an attachment without text gets STATUS none, its
// reason in REASON and a NULL CONTENT.
bool putText(sqlite3 *db, const TextRecord &r, RawOutcome *outcome)
{
    bool there = false;
    // Only while the attachment is there as it was read; the row from bound
    // values alone, so that SQLite copies a long text once, into the row.
    return dropTexts(db, QStringLiteral("T2ROWID = ?"), {r.attachment.rowId}, outcome)
           && runRaw(db, QStringLiteral("SELECT 1 FROM T2 WHERE rowid = ? AND KB02 = ? AND WENJIANMING IS ?"),
                     {r.attachment.rowId, r.attachment.key, r.attachment.fileName}, outcome,
                     [&](sqlite3_stmt *) { there = true; })
           && (!there
               || (runRaw(db, QStringLiteral(
                       "INSERT INTO ATTACHMENT_TEXT (T2ROWID, KB02, WENJIANMING, STATUS, REASON, CONTENT, EXTRACTOR)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       {r.attachment.rowId, r.attachment.key, r.attachment.fileName,
                        r.hasText ? QStringLiteral("text") : QStringLiteral("none"),
                        r.hasText ? (r.partial.isEmpty() ? QVariant() : QVariant(r.partial)) : QVariant(r.textOrReason),
                        r.hasText ? QVariant(r.textOrReason) : QVariant(), textExtractorVersion},
                       outcome)
                   && (!r.hasText || indexText(db, r.attachment.rowId, r.attachment.key, r.textOrReason, outcome))
                   && (!r.ocrLater
                       || runRaw(db, QStringLiteral("INSERT INTO ATTACHMENT_TEXT_OCR (T2ROWID, KB02) VALUES (?, ?)"),
                                 {r.attachment.rowId, r.attachment.key}, outcome))));
}

// What was read without OCR stays; the reason says why OCR added nothing.
bool putOcrFailure(sqlite3 *db, const TextRecord &r, RawOutcome *outcome)
{
    // The UPDATE has to come before the DELETE, because its EXISTS looks for the very row that the
    // DELETE removes. If the attachment no longer waits for OCR, both statements change nothing
    // and still succeed, so a late failure does not overwrite the reason of a newer text.
    const qint64 rowId = r.attachment.rowId;
    return runRaw(db, QStringLiteral("UPDATE ATTACHMENT_TEXT SET REASON = ? WHERE T2ROWID = ? AND KB02 = ?"
                                     " AND EXISTS (SELECT 1 FROM ATTACHMENT_TEXT_OCR O WHERE O.T2ROWID = ?)"),
                  {QString::fromUtf8(r.textOrReason), rowId, r.attachment.key, rowId}, outcome)
           && runRaw(db, QStringLiteral("DELETE FROM ATTACHMENT_TEXT_OCR WHERE T2ROWID = ?"), {rowId}, outcome);
}

} // namespace

TextStep writeAttachmentTexts(sqlite3 *db, const QVector<TextRecord> &records)
{
    TextStep step;
    RawOutcome outcome;
    // IMMEDIATE takes the write lock at once, so another writer's lock shows here, before any text
    // is written. After the first failure "ok &&" skips the remaining records, and outcome keeps
    // the reason of the one that failed.
    bool ok = runRaw(db, QStringLiteral("BEGIN IMMEDIATE"), {}, &outcome);
    for (const TextRecord &r : records)
        ok = ok && (r.ocrFailed ? putOcrFailure(db, r, &outcome) : putText(db, r, &outcome));
    step.ok = (ok && runRaw(db, QStringLiteral("COMMIT"), {}, &outcome)) || failed(step, outcome);
    // Run without an outcome, after failed() has copied the reason, so that the rollback's own
    // result cannot replace it.
    if (!step.ok)
        runRaw(db, QStringLiteral("ROLLBACK"));
    return step;
}

TextStep writeAttachmentText(sqlite3 *db, const WaitingAttachment &attachment, bool hasText,
                             const QByteArray &textOrReason)
{
    return writeAttachmentTexts(db, {TextRecord{attachment, hasText, textOrReason, QString(), false, false}});
}

namespace {

bool runAll(sqlite3 *db, const QStringList &statements, RawOutcome *outcome)
{
    for (const QString &sql : statements)
        if (!runRaw(db, sql, {}, outcome))
            return false;
    return true;
}

// The index emptied, its missing tables made first; where the index
// itself cannot be emptied (a table of its own gone), made anew.
bool rebuildIndex(sqlite3 *db, IndexRepair *repair, RawOutcome *outcome)
{
    // Needs the caller's open savepoint named repair. The flag is set before the work is done;
    // repairTextIndex clears it again if the transaction fails.
    repair->rebuilt = true;
    if (runAll(db, schemaUpgradeStatements(), outcome) && resetTextIndex(db, outcome, &repair->staleRemoved))
        return true;
    // Damage or a lock is not cured by making the index anew, so only other failures go on to drop
    // it. ROLLBACK TO first undoes the half-done attempt but leaves the savepoint open.
    if (outcome->damaged() || failedToYield(*outcome))
        return false;
    *outcome = RawOutcome();
    return runRaw(db, QStringLiteral("ROLLBACK TO repair"), {}, outcome)
           && runRaw(db, QStringLiteral("DROP TABLE IF EXISTS ATTACHMENT_TEXT_INDEX"), {}, outcome)
           && runAll(db, schemaUpgradeStatements(), outcome) && resetTextIndex(db, outcome, &repair->staleRemoved);
}

} // namespace

TextStep checkTextTables(sqlite3 *db, bool *indexLost)
{
    TextStep step;
    RawOutcome outcome;
    QStringList present;
    *indexLost = false;
    // *indexLost is decided only from a schema that was read, so a lock or a failed read is not
    // taken for a missing index.
    step.ok = schemaHolds(db,
                          QStringList{QStringLiteral("ATTACHMENT_TEXT"), QStringLiteral("ATTACHMENT_TEXT_FTS")}
                              + textIndexTables(),
                          &present, &outcome)
              || failed(step, outcome);
    *indexLost = step.ok && textIndexLost(present);
    return step;
}

IndexRepair repairTextIndex(sqlite3 *db, bool rebuild)
{
    IndexRepair repair;
    RawOutcome outcome;
    bool hasTexts = false;
    // The savepoint inside the transaction lets a failed attempt be undone without giving up the
    // write lock. A store without ATTACHMENT_TEXT has nothing to repair: hasTexts stays false, and
    // the empty transaction is committed with ok true.
    bool ok = runRaw(db, QStringLiteral("BEGIN IMMEDIATE"), {}, &outcome)
              && runRaw(db, QStringLiteral("SAVEPOINT repair"), {}, &outcome)
              && runRaw(db, schemaNamesSql(1), {QStringLiteral("ATTACHMENT_TEXT")}, &outcome,
                        [&](sqlite3_stmt *) { hasTexts = true; });
    if (ok && hasTexts) {
        if (!rebuild) {
            // Taking the texts out needs a sound index; a faulty one is made again.
            ok = dropTexts(db, QLatin1String(staleTextCondition), {}, &outcome, &repair.staleRemoved);
            // Only a fault of the index itself turns the removal into a rebuild; a lock or damage
            // ends the repair. The outcome is cleared, so that the fault now being mended is not
            // reported as this step's result.
            if (!ok && outcome.indexFault()) {
                outcome = RawOutcome();
                ok = runRaw(db, QStringLiteral("ROLLBACK TO repair"), {}, &outcome);
                rebuild = true;
            }
        }
        if (ok && rebuild)
            ok = rebuildIndex(db, &repair, &outcome);
    }
    repair.ok = (ok && runRaw(db, QStringLiteral("RELEASE repair"), {}, &outcome)
                 && runRaw(db, QStringLiteral("COMMIT"), {}, &outcome))
                || failed(repair, outcome);
    if (!repair.ok) {
        runRaw(db, QStringLiteral("ROLLBACK"));
        // The rollback undid the work, so the results must not tell the caller of a rebuild or of
        // removed texts.
        repair.rebuilt = false;
        repair.staleRemoved = 0;
    }
    return repair;
}

bool forgetTexts(qint64 key, QString *error, bool *indexReset)
{
    sqlite3 *db = driverHandle(storeConnection());
    const QString condition = QStringLiteral("KB02 = ?");
    RawOutcome outcome;
    *indexReset = false;
    // A savepoint, since this runs within the deletion's transaction and SQLite does not nest
    // BEGIN. After a failure the savepoint may be left open, so the caller has to roll back its
    // whole transaction, as deleteDocument does by returning false to writeToStore.
    if (!runRaw(db, QStringLiteral("SAVEPOINT forget_texts"), {}, &outcome)) {
        noteRawFailure(outcome, error);
        return false;
    }
    bool ok = dropTexts(db, condition, {key}, &outcome);
    // A faulty index cannot give up the terms of these texts: it is emptied
    // instead, with every other text queued for it again, and the deletion
    // goes ahead.
    if (!ok && outcome.indexFault()) {
        outcome = RawOutcome();
        // The rollback clears away the half-done removal before the index is reset; only then can
        // the same texts be dropped again. *indexReset says that this worked within the
        // transaction, not that it was committed: the caller has to wait for the commit.
        ok = runRaw(db, QStringLiteral("ROLLBACK TO forget_texts"), {}, &outcome) && resetTextIndex(db, &outcome)
             && dropTexts(db, condition, {key}, &outcome);
        *indexReset = ok;
    }
    if (ok && runRaw(db, QStringLiteral("RELEASE forget_texts"), {}, &outcome))
        return true;
    noteRawFailure(outcome, error);
    return false;
}

bool forgetStaleTexts(QString *error, int *removed)
{
    RawOutcome outcome;
    // An index fault is not worked around here as in forgetTexts; it comes back as the error, and
    // the texts stay.
    if (dropTexts(driverHandle(storeConnection()), QLatin1String(staleTextCondition), {}, &outcome, removed))
        return true;
    noteRawFailure(outcome, error);
    return false;
}
