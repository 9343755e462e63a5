#include "checksums.h"

#include "storehealth.h"
#include "tinicfgdatamodule.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {

bool run(QSqlQuery &query, const QString &sql, const QVariantList &binds, QString *error)
{
    if (query.prepare(sql)) {
        for (const QVariant &value : binds)
            query.addBindValue(value);
        if (query.exec())
            return true;
    }
    noteStoreError(query.lastError());
    if (error)
        *error = errorReason(query.lastError());
    return false;
}

bool insertChecksum(QSqlQuery &query, qint64 key, const QString &fileName, qint64 size, qint64 checksum,
                    QString *error)
{
    return run(query, QStringLiteral("INSERT INTO ATTACHMENT_CHECKSUM (KB02, WENJIANMING, BYTESIZE, XXH3)"
                                     " VALUES (?, ?, ?, ?)"),
               {key, fileName, size, checksum}, error);
}

bool deleteChecksums(QSqlQuery &query, qint64 key, QString *error)
{
    return run(query, QStringLiteral("DELETE FROM ATTACHMENT_CHECKSUM WHERE KB02 = ?"), {key}, error);
}

// The table keeps the checksum as SQLite's signed 64-bit integer.
qint64 stored(quint64 checksum)
{
    return static_cast<qint64>(checksum);
}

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

// Marks the first unused checksum filed under fileName as accounted for;
// false when there is none.
bool takeByName(QList<Recorded> &filed, const QString &fileName)
{
    for (Recorded &r : filed) {
        if (!r.used && r.fileName == fileName) {
            r.used = true;
            return true;
        }
    }
    return false;
}

} // namespace

quint64 attachmentChecksum(const QByteArray &bytes)
{
    return XXH3_64bits(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool ensureChecksumTable(QSqlQuery &query, QString *error)
{
    return run(query, QStringLiteral("CREATE TABLE IF NOT EXISTS ATTACHMENT_CHECKSUM ("
                                     " KB02 INTEGER NOT NULL, WENJIANMING TEXT,"
                                     " BYTESIZE INTEGER NOT NULL, XXH3 INTEGER NOT NULL)"), {}, error)
           && run(query, QStringLiteral("CREATE INDEX IF NOT EXISTS ATTACHMENT_CHECKSUM_KB02"
                                        " ON ATTACHMENT_CHECKSUM (KB02)"), {}, error);
}

bool recordChecksum(QSqlQuery &query, qint64 key, const QString &fileName, const QByteArray &bytes,
                    QString *error)
{
    return insertChecksum(query, key, fileName, bytes.size(), stored(attachmentChecksum(bytes)), error);
}

bool forgetChecksums(QSqlQuery &query, qint64 key, QString *error)
{
    return ensureChecksumTable(query, error) && deleteChecksums(query, key, error);
}

ChecksumVerdict verifyAttachment(qint64 key, const QString &fileName, const QByteArray &bytes)
{
    QSqlQuery query(storeConnection());
    // A store without the table (filed before checksums, or by another tool)
    // simply has nothing recorded.
    if (!query.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'ATTACHMENT_CHECKSUM'"))
        || !query.next())
        return ChecksumVerdict::NotRecorded;
    if (!run(query, QStringLiteral("SELECT BYTESIZE, XXH3 FROM ATTACHMENT_CHECKSUM WHERE KB02 = ? AND WENJIANMING IS ?"),
             {key, fileName}, nullptr))
        return ChecksumVerdict::NotRecorded;
    const qint64 checksum = stored(attachmentChecksum(bytes));
    bool any = false;
    while (query.next()) {
        any = true;
        if (query.value(0).toLongLong() == bytes.size() && query.value(1).toLongLong() == checksum)
            return ChecksumVerdict::Matches;
    }
    return any ? ChecksumVerdict::Differs : ChecksumVerdict::NotRecorded;
}

AttachmentCheckReport checkAllAttachments(const std::function<bool(qint64, qint64)> &progress)
{
    AttachmentCheckReport report;
    QSqlDatabase db = storeConnection();
    QSqlQuery query(db);
    query.setForwardOnly(true);

    // A damaged store is only read: nothing is recorded into it.
    const bool record = !storeHealth()->isDamaged();
    if (record && !ensureChecksumTable(query, &report.error))
        return report;

    QHash<qint64, QString> titles;
    if (!run(query, QStringLiteral("SELECT KB02, BIAOTI FROM T1"), {}, &report.error))
        return report;
    while (query.next())
        titles.insert(query.value(0).toLongLong(), query.value(1).toString());

    QList<Row> rows;
    qint64 total = 0;
    if (!run(query, QStringLiteral("SELECT rowid, KB02, WENJIANMING, BYTESIZE, length(SHUJU) FROM T2 ORDER BY KB02, rowid"),
             {}, &report.error))
        return report;
    while (query.next()) {
        rows << Row{query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toString(),
                    query.value(3).toLongLong(), query.value(4).toLongLong()};
        total += rows.last().length;
    }

    // What was filed, per document. A store that never had the table (and is
    // damaged, so it gets none) has nothing recorded.
    QHash<qint64, QList<Recorded>> recorded;
    if (run(query, QStringLiteral("SELECT KB02, WENJIANMING, BYTESIZE, XXH3 FROM ATTACHMENT_CHECKSUM"), {}, nullptr)) {
        while (query.next())
            recorded[query.value(0).toLongLong()] << Recorded{query.value(1).toString(), query.value(2).toLongLong(),
                                                              query.value(3).toLongLong()};
    }
    query.finish();

    const auto problem = [&](qint64 key, const QString &fileName, AttachmentProblem::Kind kind) {
        report.problems << AttachmentProblem{key, titles.value(key), fileName, kind};
    };

    struct NewChecksum
    {
        qint64 key;
        QString fileName;
        qint64 size;
        qint64 checksum;
    };
    QList<NewChecksum> fresh;
    QHash<qint64, bool> keysWithRows;
    qint64 done = 0;
    QSqlQuery content(db);
    content.setForwardOnly(true);
    for (const Row &row : rows) {
        if (progress && !progress(done, total))
            return report;
        keysWithRows.insert(row.key, true);
        ++report.attachments;
        // One row at a time: a damaged row is reported and the rest go on.
        if (!run(content, QStringLiteral("SELECT SHUJU FROM T2 WHERE rowid = ?"), {row.rowid}, nullptr)
            || !content.next()) {
            problem(row.key, row.fileName, AttachmentProblem::Unreadable);
            takeByName(recorded[row.key], row.fileName);
            done += row.length;
            continue;
        }
        const QByteArray bytes = content.value(0).toByteArray();
        content.finish();
        done += row.length;
        if (!titles.contains(row.key))
            continue;   // reported once per document below
        const qint64 checksum = stored(attachmentChecksum(bytes));
        QList<Recorded> &filed = recorded[row.key];
        bool matched = false;
        for (Recorded &r : filed) {
            if (!r.used && r.fileName == row.fileName && r.size == bytes.size() && r.checksum == checksum) {
                r.used = matched = true;
                break;
            }
        }
        const bool sizeDiffers = bytes.size() != row.declaredSize;
        if (matched) {
            if (sizeDiffers)
                problem(row.key, row.fileName, AttachmentProblem::SizeDiffers);
            continue;
        }
        if (takeByName(filed, row.fileName))
            problem(row.key, row.fileName, AttachmentProblem::BytesDiffer);
        else if (sizeDiffers)
            problem(row.key, row.fileName, AttachmentProblem::SizeDiffers);
        else
            fresh << NewChecksum{row.key, row.fileName, bytes.size(), checksum};
    }
    if (progress)
        progress(total, total);

    // Attachment rows whose document is gone, once per document.
    QList<qint64> stale;
    for (auto it = keysWithRows.cbegin(); it != keysWithRows.cend(); ++it)
        if (!titles.contains(it.key()))
            problem(it.key(), QString(), AttachmentProblem::DocumentMissing);
    // Filed attachments whose rows are gone; checksums of documents that are
    // wholly gone were left by an older copy's deletion.
    for (auto it = recorded.cbegin(); it != recorded.cend(); ++it) {
        if (!titles.contains(it.key())) {
            if (!keysWithRows.contains(it.key()))
                stale << it.key();
            continue;
        }
        for (const Recorded &r : it.value())
            if (!r.used)
                problem(it.key(), r.fileName, AttachmentProblem::AttachmentMissing);
    }

    if (record && (!fresh.isEmpty() || !stale.isEmpty())) {
        const CheckPause pause = storeModule()->pauseCheck();
        if (!db.transaction()) {
            report.error = db.lastError().text();
            return report;
        }
        bool ok = true;
        for (const NewChecksum &c : fresh)
            ok = ok && insertChecksum(query, c.key, c.fileName, c.size, c.checksum, &report.error);
        for (qint64 key : stale)
            ok = ok && deleteChecksums(query, key, &report.error);
        if (!ok || !db.commit()) {
            if (ok)
                report.error = db.lastError().text();
            db.rollback();
            return report;
        }
        report.newlyRecorded = fresh.size();
    }
    std::stable_sort(report.problems.begin(), report.problems.end(),
                     [](const AttachmentProblem &a, const AttachmentProblem &b) { return a.key < b.key; });
    report.complete = true;
    return report;
}
