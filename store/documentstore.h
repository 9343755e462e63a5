#pragma once

// Every statement on the document tables T1 (documents) and T2 (attachments).
// Callers hand in what the user gave; user text reaches SQL only as bound values.

#include <QDate>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class HitSets;

// ---- Import --------------------------------------------------------------

struct NewAttachment
{
    QString fileName;
    QByteArray content;
    qint64 size = 0;
};

struct NewDocument
{
    QString title;
    QString abstract;
    QDate formationDate;
    QList<NewAttachment> attachments;
};

// Takes the next key and writes the document under it, in one transaction, so
// that no other writer can take the key in between. *key gets the key, or -1
// when none could be taken. A document that could not be filed still uses its
// key up.
bool fileNewDocument(const NewDocument &document, qint64 *key, QString *error);

// ---- Search ----------------------------------------------------------------

QString documentSelectSql();     // fixed select list of the result query
// Positions in documentSelectSql()'s select list, as the grids show them.
enum DocumentColumn {
    DocumentKeyColumn,       // KB02
    ImportTimeColumn,        // DAORUSHIJIAN
    FormationDateColumn,     // XINGCHENGSHIJIAN
    TitleColumn,             // BIAOTI
    AbstractColumn,          // ZHAIYAO
    DocumentColumnCount
};
QString documentDateRangeSql();  // fixed date-range condition

struct SearchConditions
{
    QString sql;              // the condition text, placeholders only
    QStringList patterns;     // one LIKE pattern per placeholder :P0, :P1, ...
    // The condition as the count reads it, where the first rows read a
    // fragment by a condition of their own (contentmatch.h); none where the
    // count reads sql.
    std::shared_ptr<const SearchConditions> count;
    // With the content option, the documents that hold each fragment,
    // gathered once (hitsets.h) and read by the result and the count after
    // sql; none without it.
    std::shared_ptr<HitSets> hits;
};

// The abstract's fragments as the search takes them: the trimmed text split
// at every "+", each part trimmed; none for a text of white space only.
QStringList abstractFragments(const QString &abstractText);

// Builds the condition list: the date range, then the title fragment, then
// each "+"-separated abstract fragment, each as a bound pattern. With
// inContents, a fragment also matches in the text of one of the document's
// attachments, by the same LIKE (contentmatch.h).
SearchConditions searchConditions(const QString &dateRangeSql, const QString &titleText,
                                  const QString &abstractText, bool inContents = false);

// Number of documents matching (by conditions.count where it has one); -1
// when the statement fails, with the database's reason in *error.
int countDocuments(const SearchConditions &conditions, const QDate &from, const QDate &to,
                   QString *error = nullptr);

// The executed result query, newest formation date first; not active when it
// failed, with the database's reason in *error.
QSqlQuery findDocuments(const QString &selectSql, const SearchConditions &conditions,
                        const QDate &from, const QDate &to, QString *error = nullptr);

// ---- Detail ----------------------------------------------------------------

// The executed query of one document's fields; not active when it failed,
// with the database's reason in *error.
QSqlQuery documentFields(qint64 key, QString *error = nullptr);
// The attachment query text, with %1 for the key.
QString attachmentSqlTemplate();
// Positions in the attachment query's select list.
enum AttachmentColumn {
    AttachmentKeyColumn,     // KB02
    AttachmentSizeColumn,    // MB, the byte size in megabytes
    FileNameColumn,          // WENJIANMING
    DataTypeColumn,          // SHUJULEIXING
    RowIdColumn,             // T2ROWID, the row id (the bytes are read at export)
    AttachmentColumnCount
};
// The executed query of one document's attachments, on a fresh query,
// without the bytes; not active when it failed, with the database's reason
// in *error.
QSqlQuery documentAttachments(const QString &sqlTemplate, qint64 key, QString *error = nullptr);
// The bytes of the attachment row rowId of document key; false, with the
// reason in *error, when the row is gone or the read fails.
bool readAttachmentBytes(qint64 rowId, qint64 key, QByteArray *bytes, QString *error = nullptr);

// ---- Maintenance -------------------------------------------------------------

// How a change or deletion of one document ended. It is kept only when its
// statement touched exactly one T1 row; otherwise it is rolled back.
enum class RowChange {
    Done,
    Missing,     // no row has the key (deleted or changed by another writer)
    NotUnique,   // several rows have the key (a crafted file)
    Failed,      // the database refused; *error says why
};

// *rows, when given, gets the number of T1 rows the statement touched. A
// store known to be damaged is neither changed nor deleted from (Failed).
RowChange updateFormationDate(qint64 key, const QDate &date, QString *error, qint64 *rows = nullptr);
RowChange updateTitle(qint64 key, const QString &title, QString *error, qint64 *rows = nullptr);
RowChange updateAbstract(qint64 key, const QString &abstract, QString *error, qint64 *rows = nullptr);
// Deletes the T1 row and then its T2 rows with their checksums and texts,
// in one transaction.
RowChange deleteDocument(qint64 key, QString *error, qint64 *rows = nullptr);
