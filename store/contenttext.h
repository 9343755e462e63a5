#pragma once

// The attachments' text (ATTACHMENT_TEXT, with its index, see textindex.h)
// beside T2: what the search in the contents reads, and
// what the background extraction writes. A row belongs to one T2 row, known
// by its row id and document key (and keeps its file name); an attachment
// without a row is waiting for its text.

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVector>

class QSqlQuery;
struct sqlite3;

// The version of the extraction whose texts the store keeps: raised when it
// reads more (a new rule, a raised limit), so that the texts of an older
// one are made again. 2: NFKC, lines joined, UTF-16 without a mark, texts
// kept up to their limit. 3: pictures and pages without text read by OCR.
constexpr int textExtractorVersion = 3;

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
// The recorder's steps (textrecorder.h), each on the recorder's own
// connection db, in its thread. None marks the store damaged: the recorder
// does, in the window's thread, from damaged.
struct TextStep
{
    bool ok = false;
    bool damaged = false;
    bool indexFault = false;   // the text index's own fault (storehealth.h)
    bool yielded = false;   // cut short for the window's work, to be run again
    QString error;
};
// Every waiting attachment's row id, ascending, from T2's index alone;
// then those whose text an older extraction made (outdated of them); then
// those that wait for OCR (forOcr of them), which comes last.
struct WaitingList : TextStep
{
    QVector<qint64> rowIds;
    int waiting = 0;
    int outdated = 0;
    int forOcr = 0;
};
WaitingList listWaitingAttachments(sqlite3 *db);
// The attachment of T2 row rowId with its bytes; found false when it is
// gone or no longer waits.
struct AttachmentRead : TextStep
{
    bool found = false;
    bool forOcr = false;   // it waits for OCR: to be read with it
    WaitingAttachment attachment;
    QByteArray bytes;
};
AttachmentRead readWaitingAttachment(sqlite3 *db, qint64 rowId);
// How many texts that an earlier version indexed whole wait for their parts
// in the index (textindex.h), read without writing.
TextStep countWaitingTexts(sqlite3 *db, int *count);
// Gives the next of them its parts, in its own transaction; *left gets how
// many still wait.
TextStep indexNextWaitingText(sqlite3 *db, int *left);
// What the recorder writes of one attachment: its text (hasText,
// textOrReason UTF-8, with partial the limit that cut it short, if one did,
// or what OCR read) or the reason it has none, in place of any earlier row
// for its T2 row, only while the attachment is still there as it was read.
// With ocrLater, it waits for OCR too (ATTACHMENT_TEXT_OCR); any other
// record ends that wait. With ocrFailed, OCR could not read it: its row
// keeps what was read without, with textOrReason as the reason.
struct TextRecord
{
    WaitingAttachment attachment;
    bool hasText = false;
    QByteArray textOrReason;
    QString partial;
    bool ocrLater = false;
    bool ocrFailed = false;
};
// Writes the records in one transaction: all of them or none.
TextStep writeAttachmentTexts(sqlite3 *db, const QVector<TextRecord> &records);
// One record of a whole text, or of the reason there is none, as
// writeAttachmentTexts would write it.
TextStep writeAttachmentText(sqlite3 *db, const WaitingAttachment &attachment, bool hasText,
                             const QByteArray &textOrReason);

// Makes the texts and their index agree again, in one transaction: with
// rebuild, the index emptied and every text queued for it again (the index
// made anew where even that fails, or where its tables are missing); else
// only the texts of attachments that are gone taken out.
struct IndexRepair : TextStep
{
    bool rebuilt = false;
    int staleRemoved = 0;
};
IndexRepair repairTextIndex(sqlite3 *db, bool rebuild);
// Whether the store has texts whose index tables are missing (another
// program took them away): the index must be made again.
TextStep checkTextTables(sqlite3 *db, bool *indexLost);

// For the deletion's transaction: the text rows of document key. Where the
// index is faulty, it is emptied and its texts queued for it again in the
// same transaction (textindex.h), and *indexReset is set.
bool forgetTexts(qint64 key, QString *error, bool *indexReset);
// For the check's transaction: text rows whose attachment is gone (deleted
// or renumbered by another program); *removed, when given, gets their count.
bool forgetStaleTexts(QString *error, int *removed = nullptr);

Q_DECLARE_METATYPE(WaitingAttachment)
Q_DECLARE_METATYPE(WaitingList)
Q_DECLARE_METATYPE(AttachmentRead)
Q_DECLARE_METATYPE(TextStep)
Q_DECLARE_METATYPE(IndexRepair)
