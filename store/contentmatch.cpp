#include "contentmatch.h"

#include "statement.h"
#include "tinicfgdatamodule.h"

#include <QSqlQuery>
#include <QVariant>

bool attachmentsHoldingFragments(qint64 key, const QStringList &fragments, QHash<qint64, QStringList> *held,
                                 QString *error)
{
    held->clear();
    QStringList wanted;
    for (const QString &fragment : fragments)
        if (!fragment.isEmpty() && !wanted.contains(fragment))
            wanted << fragment;
    if (wanted.isEmpty())
        return true;

    QSqlQuery query(storeConnection());
    query.setForwardOnly(true);
    bool hasTexts = false;
    if (!tableExists(query, QStringLiteral("ATTACHMENT_TEXT"), &hasTexts, error))
        return false;
    if (!hasTexts)
        return true;

    // The fragments as a table of (position, fragment), all bound. T2 gives
    // only its row id, key and name, which precede the bytes in its rows:
    // no page of an attachment's bytes is read.
    QStringList rows;
    QVariantList binds;
    for (int i = 0; i < wanted.size(); ++i) {
        rows << QStringLiteral("(?, ?)");
        binds << i << wanted.at(i);
    }
    binds << key;
    const QString sql = QStringLiteral(
        "WITH F (N, FRAGMENT) AS (VALUES %1)"
        " SELECT X.T2ROWID, F.N FROM ATTACHMENT_TEXT X"
        " JOIN T2 ON X.T2ROWID = T2.rowid AND X.KB02 = T2.KB02 AND X.WENJIANMING IS T2.WENJIANMING"
        " JOIN F ON X.CONTENT LIKE '%' || F.FRAGMENT || '%'"
        " WHERE X.KB02 = ? ORDER BY X.T2ROWID, F.N").arg(rows.join(QStringLiteral(", ")));
    QHash<qint64, QStringList> found;
    if (!readRows(query, sql, binds, error, [&](QSqlQuery &row) {
            found[row.value(0).toLongLong()] << wanted.at(row.value(1).toInt());
        }))
        return false;
    *held = found;
    return true;
}
