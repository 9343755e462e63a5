/*
 * Keeps the full-text index of the attachments' texts in step with the text rows, cutting each
 * text into overlapping parts that are indexed one by one. A part's row id is also its rowid in
 * the index, and its stored start and length let the same bytes be cut again when its terms must
 * come out. A reset empties the index and fills a queue; indexNextUnindexedText then works that
 * queue off, one text per transaction. The other writing functions rely on the caller's
 * transaction, so a failure halfway is the caller's to roll back.
 */
#include "textindex.h"

#include "rawstatement.h"
#include "utf8.h"

#include <QVector>

#include <sqlite3.h>

namespace {

struct Part
{
    qint64 firstChar = 1;   // as substr() counts, from 1
    qint64 chars = 0;
};

// The parts of a text of that many characters.
QVector<Part> partsOf(qint64 characters)
{
    // With parts of 65536 characters and an overlap of 1024, a text of 66560 characters gives one
    // part. One of 66561 gives two: from 1 with 66560 characters, and from 65537 with the
    // remaining 1025. A length of 0 would still give one empty part, which indexText avoids by
    // returning early.
    QVector<Part> parts;
    for (qint64 start = 0;; start += partChars) {
        const qint64 chars = qMin<qint64>(partChars + partOverlap, characters - start);
        parts.append({start + 1, chars});
        if (start + chars >= characters)
            return parts;
    }
}

// Walks a UTF-8 text forward from character to byte positions, as substr()
// counts them.
class CharCursor
{
public:
    explicit CharCursor(const QByteArray &utf8) : text(utf8) {}

    // The byte offset where the character (from 1) starts, or the end.
    int offsetOf(qint64 character)
    {
        // The cursor only moves forward, so an earlier character means counting again from the
        // start. That happens at each following part, because it begins inside the overlap, before
        // the end of the previous one.
        if (character < current) {
            current = 1;
            offset = 0;
        }
        // Each round steps over one lead byte and its continuation bytes, so offset rests on the
        // start of a character or on the end of the text.
        while (current < character && offset < text.size()) {
            ++offset;
            while (offset < text.size() && isUtf8Continuation(text[offset]))
                ++offset;
            ++current;
        }
        return offset;
    }

    QByteArray slice(const Part &part)
    {
        const int from = offsetOf(part.firstChar);
        const int to = offsetOf(part.firstChar + part.chars);
        // Shares the text's bytes: the statement binds them where they are.
        return QByteArray::fromRawData(text.constData() + from, to - from);
    }

private:
    // Held by reference: the byte array must outlive the cursor and stay unchanged while a slice
    // of it is in use.
    const QByteArray &text;
    qint64 current = 1;
    int offset = 0;
};

// Counts the bytes that begin a character: "aé" has three bytes and gives 2.
qint64 characterCount(const QByteArray &utf8)
{
    qint64 count = 0;
    for (const char c : utf8)
        count += isUtf8Continuation(c) ? 0 : 1;
    return count;
}

QByteArray columnBytes(sqlite3_stmt *s, int column)
{
    // The text is asked for before its byte count, so that the count is that of the UTF-8 form.
    // The bytes are copied, as SQLite's pointer does not outlast the row; NULL gives an empty
    // array.
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
    return text ? QByteArray(text, sqlite3_column_bytes(s, column)) : QByteArray();
}

} // namespace

const QStringList &textIndexTables()
{
    static const QStringList tables{QStringLiteral("ATTACHMENT_TEXT_PART"), QStringLiteral("ATTACHMENT_TEXT_PARTS"),
                                    QStringLiteral("ATTACHMENT_TEXT_INDEX"), QStringLiteral("ATTACHMENT_TEXT_UNINDEXED")};
    return tables;
}

bool textIndexLost(const QStringList &present)
{
    const auto holds = [&](const QString &name) { return present.contains(name, Qt::CaseInsensitive); };
    if (!holds(QStringLiteral("ATTACHMENT_TEXT")) || holds(QStringLiteral("ATTACHMENT_TEXT_FTS")))
        return false;
    for (const QString &table : textIndexTables())
        if (table != QLatin1String("ATTACHMENT_TEXT_PARTS") && !holds(table))
            return true;
    return false;
}

// Both row id and key must match, so a T2 row that has come to use the same row id under another
// key does not keep the old text alive.
const char staleTextCondition[] = "NOT EXISTS (SELECT 1 FROM T2 WHERE T2.rowid = X.T2ROWID AND T2.KB02 = X.KB02)";

bool indexText(sqlite3 *db, qint64 t2RowId, qint64 key, const QByteArray &utf8, RawOutcome *outcome)
{
    if (utf8.isEmpty())
        return true;
    CharCursor cursor(utf8);
    for (const Part &part : partsOf(characterCount(utf8))) {
        // The part's row goes in first, because the id that RETURNING gives back becomes the rowid
        // of its terms in the index.
        qint64 partId = -1;
        if (!runRaw(db, QStringLiteral("INSERT INTO ATTACHMENT_TEXT_PART (T2ROWID, KB02, FIRSTCHAR, CHARS)"
                                       " VALUES (?, ?, ?, ?) RETURNING PART"),
                    {t2RowId, key, part.firstChar, part.chars}, outcome,
                    [&](sqlite3_stmt *s) { partId = sqlite3_column_int64(s, 0); })
            || !runRaw(db, QStringLiteral("INSERT INTO ATTACHMENT_TEXT_INDEX (rowid, CONTENT) VALUES (?, ?)"),
                       {partId, cursor.slice(part)}, outcome))
            return false;
    }
    return true;
}

bool dropTexts(sqlite3 *db, const QString &condition, const QVariantList &binds, RawOutcome *outcome, int *removed)
{
    // The ids are gathered before anything is deleted, so the selection does not run over a table
    // that is changing under it.
    QVector<qint64> rowIds;
    if (!runRaw(db, QStringLiteral("SELECT T2ROWID FROM ATTACHMENT_TEXT AS X WHERE %1").arg(condition), binds, outcome,
                [&](sqlite3_stmt *s) { rowIds << sqlite3_column_int64(s, 0); }))
        return false;
    for (const qint64 rowId : rowIds) {
        // The index needs the very text of each part to take its terms out.
        QByteArray text;
        QVector<QPair<qint64, Part>> parts;
        if (!runRaw(db, QStringLiteral("SELECT CONTENT FROM ATTACHMENT_TEXT WHERE T2ROWID = ?"), {rowId}, outcome,
                    [&](sqlite3_stmt *s) { text = columnBytes(s, 0); })
            || !runRaw(db, QStringLiteral("SELECT PART, FIRSTCHAR, CHARS FROM ATTACHMENT_TEXT_PART"
                                          " WHERE T2ROWID = ? ORDER BY FIRSTCHAR"),
                       {rowId}, outcome, [&](sqlite3_stmt *s) {
                           parts.append({sqlite3_column_int64(s, 0),
                                         Part{sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2)}});
                       }))
            return false;
        CharCursor cursor(text);
        // The slices follow the stored positions, not partsOf(), so they repeat what was indexed.
        // FTS5 does not look up the old content for 'delete': other text here would leave wrong
        // terms behind. A text still waiting in the queue has no parts, and the loop does nothing.
        for (const auto &[partId, part] : parts)
            if (!runRaw(db, QStringLiteral("INSERT INTO ATTACHMENT_TEXT_INDEX (ATTACHMENT_TEXT_INDEX, rowid, CONTENT)"
                                           " VALUES ('delete', ?, ?)"),
                        {partId, cursor.slice(part)}, outcome))
                return false;
        for (const char *table : {"ATTACHMENT_TEXT_PART", "ATTACHMENT_TEXT_UNINDEXED", "ATTACHMENT_TEXT_OCR", "ATTACHMENT_TEXT"})
            if (!runRaw(db, QStringLiteral("DELETE FROM %1 WHERE T2ROWID = ?").arg(QLatin1String(table)), {rowId},
                        outcome))
                return false;
    }
    // Set only on full success; on failure the caller's variable keeps its value.
    if (removed)
        *removed = rowIds.size();
    return true;
}

namespace {

bool deleteAll(sqlite3 *db, RawOutcome *outcome)
{
    return runRaw(db, QStringLiteral("INSERT INTO ATTACHMENT_TEXT_INDEX (ATTACHMENT_TEXT_INDEX) VALUES ('delete-all')"), {},
                  outcome);
}

// 'delete-all' reads nothing of what the index holds, but FTS5 opens no
// index whose own records (its structure, its settings) are faulty: those
// are replaced by the records of a new, empty index, as FTS5 makes them in
// a table of the connection's own, which stays with it.
bool emptyIndex(sqlite3 *db, RawOutcome *outcome)
{
    if (deleteAll(db, outcome))
        return true;
    // Only a fault of the index itself leads on to replacing its records; another error, such as a
    // busy store, goes back to the caller with its reason.
    if (!outcome->indexFault())
        return false;
    *outcome = RawOutcome();
    // The old rows go before the new ones come in, as their ids would collide. The _idx table is
    // only emptied, since an index without terms has no rows there.
    for (const char *sql : {"CREATE VIRTUAL TABLE IF NOT EXISTS temp.EMPTY_TEXT_INDEX USING fts5(CONTENT, detail='none', columnsize=0)",
                            "DELETE FROM main.ATTACHMENT_TEXT_INDEX_data", "DELETE FROM main.ATTACHMENT_TEXT_INDEX_idx",
                            "DELETE FROM main.ATTACHMENT_TEXT_INDEX_config",
                            "INSERT INTO main.ATTACHMENT_TEXT_INDEX_data SELECT * FROM temp.EMPTY_TEXT_INDEX_data",
                            "INSERT INTO main.ATTACHMENT_TEXT_INDEX_config SELECT * FROM temp.EMPTY_TEXT_INDEX_config"})
        if (!runRaw(db, QString::fromLatin1(sql), {}, outcome))
            return false;
    return deleteAll(db, outcome);
}

} // namespace

bool resetTextIndex(sqlite3 *db, RawOutcome *outcome, int *staleRemoved)
{
    // The index is emptied as a whole first, so the parts and stale texts can then be deleted
    // without taking their terms out one by one.
    if (!emptyIndex(db, outcome)
        || !runRaw(db, QStringLiteral("DELETE FROM ATTACHMENT_TEXT_PART"), {}, outcome)
        || !runRaw(db, QStringLiteral("DELETE FROM ATTACHMENT_TEXT AS X WHERE %1").arg(QLatin1String(staleTextCondition)),
                   {}, outcome))
        return false;
    // Read right after the deletion of the stale texts, because the next DELETE would replace the
    // count.
    if (staleRemoved)
        *staleRemoved = sqlite3_changes(db);
    // Clearing the queue first avoids entering a text twice, and with the stale rows already gone
    // only texts that still have their attachment are queued.
    return runRaw(db, QStringLiteral("DELETE FROM ATTACHMENT_TEXT_UNINDEXED"), {}, outcome)
           && runRaw(db, QStringLiteral("INSERT INTO ATTACHMENT_TEXT_UNINDEXED (T2ROWID)"
                                        " SELECT T2ROWID FROM ATTACHMENT_TEXT WHERE STATUS = 'text'"),
                     {}, outcome);
}

bool indexNextUnindexedText(sqlite3 *db, int *left, RawOutcome *outcome)
{
    *left = 0;
    qint64 rowId = -1, key = -1;
    QByteArray text;
    // IMMEDIATE takes the write lock before the reads, so no other connection can change the text
    // between reading it and indexing it. *left holds the whole queue for now and means something
    // to the caller only when the function returns true.
    bool ok = runRaw(db, QStringLiteral("BEGIN IMMEDIATE"), {}, outcome)
              && runRaw(db, QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT_UNINDEXED"), {}, outcome,
                        [&](sqlite3_stmt *s) { *left = sqlite3_column_int(s, 0); })
              && runRaw(db, QStringLiteral("SELECT X.T2ROWID, X.KB02, X.CONTENT FROM ATTACHMENT_TEXT_UNINDEXED U"
                                           " JOIN ATTACHMENT_TEXT X ON X.T2ROWID = U.T2ROWID ORDER BY U.T2ROWID LIMIT 1"),
                        {}, outcome, [&](sqlite3_stmt *s) {
                            rowId = sqlite3_column_int64(s, 0);
                            key = sqlite3_column_int64(s, 1);
                            text = columnBytes(s, 2);
                        });
    // rowId is still -1 when the join found no text. An empty text gets no parts but leaves the
    // queue all the same, or it would be picked again on every call.
    if (ok && rowId >= 0)
        ok = indexText(db, rowId, key, text, outcome)
             && runRaw(db, QStringLiteral("DELETE FROM ATTACHMENT_TEXT_UNINDEXED WHERE T2ROWID = ?"), {rowId}, outcome);
    // Waiting rows whose text is gone need nothing.
    else if (ok && *left > 0)
        ok = runRaw(db, QStringLiteral("DELETE FROM ATTACHMENT_TEXT_UNINDEXED WHERE NOT EXISTS (SELECT 1 FROM"
                                       " ATTACHMENT_TEXT X WHERE X.T2ROWID = ATTACHMENT_TEXT_UNINDEXED.T2ROWID)"),
                    {}, outcome);
    // The parts, their terms and the removal from the queue become lasting together, so an
    // interrupted run leaves the text waiting, not half indexed.
    ok = ok && runRaw(db, QStringLiteral("COMMIT"), {}, outcome);
    if (!ok) {
        // Called without outcome, so that the reason of the first failure is kept for the caller.
        runRaw(db, QStringLiteral("ROLLBACK"));
        return false;
    }
    *left = rowId >= 0 ? qMax(0, *left - 1) : 0;
    // With three waiting and one indexed, *left is now 2; after clearing only orphaned queue rows
    // it is 0.
    return true;
}
