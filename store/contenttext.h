#pragma once

// The attachments' text (ATTACHMENT_TEXT, with its index ATTACHMENT_TEXT_FTS,
// see texttokenizer.h) beside T2: what the search in the contents reads, and
// what the background extraction writes. A row belongs to one T2 row, known
// by its row id and document key (and keeps its file name); an attachment
// without a row is waiting for its text.

#include <QByteArray>
#include <QString>
#include <QVector>

class QSqlQuery;
struct sqlite3;

struct WaitingAttachment
{
    qint64 rowId = -1;   // T2's row id
    qint64 key = -1;
    QString fileName;
};

// Whether text may be written now: the store is neither damaged nor read-only.
bool storeTakesText();
// Whether the store has the text tables and their indexes (one that could
// not be written since an older version filed into it has not).
bool storeHasTexts();

// The number of attachments without a text row (every attachment where the
// store has no text tables); -1 when it cannot be read.
int waitingAttachmentCount(QString *error = nullptr);
// Records the text of the attachment, or (hasText false) the reason it has
// none, in place of any earlier row for its T2 row, on the window's thread
// (writeAttachmentText with the checks of every write). Only while the
// attachment is still there as it was read.
bool recordAttachmentText(const WaitingAttachment &attachment, bool hasText, const QString &textOrReason,
                          QString *error);

// The extraction's steps for a pool thread, so that reading a large
// attachment or indexing a long text never holds up the window. Each holds storeGate()
// for its duration. The reads open a read-only connection of their own to
// the store file; the write runs on the program's own connection (its
// SQLite handle), so that it never waits for a read of the window's. None
// marks the store damaged: the caller does, from damaged.
struct TextStep
{
    bool ok = false;
    bool damaged = false;
    QString error;
};
// Every waiting attachment's row id, ascending, from T2's index alone.
struct WaitingList : TextStep
{
    QVector<qint64> rowIds;
};
WaitingList listWaitingAttachments(const QString &storePath);
// The attachment of T2 row rowId with its bytes; found false when it is
// gone or no longer waits.
struct AttachmentRead : TextStep
{
    bool found = false;
    WaitingAttachment attachment;
    QByteArray bytes;
};
AttachmentRead readWaitingAttachment(const QString &storePath, qint64 rowId);
TextStep writeAttachmentText(sqlite3 *store, const WaitingAttachment &attachment, bool hasText,
                             const QString &textOrReason);
// The same with the text as UTF-8, decoded here (invalid bytes replaced).
TextStep writeAttachmentUtf8(sqlite3 *store, const WaitingAttachment &attachment, const QByteArray &utf8);
// The program's connection's SQLite handle, for writeAttachmentText.
sqlite3 *storeHandle();

// For the deletion's transaction, on its query: the text rows of document key.
bool forgetTexts(QSqlQuery &query, qint64 key, QString *error);
// Whether forgetStaleTexts would remove any (false when that cannot be read).
bool hasStaleTexts();
// For the check's transaction: text rows whose attachment is gone (deleted
// or renumbered by another program); *removed, when given, gets their count.
bool forgetStaleTexts(QSqlQuery &query, QString *error, int *removed = nullptr);
