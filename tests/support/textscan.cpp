/*
 * Checks the store's text search against a plain scan of the same documents held in memory.
 * fileWithTexts fills the store and returns the documents under their keys; searched asks the
 * store, and scanned works out the expected keys from that map with like. The two key sets can
 * then be compared directly.
 */
#include "textscan.h"

#include "documentstore.h"
#include "filedocument.h"
#include "textrecording.h"

#include <QDate>
#include <QDebug>
#include <QSqlQuery>
#include <QVariant>

namespace {

uint foldAscii(uint c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// Walks both strings in step from t and p; a % tries every possible rest of the text by recursion.
// With text "abc" and pattern "a%c", the % at p = 1 tries "bc", which fails on b, then "c", which
// matches.
bool likeMatches(const QVector<uint> &text, int t, const QVector<uint> &pattern, int p)
{
    for (; p < pattern.size(); ++p, ++t) {
        if (pattern[p] == '%') {
            // Includes text.size() itself, so that % can also stand for nothing: "ab%" matches
            // "ab".
            for (int from = t; from <= text.size(); ++from)
                if (likeMatches(text, from, pattern, p + 1))
                    return true;
            return false;
        }
        if (t >= text.size())
            return false;
        if (pattern[p] != '_' && foldAscii(pattern[p]) != foldAscii(text[t]))
            return false;
    }
    return t == text.size();
}

} // namespace

bool like(const QString &text, const QString &pattern)
{
    // A null text matches nothing, not even "%", as NULL does in SQL. Code points instead of
    // UTF-16 units let _ take a character beyond the basic plane whole.
    return !text.isNull() && likeMatches(text.toUcs4(), 0, pattern.toUcs4(), 0);
}

QMap<qint64, Filed> fileWithTexts(const QList<Filed> &documents)
{
    QMap<qint64, Filed> byKey;
    for (int i = 0; i < documents.size(); ++i) {
        NewDocument document;
        document.title = QStringLiteral("文档%1").arg(i);
        document.abstract = documents[i].abstract;
        document.formationDate = QDate(2020, 1, 1).addDays(i);
        for (int a = 0; a < documents[i].texts.size(); ++a)
            document.attachments << NewAttachment{QStringLiteral("a%1.txt").arg(a), QByteArray("x"), 1};
        QString error;
        if (!fileDocument(i + 1, document, &error))
            qWarning() << error;
        byKey.insert(i + 1, documents[i]);
    }
    // Counts the texts already handed out per document: the second waiting row of key 2 gets
    // texts[1]. This pairing relies on each document's rows being listed in the order of its
    // attachments.
    QMap<qint64, int> next;
    for (qint64 rowId : waitingRowIds()) {
        const WaitingAttachment attachment = readWaiting(rowId).attachment;
        const QString text = byKey[attachment.key].texts.at(next[attachment.key]++);
        QString error;
        if (!recordText(attachment, !text.isNull(), text.isNull() ? QStringLiteral("unsupported") : text,
                                  &error)) {
            qWarning() << error;
            break;
        }
    }
    return byKey;
}

QSet<qint64> searched(const QString &abstractText, bool inContents, QString *error)
{
    const SearchConditions conditions = searchConditions(documentDateRangeSql(), QString(), abstractText, inContents);
    QSqlQuery rows = findDocuments(documentSelectSql(), conditions, QDate(1949, 10, 1), QDate(2100, 12, 31), error);
    QSet<qint64> keys;
    while (rows.next())
        keys.insert(rows.value(DocumentKeyColumn).toLongLong());
    return keys;
}

QSet<qint64> scanned(const QMap<qint64, Filed> &documents, const QString &abstractText)
{
    QSet<qint64> keys;
    const QStringList fragments = abstractText.trimmed().split(QLatin1Char('+'));
    for (auto d = documents.cbegin(); d != documents.cend(); ++d) {
        bool all = true;
        for (const QString &fragment : fragments) {
            // Wildcards typed in a fragment stay wildcards, and an empty fragment becomes "%%",
            // which matches any text that is not null.
            const QString pattern = QLatin1Char('%') + fragment.trimmed() + QLatin1Char('%');
            bool found = like(d->abstract, pattern);
            // The texts and the fragment both in their compatibility forms.
            const QString folded = pattern.normalized(QString::NormalizationForm_KC);
            for (const QString &text : d->texts)
                found = found || like(text.normalized(QString::NormalizationForm_KC), folded);
            // Fragments may be found in different places, one in the abstract and another in an
            // attachment, but one found nowhere rules the document out.
            all = all && found;
        }
        if (all)
            keys.insert(d.key());
    }
    return keys;
}

