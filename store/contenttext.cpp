#include "contenttext.h"

#include "statement.h"
#include "storewrite.h"
#include "tinicfgdatamodule.h"

#include <QSqlDatabase>
#include <QVariant>

namespace {

// The text row that belongs to T2's row.
const char ownRow[] = "X.T2ROWID = T2.rowid AND X.KB02 = T2.KB02 AND X.WENJIANMING IS T2.WENJIANMING";

QString waitingSql(const QString &selectList)
{
    return QStringLiteral("SELECT %1 FROM T2 WHERE NOT EXISTS (SELECT 1 FROM ATTACHMENT_TEXT X WHERE %2)")
        .arg(selectList, QLatin1String(ownRow));
}

// A text row whose attachment is gone.
QString staleCondition()
{
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM T2 WHERE %1)").arg(QLatin1String(ownRow));
}

// Deletes the text rows that condition selects, and their terms from the
// index, which needs the text it indexed to remove it.
bool dropTexts(QSqlQuery &query, const QString &condition, const QVariantList &values, QString *error)
{
    return runStatement(query, QStringLiteral(
               "INSERT INTO ATTACHMENT_TEXT_FTS (ATTACHMENT_TEXT_FTS, rowid, CONTENT)"
               " SELECT 'delete', T2ROWID, CONTENT FROM ATTACHMENT_TEXT AS X WHERE CONTENT IS NOT NULL AND (%1)")
               .arg(condition), values, error)
           && runStatement(query, QStringLiteral("DELETE FROM ATTACHMENT_TEXT AS X WHERE %1").arg(condition), values,
                           error);
}

} // namespace

bool storeTakesText()
{
    return !storeHealth()->isDamaged() && storeModule()->isWritable();
}

int waitingAttachmentCount(QString *error)
{
    QSqlQuery query(storeConnection());
    int count = -1;
    if (!readRows(query, waitingSql(QStringLiteral("count(*)")), {}, error,
                  [&](QSqlQuery &row) { count = row.value(0).toInt(); }))
        return -1;
    return count;
}

bool nextWaitingAttachment(qint64 afterRowId, WaitingAttachment *attachment, QByteArray *bytes, QString *error)
{
    if (error)
        error->clear();
    QSqlQuery query(storeConnection());
    query.setForwardOnly(true);
    bool found = false;
    const QString sql = waitingSql(QStringLiteral("T2.rowid, T2.KB02, T2.WENJIANMING, T2.SHUJU"))
                        + QStringLiteral(" AND T2.rowid > ? ORDER BY T2.rowid LIMIT 1");
    if (!readRows(query, sql, {afterRowId}, error, [&](QSqlQuery &row) {
            attachment->rowId = row.value(0).toLongLong();
            attachment->key = row.value(1).toLongLong();
            attachment->fileName = row.value(2).toString();
            *bytes = row.value(3).toByteArray();
            found = true;
        }))
        return false;
    return found;
}

bool recordAttachmentText(const WaitingAttachment &attachment, bool hasText, const QString &textOrReason,
                          QString *error)
{
    if (!storeTakesText()) {
        if (error)
            *error = QStringLiteral("the store cannot be written");
        return false;
    }
    return writeToStore(error, [&] {
        QSqlQuery query(storeConnection());
        return dropTexts(query, QStringLiteral("T2ROWID = ?"), {attachment.rowId}, error)
               && runStatement(query, QStringLiteral(
                       "INSERT INTO ATTACHMENT_TEXT (T2ROWID, KB02, WENJIANMING, STATUS, REASON, CONTENT)"
                       " SELECT ?, ?, ?, ?, ?, ? WHERE EXISTS"
                       " (SELECT 1 FROM T2 WHERE rowid = ? AND KB02 = ? AND WENJIANMING IS ?)"),
                       {attachment.rowId, attachment.key, attachment.fileName,
                        hasText ? QStringLiteral("text") : QStringLiteral("none"),
                        hasText ? QVariant() : QVariant(textOrReason),
                        hasText ? QVariant(textOrReason) : QVariant(),
                        attachment.rowId, attachment.key, attachment.fileName},
                       error)
               && runStatement(query, QStringLiteral(
                       "INSERT INTO ATTACHMENT_TEXT_FTS (rowid, CONTENT)"
                       " SELECT T2ROWID, CONTENT FROM ATTACHMENT_TEXT WHERE T2ROWID = ? AND CONTENT IS NOT NULL"),
                       {attachment.rowId}, error);
    });
}

bool forgetTexts(QSqlQuery &query, qint64 key, QString *error)
{
    return dropTexts(query, QStringLiteral("KB02 = ?"), {key}, error);
}

bool hasStaleTexts()
{
    QSqlQuery query(storeConnection());
    bool any = false;
    return readRows(query, QStringLiteral("SELECT 1 FROM ATTACHMENT_TEXT X WHERE %1 LIMIT 1").arg(staleCondition()),
                    {}, nullptr, [&](QSqlQuery &) { any = true; })
           && any;
}

bool forgetStaleTexts(QSqlQuery &query, QString *error, int *removed)
{
    const bool ok = dropTexts(query, staleCondition(), {}, error);
    if (ok && removed)
        *removed = query.numRowsAffected();
    return ok;
}
