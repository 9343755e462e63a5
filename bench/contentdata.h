#pragma once

// The content benchmark's data: the attachments' texts, about 10 KB of
// Chinese with Latin, numbers and dates, generated from a seed per document;
// the stores filed and indexed through the program's own store connection;
// and a text PDF of about 50 MB.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace bench {

// Raised whenever what is generated changes: a store or PDF of another
// format is made again.
constexpr int contentFormat = 3;
constexpr quint64 contentSeed = 20260101;
constexpr int contentTextBytes = 10240;   // UTF-8 per attachment, about

// The searches: a two-character word, three words joined by "+" as the
// search tab takes them, and a six-character phrase.
inline QString shortFragment() { return QStringLiteral("抵押"); }
inline QString threeFragments() { return QStringLiteral("贷款+银行+抵押"); }
inline QString longFragment() { return QStringLiteral("房屋租赁合同"); }
// The three fragments' two common words, each alone.
inline QStringList commonFragments() { return {QStringLiteral("贷款"), QStringLiteral("银行")}; }

// The query shapes measured beside Xapian: a single character, a common
// word, a rare one, a six-character phrase, three words, a common English
// word and a word no text holds.
struct QueryShape
{
    QString id;
    QString fragments;   // joined by "+", as the search tab takes them
    QString what;
};
inline QVector<QueryShape> queryShapes()
{
    return {{QStringLiteral("q-one"), QStringLiteral("租"), QStringLiteral("1 character")},
            {QStringLiteral("q-common"), QStringLiteral("贷款"), QStringLiteral("common")},
            {QStringLiteral("q-rare"), QStringLiteral("文体"), QStringLiteral("rare")},
            {QStringLiteral("q-phrase"), QStringLiteral("房屋租赁合同"), QStringLiteral("6 characters")},
            {QStringLiteral("q-three"), QStringLiteral("贷款+银行+抵押"), QStringLiteral("three words")},
            {QStringLiteral("q-english"), QStringLiteral("invoice"), QStringLiteral("common English word")},
            {QStringLiteral("q-none"), QStringLiteral("量子计算"), QStringLiteral("no hit")}};
}

// The text of document key's attachment.
QString attachmentText(int key);

// What a generated store holds, written beside it (meta.txt) once complete.
using ContentMeta = QMap<QString, QString>;

struct ContentStore
{
    QString folder;   // holds shuju.db3 and meta.txt
    ContentMeta meta;
};

// The store of documents documents, each with one .txt attachment of
// attachmentText(key) and its text recorded, made in a folder under root
// named by the size, contentFormat and the program's schema, or found
// there complete from an earlier run. Other stores of that size under root
// are removed. The meta holds the store's size before and after the texts
// were recorded, and the bytes of each table and index ("bytes:NAME", from
// sqlite3's dbstat).
ContentStore contentStore(const QString &root, int documents, const QString &sqlite3);

// Adds to the store's meta, for each fragments (the search tab's text, "+"
// between its parts) not counted yet, from the texts made again: "checked:F",
// the documents whose abstract or text holds each part of F; "unchecked:F",
// those whose abstract does; "texts:F", the texts that hold every part.
void addShares(ContentStore &store, const QStringList &fragments);

// A PDF of at most maxBytes and nearly that size: pages of generated text,
// Chinese in a CID font without a ToUnicode table (GBK codes through
// poppler-data's CMap), Latin in Helvetica, uncompressed, made with the
// test support's PDF writer. Kept when path exists.
void writeTextPdf(const QString &path, qint64 maxBytes);

// The store at storePath with one more document, whose attachment is the
// file at attachmentPath: filed, its text not yet extracted.
void fileWaitingDocument(const QString &storePath, const QString &attachmentPath);

// The sizes of the store's tables and indexes in bytes, by name, from
// SQLite's dbstat through the sqlite3 shell; empty without it.
QMap<QString, qint64> storeObjectBytes(const QString &sqlite3, const QString &storePath);

} // namespace bench
