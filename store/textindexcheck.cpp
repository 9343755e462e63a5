#include "textindexcheck.h"

#include "textindex.h"

#include <sqlite3.h>

namespace {

// The parts that textindex.cpp cuts from a text of N characters: their
// number, and for each its first character and length.
QString expectedParts(const QString &n)
{
    return QStringLiteral("(CASE WHEN %1 = 0 THEN 0 WHEN %1 <= %2 THEN 1 ELSE (%1 - %2 + %3) / %4 + 1 END)")
        .arg(n)
        .arg(partChars + partOverlap)
        .arg(partChars - 1)
        .arg(partChars);
}

QString uncutTextsSql()
{
    // Every text that does not wait for its parts, with its length read once.
    return QStringLiteral(
               "WITH L (T2ROWID, N) AS MATERIALIZED (SELECT T2ROWID, length(CONTENT) FROM ATTACHMENT_TEXT X"
               " WHERE STATUS = 'text' AND NOT EXISTS (SELECT 1 FROM ATTACHMENT_TEXT_UNINDEXED U WHERE U.T2ROWID = X.T2ROWID))"
               " SELECT count(*) FROM L WHERE"
               " (SELECT count(*) FROM ATTACHMENT_TEXT_PART P WHERE P.T2ROWID = L.T2ROWID) <> %1"
               " OR (SELECT count(DISTINCT FIRSTCHAR) FROM ATTACHMENT_TEXT_PART P WHERE P.T2ROWID = L.T2ROWID"
               " AND (P.FIRSTCHAR - 1) % %2 = 0 AND P.FIRSTCHAR <= L.N AND P.CHARS = min(%3, L.N - P.FIRSTCHAR + 1)) <> %1")
        .arg(expectedParts(QStringLiteral("L.N")))
        .arg(partChars)
        .arg(partChars + partOverlap);
}

// Stopped, busy or damage: the check has no findings.
bool stopsTheCheck(const RawOutcome &outcome)
{
    const int primary = outcome.code & 0xff;
    return outcome.damaged() || primary == SQLITE_INTERRUPT || primary == SQLITE_BUSY || primary == SQLITE_LOCKED
           || primary == SQLITE_READONLY || primary == SQLITE_NOMEM || primary == SQLITE_IOERR;
}

bool count(sqlite3 *db, const QString &sql, int *n, RawOutcome *outcome)
{
    return runRaw(db, sql, {}, outcome, [&](sqlite3_stmt *s) { *n = sqlite3_column_int(s, 0); });
}

bool checkInTransaction(sqlite3 *db, TextIndexFindings *found)
{
    RawOutcome &outcome = found->failure;
    QStringList present;
    const QStringList textTables = QStringList{QStringLiteral("ATTACHMENT_TEXT")} + textIndexTables();
    if (!schemaHolds(db, textTables, &present, &outcome))
        return false;
    if (!present.contains(QStringLiteral("ATTACHMENT_TEXT"), Qt::CaseInsensitive)) {
        found->noTexts = true;
        return true;
    }
    for (const QString &table : textTables)
        if (!present.contains(table, Qt::CaseInsensitive))
            found->missingTables << table;
    if (!count(db, QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT X WHERE STATUS = 'text' AND NOT %1")
                       .arg(QLatin1String(staleTextCondition)),
               &found->texts, &outcome)
        || !count(db, QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT X WHERE %1").arg(QLatin1String(staleTextCondition)),
                  &found->staleTexts, &outcome))
        return false;
    if (!found->missingTables.isEmpty())
        return true;   // the rest needs the tables
    // The index against its content: a fault of its own, or of its shadow
    // tables (another program took one away), is the index's; damage,
    // busy or a stop ends the check.
    RawOutcome integrity;
    if (!runRaw(db, QStringLiteral("INSERT INTO ATTACHMENT_TEXT_INDEX (ATTACHMENT_TEXT_INDEX, rank) VALUES ('integrity-check', 1)"),
                {}, &integrity)) {
        if (stopsTheCheck(integrity)) {
            outcome = integrity;
            return false;
        }
        found->indexFault = integrity.reason;
    }
    return count(db, QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT_PART P WHERE NOT EXISTS (SELECT 1 FROM"
                                    " ATTACHMENT_TEXT X WHERE X.T2ROWID = P.T2ROWID AND X.KB02 = P.KB02 AND X.STATUS = 'text')"),
                 &found->strayParts, &outcome)
           && count(db, uncutTextsSql(), &found->uncutTexts, &outcome);
}

} // namespace

TextIndexFindings checkTextIndex(sqlite3 *db)
{
    TextIndexFindings found;
    // One state of the store throughout; FTS5's command needs the write lock.
    if (!runRaw(db, QStringLiteral("BEGIN IMMEDIATE"), {}, &found.failure))
        return found;
    found.checked = checkInTransaction(db, &found);
    runRaw(db, QStringLiteral("ROLLBACK"));
    return found;
}
