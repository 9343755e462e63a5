/*
 * Files, searches, edits and deletes documents (T1) and their attachments (T2) on
 * storeConnection(). For a search, searchConditions turns the typed text into SQL with numbered
 * placeholders and a list of patterns; countDocuments and findDocuments then fill the hit sets,
 * append their condition, bind and run. The hit sets must be filled for the same plan before their
 * condition is asked for. Edits and deletion go through changeOneRow, which commits only when
 * exactly one T1 row was touched, while writeDocument relies on its caller's transaction.
 * Functions that return a QSqlQuery hand it back even after a failure, with the reason in *error.
 */
#include "documentstore.h"

#include "checksums.h"
#include "contentmatch.h"
#include "contenttext.h"
#include "hitsets.h"
#include "statement.h"
#include "storewrite.h"
#include "tinicfgdatamodule.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QVariant>

namespace {

void bindRange(QSqlQuery &query, const SearchConditions &conditions, const QDate &from, const QDate &to,
               const HitSets::Condition &inHits = {})
{
    // A pattern's position in its list is its placeholder's number: two patterns bind :P0 and :P1.
    // The hit sets number theirs from 0 as well, hence the separate :H prefix. The lists must come
    // from the same conditions as the SQL, or placeholders are left unbound.
    query.bindValue(QStringLiteral(":SQLDt1"), from);
    query.bindValue(QStringLiteral(":SQLDt2"), to);
    for (int i = 0; i < conditions.patterns.size(); ++i)
        query.bindValue(QStringLiteral(":P%1").arg(i), conditions.patterns.at(i));
    for (int i = 0; i < inHits.patterns.size(); ++i)
        query.bindValue(QStringLiteral(":H%1").arg(i), inHits.patterns.at(i));
}

// Runs statement inside a transaction and keeps its work only when it touched
// exactly one T1 row. The statement reports the count as soon as it ran: the
// driver's count is the connection's last one, not the query's.
template<typename Statement>
RowChange changeOneRow(QString *error, qint64 *rows, Statement statement)
{
    // writeToStore only tells whether the work was committed, so the lambda leaves the finer
    // result here. It stays Failed when the statement itself fails or never runs.
    RowChange outcome = RowChange::Failed;
    const bool committed = writeToStore(error, [&] {
        qint64 touched = -1;
        if (!statement(&touched))
            return false;
        // Set before the count is judged, so the caller learns the number even when the work is
        // undone, for example 2 with NotUnique.
        if (rows)
            *rows = touched;
        // Returning false rolls the statement back: 0 rows give Missing, 2 give NotUnique, and
        // neither leaves a change in the store.
        if (touched != 1) {
            outcome = touched == 0 ? RowChange::Missing : RowChange::NotUnique;
            return false;
        }
        outcome = RowChange::Done;
        return true;
    });
    // Done without a commit means that the statement worked and the commit did not, which has to
    // be reported as Failed.
    return committed ? RowChange::Done : (outcome == RowChange::Done ? RowChange::Failed : outcome);
}

// One UPDATE of one document: prepare, bind, run.
RowChange updateDocument(const QString &sql, const QString &placeholder, const QVariant &value, qint64 key,
                         QString *error, qint64 *rows)
{
    // sql must contain both placeholder and :KB02. The value comes as a QVariant, so a date, a
    // title and an abstract all go through this one body.
    return changeOneRow(error, rows, [&](qint64 *touched) {
        QSqlQuery query(storeConnection());
        if (!prepareStatement(query, sql, error))
            return false;
        query.bindValue(placeholder, value);
        query.bindValue(QStringLiteral(":KB02"), key);
        if (!runPrepared(query, error))
            return false;
        *touched = query.numRowsAffected();
        // The count has been read by now; clearing the query ends the statement before the
        // transaction does.
        query.clear();
        return true;
    });
}

} // namespace

// Opens no transaction of its own. Called outside one, a failure at the third attachment would
// leave the T1 row and two attachments behind.
bool writeDocument(qint64 key, const NewDocument &document, QString *error)
{
    QSqlQuery query(storeConnection());
    if (!prepareStatement(query, QStringLiteral(
            "insert into T1 (KB02, DAORUSHIJIAN, BIAOTI, ZHAIYAO, XINGCHENGSHIJIAN)             values (:KB02,  datetime('now','localtime'), :BIAOTI, :ZHAIYAO, :XINGCHENGSHIJIAN) "),
            error))
        return false;
    query.bindValue(QStringLiteral(":KB02"), key);
    query.bindValue(QStringLiteral(":BIAOTI"), document.title);
    query.bindValue(QStringLiteral(":ZHAIYAO"), document.abstract);
    query.bindValue(QStringLiteral(":XINGCHENGSHIJIAN"), document.formationDate);
    if (!runPrepared(query, error))
        return false;
    query.clear();
    // No text row is written here, and that absence is what makes listWaitingAttachments find the
    // new attachments later.
    for (const NewAttachment &attachment : document.attachments) {
        if (!prepareStatement(query, QStringLiteral(
                "insert into T2 (KB02, WENJIANMING, SHUJULEIXING, SHUJU, BYTESIZE)             values (:KB02, :WENJIANMING, NULL, :SHUJU , :BYTESIZE) "),
                error))
            return false;
        query.bindValue(QStringLiteral(":KB02"), key);
        query.bindValue(QStringLiteral(":WENJIANMING"), attachment.fileName);
        query.bindValue(QStringLiteral(":SHUJU"), attachment.content);
        query.bindValue(QStringLiteral(":BYTESIZE"), static_cast<quint32>(attachment.size));
        if (!runPrepared(query, error))
            return false;
        // In the same transaction as the bytes, so an attachment whose checksum cannot be recorded
        // is not filed either.
        if (!recordChecksum(query, key, attachment.fileName, attachment.content, error))
            return false;
    }
    return true;
}

bool fileNewDocument(const NewDocument &document, qint64 *key, QString *error)
{
    *key = -1;
    const bool filed = writeToStore(error, [&] {
        *key = storeModule()->nextDocumentKey();
        // A negative key means that none could be had, and nothing is inserted. After a later
        // failure *key still holds the key that was tried, so callers must go by the return value.
        return *key >= 0 && writeDocument(*key, document, error);
    });
    // The roll-back gave the key back; take it again, so that it stays used
    // up, unless the failure showed the store damaged: then nothing is written.
    if (!filed && *key >= 0 && !storeHealth()->isDamaged())
        storeModule()->nextDocumentKey();
    return filed;
}

QString documentSelectSql()
{
    // The select list in DocumentColumn's order.
    return QStringLiteral(
        "SELECT [T1].[KB02], [T1].[DAORUSHIJIAN], [T1].[XINGCHENGSHIJIAN] , [T1].[BIAOTI],  [T1].[ZHAIYAO]              FROM   [T1] ");
}

QString documentDateRangeSql()
{
    // This holds the WHERE, and every other condition is appended with AND, so it has to come
    // first. Both ends of the range are included. A document whose XINGCHENGSHIJIAN is NULL is
    // never found, as comparing NULL is not true.
    return QStringLiteral(
        " WHERE [T1].[XINGCHENGSHIJIAN] >= :SQLDt1 AND [T1].[XINGCHENGSHIJIAN]  <= :SQLDt2 ");
}

SearchConditions searchConditions(const QString &dateRangeSql, const QString &titleText,
                                  const QString &abstractText, bool inContents)
{
    SearchConditions conditions;
    conditions.sql = dateRangeSql;
    const auto addPattern = [&](const QString &column, const QString &fragment) {
        // The number is the list's size before the pattern is added, and so the pattern's own
        // index. Title "a" and abstract "b+c" give BIAOTI LIKE :P0, ZHAIYAO LIKE :P1 and ZHAIYAO
        // LIKE :P2, with %a%, %b% and %c%. A % or _ in the typed text is not escaped and works as
        // a wildcard.
        conditions.sql += QStringLiteral(" AND [T1].[%1] LIKE :P%2 ").arg(column).arg(conditions.patterns.size());
        conditions.patterns << QLatin1Char('%') + fragment + QLatin1Char('%');
    };
    const QString title = titleText.trimmed();
    if (!title.isEmpty())
        addPattern(QStringLiteral("BIAOTI"), title);
    if (!inContents) {
        for (const QString &fragment : abstractFragments(abstractText))
            addPattern(QStringLiteral("ZHAIYAO"), fragment);
        return conditions;
    }
    // The fragments through the search's hits; the count reads the date
    // range and the title as the first rows do, and every fragment's set.
    conditions.hits = std::make_shared<HitSets>();
    // The copy is taken after hits is set and before any fragment is added. Both therefore share
    // one HitSets and see every fragment's set, while the copy's sql stays without the conditions
    // that addContentPattern appends for the first rows.
    const SearchConditions count = conditions;
    bool apart = false;
    // The call has to stand left of ||: the other way round, the first true would skip it, and the
    // later fragments would drop out of the search.
    for (const QString &fragment : abstractFragments(abstractText))
        apart = addContentPattern(conditions, fragment) || apart;
    // Without such a condition the same SQL serves rows and count, and count stays null, which
    // countDocuments takes as a sign to use the search itself.
    if (apart)
        conditions.count = std::make_shared<const SearchConditions>(count);
    return conditions;
}

QStringList abstractFragments(const QString &abstractText)
{
    const QString abstract = abstractText.trimmed();
    QStringList fragments;
    if (abstract.isEmpty())
        return fragments;
    // " a + b " gives "a" and "b", and "a+" gives "a" and an empty fragment, whose pattern %%
    // matches every abstract that is not NULL. Only a wholly blank text gives no fragments, and so
    // no condition.
    for (const QString &part : abstract.split(QLatin1Char('+')))   // empty parts kept, case-sensitive
        fragments << part.trimmed();
    return fragments;
}

int countDocuments(const SearchConditions &search, const QDate &from, const QDate &to, QString *error)
{
    // The sql and patterns may come from the count's own conditions, but the hit sets are always
    // taken from search, which shares them with that copy. A failure returns -1, since 0 is a
    // valid count.
    const SearchConditions &conditions = search.count ? *search.count : search;
    if (search.hits && !search.hits->fill(ContentPlan::AllRows, error))
        return -1;
    QSqlQuery query(storeConnection());
    const HitSets::Condition inHits = search.hits ? search.hits->condition(ContentPlan::AllRows) : HitSets::Condition();
    if (!prepareStatement(query, QStringLiteral("SELECT COUNT(*) AS SL FROM T1 ") + conditions.sql + inHits.sql, error))
        return -1;
    bindRange(query, conditions, from, to, inHits);
    if (!runPrepared(query, error))
        return -1;
    // COUNT(*) gives one row even when nothing matches, so a missing row can only be a failed
    // step.
    if (!query.first()) {
        noteFailure(query.lastError(), error);
        return -1;
    }
    const int count = query.value(QStringLiteral("SL")).toInt();
    query.clear();
    return count;
}

QSqlQuery findDocuments(const QString &selectSql, const SearchConditions &conditions,
                        const QDate &from, const QDate &to, QString *error)
{
    QSqlQuery query(storeConnection());
    // After a failed fill the query is returned without ever having been prepared; the caller has
    // to check it or *error before reading rows.
    if (conditions.hits && !conditions.hits->fill(ContentPlan::FirstRows, error))
        return query;
    const HitSets::Condition inHits =
        conditions.hits ? conditions.hits->condition(ContentPlan::FirstRows) : HitSets::Condition();
    // The order of the parts matters: date range and patterns, then the hit sets' condition, then
    // ORDER BY, after which no further condition could follow.
    if (prepareStatement(query,
                         selectSql + conditions.sql + inHits.sql + QStringLiteral(" ORDER BY [T1].[XINGCHENGSHIJIAN] DESC "),
                         error)) {
        bindRange(query, conditions, from, to, inHits);
        runPrepared(query, error);
    }
    return query;
}

QSqlQuery documentFields(qint64 key, QString *error)
{
    // An unknown key is no error: the query runs and simply has no row.
    QSqlQuery query(storeConnection());
    // The search's select list, then the key.
    if (prepareStatement(query, (documentSelectSql() + QStringLiteral("WHERE [T1].[KB02] = %1 ")).arg(key), error))
        runPrepared(query, error);
    return query;
}

QString attachmentSqlTemplate()
{
    // The select list in AttachmentColumn's order; the row id in place of the
    // bytes: the list shows names and sizes, and the export reads the one
    // attachment it writes.
    return QStringLiteral(
        "SELECT KB02, cast(BYTESIZE  / 1024.0 /1024.0 as DECIMAL(9,3)) MB, WENJIANMING, SHUJULEIXING, rowid AS T2ROWID              FROM   [T2] WHERE [T2].[KB02] = %1 ");
}

bool readAttachmentBytes(qint64 rowId, qint64 key, QByteArray *bytes, QString *error)
{
    QSqlQuery query(storeConnection());
    // Forward only, so that Qt does not keep the fetched row, with all of the attachment's bytes,
    // in a cache for going back.
    query.setForwardOnly(true);
    // The row id alone is not enough: SQLite may give a deleted row's id to a new one, and the key
    // keeps another document's attachment from being read in its place.
    if (!prepareStatement(query, QStringLiteral("SELECT SHUJU FROM T2 WHERE rowid = :ROWID AND KB02 = :KB02"), error))
        return false;
    query.bindValue(QStringLiteral(":ROWID"), rowId);
    query.bindValue(QStringLiteral(":KB02"), key);
    if (!runPrepared(query, error))
        return false;
    if (!query.next()) {
        // A failed step reports here, not in exec(): a damaged page, say.
        if (query.lastError().isValid())
            noteFailure(query.lastError(), error);
        else if (error)
            *error = QStringLiteral("这个附件已不在数据库中(可能已被其他程序删除)");
        return false;
    }
    *bytes = query.value(0).toByteArray();
    // A NULL SHUJU also ends here, as success with an empty array.
    return true;
}

QSqlQuery documentAttachments(const QString &sqlTemplate, qint64 key, QString *error)
{
    QSqlQuery query(storeConnection());
    // sqlTemplate needs a %1 for the key, as in attachmentSqlTemplate.
    if (prepareStatement(query, sqlTemplate.arg(key), error))
        runPrepared(query, error);
    return query;
}

RowChange updateFormationDate(qint64 key, const QDate &date, QString *error, qint64 *rows)
{
    return updateDocument(QStringLiteral("UPDATE T1 SET XINGCHENGSHIJIAN = :XINGCHENGSHIJIAN WHERE KB02 = :KB02 "),
                          QStringLiteral(":XINGCHENGSHIJIAN"), date, key, error, rows);
}

RowChange updateTitle(qint64 key, const QString &title, QString *error, qint64 *rows)
{
    return updateDocument(QStringLiteral("UPDATE T1 SET BIAOTI = :BIAOTI WHERE KB02 = :KB02 "),
                          QStringLiteral(":BIAOTI"), title, key, error, rows);
}

RowChange updateAbstract(qint64 key, const QString &abstract, QString *error, qint64 *rows)
{
    return updateDocument(QStringLiteral("UPDATE T1 SET ZHAIYAO = :ZHAIYAO WHERE KB02 = :KB02 "),
                          QStringLiteral(":ZHAIYAO"), abstract, key, error, rows);
}

RowChange deleteDocument(qint64 key, QString *error, qint64 *rows)
{
    // Kept outside the lambda, because what the reset means is known only once the transaction has
    // been committed or rolled back.
    bool indexReset = false;
    // The count is read right after the T1 statement, before the T2 deletion replaces it. With any
    // count but 1 the lambda still returns true, since the statement itself worked; changeOneRow
    // then rolls back and reports Missing or NotUnique.
    const RowChange change = changeOneRow(error, rows, [&](qint64 *touched) {
        QSqlQuery query(storeConnection());
        // Checked prepares keep the database's reason (a missing table, say).
        if (!prepareStatement(query, QStringLiteral("DELETE FROM T1 WHERE KB02 = ") + QString::number(key), error)
            || !runPrepared(query, error))
            return false;
        *touched = query.numRowsAffected();
        // The attachments go only with their one document.
        if (*touched != 1)
            return true;
        // Attachments, checksums and texts go in the same transaction as the document: the first
        // of these steps to fail stops the rest, and returning false brings the T1 row back too.
        const bool ok = prepareStatement(query, QStringLiteral("DELETE FROM T2 WHERE KB02 = ") + QString::number(key), error)
                        && runPrepared(query, error) && forgetChecksums(query, key, error)
                        && forgetTexts(key, error, &indexReset);
        query.clear();
        return ok;
    });
    // In WAL mode the attachments' bytes stay in the file until the log is
    // copied into it.
    if (change == RowChange::Done)
        storeModule()->textRecorder()->emptyLog();
    // Only a committed reset mends the index; a rolled back one leaves the fault.
    if (indexReset && change == RowChange::Done)
        storeHealth()->noteIndexRebuilt(false);
    else if (indexReset)
        storeHealth()->noteIndexFault(QStringLiteral("the deletion that emptied the index was rolled back"));
    return change;
}
