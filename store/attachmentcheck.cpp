#include "attachmentcheck.h"

#include "checksums.h"
#include "statement.h"
#include "storehealth.h"
#include "storewrite.h"
#include "tinicfgdatamodule.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <memory>

namespace {

struct Recorded
{
    QString fileName;
    qint64 size;
    qint64 checksum;
    bool used = false;
};

struct Row
{
    qint64 rowid;
    qint64 key;
    QString fileName;
    qint64 declaredSize;
    qint64 length;
};

struct NewChecksum
{
    qint64 key;
    QString fileName;
    qint64 size;
    qint64 checksum;
};

// The findings about one document's attachments, row by row.
class DocumentCheck
{
public:
    DocumentCheck(qint64 key, bool hasDocument, const QString &title, QList<Recorded> filed)
        : key(key), hasDocument(hasDocument), title(title), filed(std::move(filed))
    {
    }

    // bytes is null when the row could not be read.
    void row(const QString &fileName, qint64 declaredSize, const QByteArray *bytes)
    {
        anyRows = true;
        if (!bytes) {
            problem(fileName, AttachmentProblem::Unreadable);
            takeByName(fileName);
            return;
        }
        if (!hasDocument)
            return;   // reported once per document in finish()
        const qint64 checksum = storedChecksum(*bytes);
        bool matched = false;
        for (Recorded &r : filed) {
            if (!r.used && r.fileName == fileName && r.size == bytes->size() && r.checksum == checksum) {
                r.used = matched = true;
                break;
            }
        }
        const bool sizeDiffers = bytes->size() != declaredSize;
        if (matched) {
            if (sizeDiffers)
                problem(fileName, AttachmentProblem::SizeDiffers);
        } else if (takeByName(fileName)) {
            problem(fileName, AttachmentProblem::BytesDiffer);
        } else if (sizeDiffers) {
            problem(fileName, AttachmentProblem::SizeDiffers);
        } else {
            fresh << NewChecksum{key, fileName, bytes->size(), checksum};
        }
    }

    // Attachment rows without their document; filed attachments whose rows
    // are gone. A document wholly gone leaves only stale checksums.
    void finish()
    {
        if (!hasDocument) {
            if (anyRows)
                problem(QString(), AttachmentProblem::DocumentMissing);
            else
                stale = !filed.isEmpty();
            return;
        }
        for (const Recorded &r : filed)
            if (!r.used)
                problem(r.fileName, AttachmentProblem::AttachmentMissing);
    }

    QList<AttachmentProblem> problems;
    QList<NewChecksum> fresh;
    bool stale = false;

private:
    void problem(const QString &fileName, AttachmentProblem::Kind kind)
    {
        problems << AttachmentProblem{key, title, fileName, kind};
    }
    // Marks the first unused checksum filed under fileName as accounted for.
    bool takeByName(const QString &fileName)
    {
        for (Recorded &r : filed) {
            if (!r.used && r.fileName == fileName) {
                r.used = true;
                return true;
            }
        }
        return false;
    }

    qint64 key;
    bool hasDocument;
    QString title;
    QList<Recorded> filed;
    bool anyRows = false;
};

const QString contentSql = QStringLiteral("SELECT KB02, WENJIANMING, SHUJU FROM T2 WHERE rowid = ?");

// Reads the bytes of the listed row. Gone, or now another document's row
// (its row id reused), gives false with *moved set; a failed read gives
// false with *moved clear.
bool readContent(QSqlQuery &content, const Row &row, QByteArray *bytes, bool *moved, bool *readFailed)
{
    *moved = false;
    if (!runStatement(content, contentSql, {row.rowid}, nullptr)) {
        *readFailed = true;
        return false;
    }
    if (!content.next()) {
        if (content.lastError().isValid()) {
            noteStoreError(content.lastError());
            *readFailed = true;
        } else {
            *moved = true;
        }
        content.finish();
        return false;
    }
    if (content.value(0).toLongLong() != row.key || content.value(1).toString() != row.fileName) {
        *moved = true;
        content.finish();
        return false;
    }
    *bytes = content.value(2).toByteArray();
    content.finish();
    return true;
}

} // namespace

namespace {

// One document read again, whole, inside the caller's read transaction.
bool recheckDocument(QSqlQuery &query, qint64 key, bool *readFailed, std::unique_ptr<DocumentCheck> *result,
                     QString *error)
{
    bool hasDocument = false;
    QString title;
    QList<Row> rows;
    QList<Recorded> filed;
    bool hasChecksums = false;
    if (!readRows(query, QStringLiteral("SELECT BIAOTI FROM T1 WHERE KB02 = ?"), {key}, error,
                  [&](QSqlQuery &q) {
                      hasDocument = true;
                      title = q.value(0).toString();
                  })
        || !readRows(query, QStringLiteral("SELECT rowid, WENJIANMING, BYTESIZE FROM T2 WHERE KB02 = ? ORDER BY rowid"),
                     {key}, error,
                     [&](QSqlQuery &q) {
                         rows << Row{q.value(0).toLongLong(), key, q.value(1).toString(), q.value(2).toLongLong(), 0};
                     })
        || !tableExists(query, QStringLiteral("ATTACHMENT_CHECKSUM"), &hasChecksums, error)
        || (hasChecksums
            && !readRows(query, QStringLiteral("SELECT WENJIANMING, BYTESIZE, XXH3 FROM ATTACHMENT_CHECKSUM WHERE KB02 = ?"),
                         {key}, error, [&](QSqlQuery &q) {
                             filed << Recorded{q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toLongLong()};
                         })))
        return false;
    auto check = std::make_unique<DocumentCheck>(key, hasDocument, title, filed);
    QSqlQuery content(storeConnection());
    content.setForwardOnly(true);
    for (const Row &row : rows) {
        QByteArray bytes;
        bool moved = false;
        const bool read = readContent(content, row, &bytes, &moved, readFailed);
        check->row(row.fileName, row.declaredSize, read ? &bytes : nullptr);
    }
    check->finish();
    *result = std::move(check);
    return true;
}

} // namespace

AttachmentCheckReport checkAllAttachments(const std::function<bool(qint64, qint64)> &progress,
                                          const std::function<bool()> &provingTexts)
{
    // 检查 reads everything and may create the checksum table: the
    // background check and the text recording wait, so that neither holds
    // the file or competes for the disk.
    const CheckPause pause = storeModule()->pauseCheck();
    AttachmentCheckReport report;
    QSqlDatabase db = storeConnection();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool readFailed = false;
    const auto failed = [&] {
        report.damaged = storeHealth()->isDamaged();
        return report;
    };

    // The lists in one read transaction, so that they agree with each other.
    QHash<qint64, QString> titles;
    QList<Row> rows;
    QHash<qint64, QList<Recorded>> recorded;
    qint64 total = 0;
    bool hasChecksums = false;
    const bool listed = inReadTransaction(db, &report.error, [&] {
        bool ok = true;
        // A file without the document tables is no store: it gets none of ours.
        for (const QString &table : {QStringLiteral("T1"), QStringLiteral("T2")}) {
            bool exists = false;
            ok = ok && tableExists(query, table, &exists, &report.error);
            if (ok && !exists)
                report.missingTables << table;
        }
        ok = ok && report.missingTables.isEmpty()
             && readRows(query, QStringLiteral("SELECT KB02, BIAOTI FROM T1"), {}, &report.error,
                         [&](QSqlQuery &q) { titles.insert(q.value(0).toLongLong(), q.value(1).toString()); })
             && readRows(query,
                         QStringLiteral("SELECT rowid, KB02, WENJIANMING, BYTESIZE, length(SHUJU) FROM T2 ORDER BY KB02, rowid"),
                         {}, &report.error,
                         [&](QSqlQuery &q) {
                             rows << Row{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString(),
                                         q.value(3).toLongLong(), q.value(4).toLongLong()};
                             total += rows.last().length;
                         })
             && tableExists(query, QStringLiteral("ATTACHMENT_CHECKSUM"), &hasChecksums, &report.error)
             && (!hasChecksums
                 || readRows(query, QStringLiteral("SELECT KB02, WENJIANMING, BYTESIZE, XXH3 FROM ATTACHMENT_CHECKSUM"), {},
                             &report.error, [&](QSqlQuery &q) {
                                 recorded[q.value(0).toLongLong()]
                                     << Recorded{q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toLongLong()};
                             }));
        query.finish();
        return ok;
    });
    if (!listed)
        return failed();

    // Every attachment, one at a time and outside any transaction, so that
    // a long check never holds up another program's writes.
    QList<qint64> keys;   // in the order of the rows, then those with checksums only
    QHash<qint64, QList<const Row *>> rowsOf;
    for (const Row &row : rows) {
        if (!rowsOf.contains(row.key))
            keys << row.key;
        rowsOf[row.key] << &row;
    }
    for (auto it = recorded.cbegin(); it != recorded.cend(); ++it)
        if (!rowsOf.contains(it.key()))
            keys << it.key();

    QList<NewChecksum> fresh;
    QList<qint64> stale;
    QList<qint64> doubtful;   // keys whose findings must hold again
    qint64 done = 0;
    QSqlQuery content(db);
    content.setForwardOnly(true);
    for (qint64 key : keys) {
        DocumentCheck check(key, titles.contains(key), titles.value(key), recorded.value(key));
        bool moved = false;
        for (const Row *row : rowsOf.value(key)) {
            if (progress && !progress(done, total))
                return report;
            ++report.attachments;
            QByteArray bytes;
            bool rowMoved = false;
            const bool read = readContent(content, *row, &bytes, &rowMoved, &readFailed);
            moved = moved || rowMoved;
            check.row(row->fileName, row->declaredSize, read ? &bytes : nullptr);
            done += row->length;
        }
        check.finish();
        if (moved || !check.problems.isEmpty())
            doubtful << key;
        else if (check.stale)
            stale << key;
        else
            fresh << check.fresh;
    }
    if (progress)
        progress(total, total);

    // Findings are listed only when they hold again in one consistent read:
    // another program may have deleted a document or reused its row ids.
    const bool rechecked = doubtful.isEmpty() || inReadTransaction(db, &report.error, [&] {
        for (qint64 key : doubtful) {
            std::unique_ptr<DocumentCheck> again;
            if (!recheckDocument(query, key, &readFailed, &again, &report.error)) {
                query.finish();
                return false;
            }
            report.problems << again->problems;
            if (again->problems.isEmpty()) {
                if (again->stale)
                    stale << key;
                else
                    fresh << again->fresh;
            }
        }
        query.finish();
        return true;
    });
    if (!rechecked)
        return failed();
    std::stable_sort(report.problems.begin(), report.problems.end(),
                     [](const AttachmentProblem &a, const AttachmentProblem &b) { return a.key < b.key; });

    // Nothing is written once damage is known or met, nor after any failed read.
    report.damaged = storeHealth()->isDamaged();
    if (!report.damaged && !readFailed && (!fresh.isEmpty() || !stale.isEmpty())) {
        // Only for rows and documents as they are now: another program may
        // have deleted them since they were read.
        const QString record = QStringLiteral("INSERT INTO ATTACHMENT_CHECKSUM (KB02, WENJIANMING, BYTESIZE, XXH3)"
                                              " SELECT ?, ?, ?, ? WHERE EXISTS"
                                              " (SELECT 1 FROM T2 WHERE KB02 = ? AND WENJIANMING IS ?)");
        const QString clear = QStringLiteral("DELETE FROM ATTACHMENT_CHECKSUM WHERE KB02 = ?"
                                             " AND NOT EXISTS (SELECT 1 FROM T1 WHERE KB02 = ?)"
                                             " AND NOT EXISTS (SELECT 1 FROM T2 WHERE KB02 = ?)");
        const bool written = writeToStore(&report.error, [&] {
            bool ok = true;
            for (const NewChecksum &c : fresh)
                ok = ok && runStatement(query, record, {c.key, c.fileName, c.size, c.checksum, c.key, c.fileName},
                                        &report.error);
            for (qint64 key : stale)
                ok = ok && runStatement(query, clear, {key, key, key}, &report.error);
            return ok;
        });
        if (!written)
            return failed();
        report.newlyRecorded = fresh.size();
    }
    if (!report.damaged) {
        report.texts = checkStoreTexts(provingTexts);
        report.damaged = storeHealth()->isDamaged();
        if (report.damaged)
            return report;
    }
    report.complete = true;
    return report;
}
