#include "hitsets.h"

#include "statement.h"
#include "tinicfgdatamodule.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>

namespace {

QString inSet(qint64 set)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM temp.CONTENT_HITS H WHERE H.SETID = %1 AND H.KB02 = [T1].[KB02])").arg(set);
}

// Whether the first page of a result of about size documents is found
// sooner by walking the date index, each document looked for in the set,
// until the page is full (about 256 × documents ÷ size steps), than by
// looking up the set's documents by key and sorting them. Measured, a step
// of the walk costs a quarter of a lookup and its sort.
bool walkIsSooner(qint64 size, qint64 documents)
{
    return size * size > 64 * documents;
}

} // namespace

HitSets::~HitSets()
{
    // At the end of the program the connection may be gone.
    if (sets.isEmpty() || !QSqlDatabase::contains(connection))
        return;
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    if (!db.isOpen())
        return;
    QStringList ids;
    for (qint64 set : qAsConst(sets))
        ids << QString::number(set);
    QSqlQuery(db).exec(QStringLiteral("DELETE FROM temp.CONTENT_HITS WHERE SETID IN (%1)").arg(ids.join(QLatin1Char(','))));
}

void HitSets::addFragment(const QString &abstractPattern, const QVector<Fill> &textFills, bool firstRowsApart)
{
    fragments.append({abstractPattern, textFills, firstRowsApart});
}

qint64 HitSets::newSet()
{
    // Numbered for the program's run: a set that a failed fill began is
    // never read, and goes at the end with the others.
    static qint64 made = 0;
    sets << ++made;
    return made;
}

bool HitSets::gather(const QVector<Fragment *> &wanted, Gathered what, QString *error)
{
    QSqlQuery query(storeConnection());
    query.setForwardOnly(true);
    QVector<Fragment *> texts;
    QVector<Fragment *> abstracts;
    for (Fragment *fragment : wanted) {
        if (fragment->gathered == Gathered::Nothing)
            texts << fragment;
        if (what == Gathered::All && fragment->gathered != Gathered::All)
            abstracts << fragment;
    }
    for (Fragment *fragment : qAsConst(texts)) {
        const qint64 set = newSet();
        for (const Fill &f : qAsConst(fragment->fills))
            if (!runStatement(query,
                              QStringLiteral("INSERT OR IGNORE INTO temp.CONTENT_HITS (SETID, KB02) SELECT %1, KB02 FROM (%2)")
                                  .arg(set).arg(f.select),
                              f.binds, error))
                return false;
        fragment->set = set;
        fragment->gathered = Gathered::Texts;
    }
    if (!abstracts.isEmpty()) {
        // The abstracts in one pass, for every fragment at once.
        QStringList rows;
        QVariantList binds;
        for (const Fragment *fragment : qAsConst(abstracts)) {
            rows << QStringLiteral("(%1, ?)").arg(fragment->set);
            binds << fragment->abstractPattern;
        }
        if (!runStatement(query,
                          QStringLiteral("WITH F (SETID, PATTERN) AS (VALUES %1) INSERT OR IGNORE INTO temp.CONTENT_HITS"
                                         " (SETID, KB02) SELECT F.SETID, T1.KB02 FROM T1 CROSS JOIN F"
                                         " WHERE T1.ZHAIYAO LIKE F.PATTERN").arg(rows.join(QStringLiteral(", "))),
                          binds, error))
            return false;
        for (Fragment *fragment : qAsConst(abstracts))
            fragment->gathered = Gathered::All;
    }
    QStringList ids;
    for (const Fragment *fragment : wanted)
        ids << QString::number(fragment->set);
    QHash<qint64, qint64> sizes;
    if (!readRows(query, QStringLiteral("SELECT SETID, count(*) FROM temp.CONTENT_HITS WHERE SETID IN (%1) GROUP BY SETID")
                             .arg(ids.join(QLatin1Char(','))),
                  {}, error, [&](QSqlQuery &row) { sizes.insert(row.value(0).toLongLong(), row.value(1).toLongLong()); }))
        return false;
    for (Fragment *fragment : wanted)
        fragment->size = sizes.value(fragment->set);
    return true;
}

bool HitSets::inEverySet(QVector<Fragment *> wanted, Result *result, qint64 *size, QString *error)
{
    if (wanted.size() == 1) {
        result->set = wanted.first()->set;
        *size = wanted.first()->size;
        return true;
    }
    // The smallest set's documents, looked up in the others.
    std::sort(wanted.begin(), wanted.end(), [](const Fragment *a, const Fragment *b) { return a->size < b->size; });
    QString inOthers;
    for (int i = 1; i < wanted.size(); ++i)
        inOthers += QStringLiteral(" AND EXISTS (SELECT 1 FROM temp.CONTENT_HITS B WHERE B.SETID = %1 AND B.KB02 = A.KB02)")
                        .arg(wanted.at(i)->set);
    const qint64 set = newSet();
    QSqlQuery query(storeConnection());
    if (!runStatement(query,
                      QStringLiteral("INSERT INTO temp.CONTENT_HITS (SETID, KB02) SELECT %1, KB02 FROM temp.CONTENT_HITS A"
                                     " WHERE A.SETID = %2").arg(set).arg(wanted.first()->set) + inOthers,
                      {}, error))
        return false;
    result->set = set;
    *size = query.numRowsAffected();
    return true;
}

bool HitSets::fill(ContentPlan plan, QString *error)
{
    if (results[int(plan)].filled)
        return true;
    const QSqlDatabase db = storeConnection();
    connection = db.connectionName();
    // One read of the store: a text that the index takes in between its
    // statements would be missed by both, the index's and the waiting texts'.
    const QVector<Fragment> before = fragments;
    const Result kept = results[int(plan)];
    if (inReadTransaction(db, error, [&] { return gatherFor(plan, error); }))
        return true;
    // The rollback took the sets away.
    fragments = before;
    results[int(plan)] = kept;
    return false;
}

bool HitSets::gatherFor(ContentPlan plan, QString *error)
{
    Result &result = results[int(plan)];
    QSqlQuery query(storeConnection());
    query.setForwardOnly(true);
    if (!runStatement(query,
                      QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS CONTENT_HITS (SETID INTEGER NOT NULL,"
                                     " KB02 INTEGER NOT NULL, PRIMARY KEY (SETID, KB02)) WITHOUT ROWID"),
                      {}, error))
        return false;

    QVector<Fragment *> wanted;
    for (Fragment &fragment : fragments)
        if (plan == ContentPlan::AllRows || !fragment.firstRowsApart)
            wanted << &fragment;
    if (wanted.isEmpty()) {
        result.filled = true;
        return true;
    }
    qint64 size = 0;
    if (plan == ContentPlan::AllRows) {
        const Result &first = results[int(ContentPlan::FirstRows)];
        // The first rows' set, where it is the documents in every fragment's set.
        const bool firstReadAll = std::none_of(fragments.cbegin(), fragments.cend(),
                                               [](const Fragment &f) { return f.firstRowsApart; });
        if (first.filled && first.set && firstReadAll) {
            result = first;
            result.shape = Shape::Lookup;
            return true;
        }
        if (!gather(wanted, Gathered::All, error) || !inEverySet(wanted, &result, &size, error))
            return false;
        result.shape = Shape::Lookup;
        result.filled = true;
        return true;
    }

    // The first rows: the texts first. Where each fragment's texts alone
    // give many documents, the first page is found by the walk, each
    // document's abstract read as it is reached; else the abstracts are
    // gathered too and the documents in every set looked up.
    if (!gather(wanted, Gathered::Texts, error)
        || !readRows(query, QStringLiteral("SELECT max(KB02) FROM T1"), {}, error,
                     [&](QSqlQuery &row) { documents = row.value(0).toLongLong(); }))
        return false;
    const qint64 fewest = (*std::min_element(wanted.cbegin(), wanted.cend(), [](const Fragment *a, const Fragment *b) {
                              return a->size < b->size;
                          }))->size;
    if (walkIsSooner(fewest, documents)) {
        result.shape = Shape::EachFragment;
    } else {
        if (!gather(wanted, Gathered::All, error) || !inEverySet(wanted, &result, &size, error))
            return false;
        result.shape = walkIsSooner(size, documents) ? Shape::Walk : Shape::Lookup;
    }
    result.filled = true;
    return true;
}

HitSets::Condition HitSets::condition(ContentPlan plan) const
{
    const Result &result = results[int(plan)];
    Condition condition;
    switch (result.shape) {
    case Shape::None:
        break;
    case Shape::EachFragment:
        for (const Fragment &fragment : fragments) {
            if (fragment.firstRowsApart)
                continue;
            condition.sql += QStringLiteral(" AND ([T1].[ZHAIYAO] LIKE :H%1 OR %2) ")
                                 .arg(condition.patterns.size())
                                 .arg(inSet(fragment.set));
            condition.patterns << fragment.abstractPattern;
        }
        break;
    case Shape::Walk:
        condition.sql = QStringLiteral(" AND %1 ").arg(inSet(result.set));
        break;
    case Shape::Lookup:
        condition.sql =
            QStringLiteral(" AND [T1].[KB02] IN (SELECT KB02 FROM temp.CONTENT_HITS WHERE SETID = %1) ").arg(result.set);
        break;
    }
    return condition;
}
