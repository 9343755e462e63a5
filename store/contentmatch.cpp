#include "contentmatch.h"

#include "documentstore.h"
#include "hitsets.h"
#include "statement.h"
#include "storehealth.h"
#include "textindex.h"
#include "texttokenizer.h"
#include "tinicfgdatamodule.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// The runs of characters between LIKE's wildcards, each of which a text
// that the pattern matches must contain.
QStringList literalRuns(const QString &fragment)
{
    QStringList runs;
    QString run;
    for (const QChar c : fragment) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_')) {
            if (!run.isEmpty())
                runs << run;
            run.clear();
        } else {
            run += c;
        }
    }
    if (!run.isEmpty())
        runs << run;
    return runs;
}

// Runs read on a forward-only query of the program's connection where the
// store has the text table; a store without it (never upgraded) holds no
// texts, and read is not run.
template<typename Read>
bool readTexts(QString *error, Read read)
{
    QSqlQuery query(storeConnection());
    query.setForwardOnly(true);
    bool hasTexts = false;
    if (!tableExists(query, QStringLiteral("ATTACHMENT_TEXT"), &hasTexts, error))
        return false;
    return !hasTexts || read(query);
}

// Whether the index names most of the newest parts as holding every run's
// pairs: judged on the newest 256 parts, which the index seeks to. The
// list of such candidates would then be most of the texts, read before the
// first row; the result reads each document's texts as it reaches it
// instead. The plan alone, never the answer, depends on it.
bool mostTextsAreCandidates(const QStringList &matchQueries)
{
    constexpr int sample = 256;
    QSqlQuery query(storeConnection());
    query.setForwardOnly(true);
    // The sample's parts: those above firstPart.
    qint64 firstPart = 0;
    qint64 parts = 0;
    if (!readRows(query, QStringLiteral("SELECT min(PART) - 1, count(*) FROM (SELECT PART FROM ATTACHMENT_TEXT_PART"
                                        " ORDER BY PART DESC LIMIT %1)").arg(sample),
                  {}, nullptr, [&](QSqlQuery &row) {
                      firstPart = row.value(0).toLongLong();
                      parts = row.value(1).toLongLong();
                  })
        || parts == 0)
        return false;
    QString condition;
    QVariantList binds;
    for (const QString &match : matchQueries) {
        condition += QStringLiteral(" AND rowid IN (SELECT rowid FROM ATTACHMENT_TEXT_INDEX WHERE ATTACHMENT_TEXT_INDEX MATCH ?"
                                    " AND rowid > ?)");
        binds << match << firstPart;
    }
    qint64 candidates = 0;
    return readRows(query,
                    QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT_PART WHERE PART > ?") + condition,
                    QVariantList{firstPart} + binds, nullptr,
                    [&](QSqlQuery &row) { candidates = row.value(0).toLongLong(); })
           && candidates * 2 > parts;
}

// A run's first characters that lie within one part wherever the run stands.
QString withinOnePart(const QString &run)
{
    const QVector<uint> characters = run.toUcs4();
    return QString::fromUcs4(characters.constData(), qMin(characters.size(), partOverlap + 1));
}

} // namespace

QString foldedFragment(const QString &fragment)
{
    return fragment.normalized(QString::NormalizationForm_KC);
}

bool addContentPattern(SearchConditions &conditions, const QString &typed)
{
    // The abstract as the user typed it; the texts, which the extraction
    // keeps in their compatibility forms, as they are kept.
    const QString abstractPattern = QLatin1Char('%') + typed + QLatin1Char('%');
    const QString fragment = foldedFragment(typed);
    const QString pattern = QLatin1Char('%') + fragment + QLatin1Char('%');
    // Only the text of an attachment that is still there: one that another
    // program deleted leaves its text row behind. T2's index of keys and row
    // ids answers, never its rows.
    const QString stillThere = QStringLiteral(
        " AND EXISTS (SELECT 1 FROM T2 INDEXED BY T2_KB02 WHERE T2.KB02 = X.KB02 AND T2.rowid = X.T2ROWID)");
    // Texts that an earlier version indexed whole, until they have their
    // parts: looked up by the row ids that wait, never by a scan of the texts.
    const QString unindexed = QStringLiteral("SELECT KB02 FROM ATTACHMENT_TEXT X WHERE T2ROWID IN"
                                             " (SELECT T2ROWID FROM ATTACHMENT_TEXT_UNINDEXED) AND CONTENT LIKE %1")
                              + stillThere;
    const QString partsMatching =
        QStringLiteral("(SELECT rowid FROM ATTACHMENT_TEXT_INDEX WHERE ATTACHMENT_TEXT_INDEX MATCH ?)");

    const QStringList runs = literalRuns(fragment);
    // While the index has a fault that is not yet mended, every text is
    // read: slower, never wrong.
    const bool indexed = !runs.isEmpty() && storeHealth()->indexTrusted();
    QStringList matchQueries;
    for (const QString &run : runs)
        matchQueries << textMatchQuery(withinOnePart(run));
    const bool indexAlone = indexed && runs == QStringList{fragment} && textMatchIsExact(fragment);

    QVector<HitSets::Fill> fills;
    if (!indexed) {
        fills.append({QStringLiteral("SELECT KB02 FROM ATTACHMENT_TEXT X WHERE CONTENT LIKE ?") + stillThere, {pattern}});
    } else if (indexAlone) {
        // The index alone: the keys from the parts, never the texts.
        fills.append({QStringLiteral("SELECT KB02 FROM ATTACHMENT_TEXT_PART X WHERE PART IN %1").arg(partsMatching)
                          + stillThere,
                      {matchQueries.first()}});
    } else {
        // The texts that have a part holding each run's pairs; each one is read.
        QString candidates;
        QVariantList binds{pattern};
        for (const QString &match : qAsConst(matchQueries)) {
            candidates += QStringLiteral(" AND T2ROWID IN (SELECT T2ROWID FROM ATTACHMENT_TEXT_PART WHERE PART IN %1)")
                              .arg(partsMatching);
            binds << match;
        }
        fills.append({QStringLiteral("SELECT KB02 FROM ATTACHMENT_TEXT X WHERE CONTENT LIKE ?") + candidates + stillThere,
                      binds});
    }
    if (indexed)
        fills.append({unindexed.arg(QLatin1Char('?')), {pattern}});

    // Where most texts are candidates, the first rows read each document's
    // texts as the result reaches them, not the list of nearly all texts.
    const bool apart = indexed && !indexAlone && mostTextsAreCandidates(matchQueries);
    if (apart) {
        auto placeholder = [&](const QString &value) {
            conditions.patterns << value;
            return QStringLiteral(":P%1").arg(conditions.patterns.size() - 1);
        };
        const QString inAbstract = placeholder(abstractPattern);
        const QString inOwnTexts = placeholder(pattern);
        const QString waiting = unindexed.arg(placeholder(pattern));
        conditions.sql += QStringLiteral(" AND ([T1].[ZHAIYAO] LIKE %1 OR [T1].[KB02] IN (SELECT KB02 FROM ATTACHMENT_TEXT X"
                                         " WHERE X.KB02 = [T1].[KB02] AND CONTENT LIKE %2%3) OR [T1].[KB02] IN (%4)) ")
                              .arg(inAbstract, inOwnTexts, stillThere, waiting);
    }
    conditions.hits->addFragment(abstractPattern, fills, apart);
    return apart;
}

bool attachmentsHoldingFragments(qint64 key, const QStringList &fragments, QHash<qint64, QStringList> *held,
                                 QString *error)
{
    held->clear();
    QStringList wanted;
    QStringList typed;
    for (const QString &fragment : fragments)
        if (!fragment.isEmpty() && !typed.contains(fragment)) {
            typed << fragment;
            wanted << foldedFragment(fragment);
        }
    if (wanted.isEmpty())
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
    if (!readTexts(error, [&](QSqlQuery &query) {
            return readRows(query, sql, binds, error, [&](QSqlQuery &row) {
                found[row.value(0).toLongLong()] << typed.at(row.value(1).toInt());
            });
        }))
        return false;
    *held = found;
    return true;
}

namespace {

// The reasons as the extraction records them: "outcome: the helper's words".
TextGap gapOf(const QString &status, const QString &reason)
{
    if (reason.startsWith(QLatin1String("ocr waiting")))
        return TextGap::WaitingForOcr;
    // Nothing read by OCR either: a photo without text, or a blank scan.
    if (reason.startsWith(QLatin1String("ocr failed")))
        return status == QLatin1String("text") ? TextGap::OcrFailed : TextGap::NoTextLayer;
    if (reason.startsWith(QLatin1String("ocr:")))
        return TextGap::ReadByOcr;
    if (reason.startsWith(QLatin1String("limit: OCR")))
        return TextGap::OcrPartial;
    if (status == QLatin1String("text"))
        return TextGap::Partial;
    if (reason.startsWith(QLatin1String("unsupported")))
        return TextGap::Unsupported;
    if (reason.contains(QLatin1String("encrypted")))
        return TextGap::Encrypted;
    if (reason.contains(QLatin1String("no text layer")))
        return TextGap::NoTextLayer;
    if (reason.startsWith(QLatin1String("limit")))
        return TextGap::OverLimit;
    return TextGap::Unreadable;
}

} // namespace

bool attachmentTextGaps(qint64 key, QHash<qint64, TextGap> *gaps, QString *error)
{
    gaps->clear();
    // T2 gives its row ids alone: no page of an attachment's bytes is read.
    QHash<qint64, TextGap> found;
    if (!readTexts(error, [&](QSqlQuery &query) {
            return readRows(query,
                            QStringLiteral("SELECT X.T2ROWID, X.STATUS, X.REASON FROM ATTACHMENT_TEXT X"
                                           " JOIN T2 ON X.T2ROWID = T2.rowid AND X.KB02 = T2.KB02"
                                           " WHERE X.KB02 = ? AND (X.STATUS = 'none' OR X.REASON IS NOT NULL)"),
                            {key}, error, [&](QSqlQuery &row) {
                                found.insert(row.value(0).toLongLong(),
                                             gapOf(row.value(1).toString(), row.value(2).toString()));
                            });
        }))
        return false;
    *gaps = found;
    return true;
}

int unsearchableAttachmentCount()
{
    int count = 0;
    const bool read = readTexts(nullptr, [&](QSqlQuery &query) {
        return readRows(query,
                        QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT X WHERE STATUS = 'none' AND EXISTS (SELECT 1"
                                       " FROM T2 INDEXED BY T2_KB02 WHERE T2.KB02 = X.KB02 AND T2.rowid = X.T2ROWID)"
                                       // Those still waiting for OCR are counted as waiting.
                                       " AND NOT EXISTS (SELECT 1 FROM ATTACHMENT_TEXT_OCR O WHERE O.T2ROWID = X.T2ROWID)"),
                        {}, nullptr, [&](QSqlQuery &row) { count = row.value(0).toInt(); });
    });
    return read ? count : -1;
}
