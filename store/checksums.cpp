/*
 * Hashes attachment bytes with XXH3 and keeps the results in ATTACHMENT_CHECKSUM, filed by
 * document key and file name. Recording and verifying both go through storedChecksum, so the
 * values they compare have the same signed form. Writes run on the caller's query and so share its
 * transaction, while verification opens its own query on the store connection.
 */
#include "checksums.h"

#include "statement.h"
#include "tinicfgdatamodule.h"

#include <QSqlQuery>
#include <QVariant>

#define XXH_INLINE_ALL
#include <xxhash.h>

quint64 attachmentChecksum(const QByteArray &bytes)
{
    return XXH3_64bits(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The cast keeps all 64 bits, so equality still holds: a hash of 0xFFFFFFFFFFFFFFFF is kept as -1.
qint64 storedChecksum(const QByteArray &bytes)
{
    // The table keeps the checksum as SQLite's signed 64-bit integer.
    return static_cast<qint64>(attachmentChecksum(bytes));
}

bool insertChecksum(QSqlQuery &query, qint64 key, const QString &fileName, qint64 size, qint64 checksum,
                    QString *error)
{
    return runStatement(query, QStringLiteral("INSERT INTO ATTACHMENT_CHECKSUM (KB02, WENJIANMING, BYTESIZE, XXH3)"
                                              " VALUES (?, ?, ?, ?)"),
                        {key, fileName, size, checksum}, error);
}

bool recordChecksum(QSqlQuery &query, qint64 key, const QString &fileName, const QByteArray &bytes,
                    QString *error)
{
    return insertChecksum(query, key, fileName, bytes.size(), storedChecksum(bytes), error);
}

// Deletes by key alone, so the checksums of all the document's file names go together.
bool forgetChecksums(QSqlQuery &query, qint64 key, QString *error)
{
    return runStatement(query, QStringLiteral("DELETE FROM ATTACHMENT_CHECKSUM WHERE KB02 = ?"), {key}, error);
}

ChecksumVerdict verifyAttachment(qint64 key, const QString &fileName, const QByteArray &bytes)
{
    QSqlQuery query(storeConnection());
    // A store without the table (filed before checksums, or by another tool)
    // simply has nothing recorded.
    bool exists = false;
    if (!tableExists(query, QStringLiteral("ATTACHMENT_CHECKSUM"), &exists, nullptr) || !exists)
        return ChecksumVerdict::NotRecorded;
    const qint64 checksum = storedChecksum(bytes);
    bool any = false;
    bool matches = false;
    // A failed read is noted as the damage it may be; nothing is recorded then.
    if (!readRows(query, QStringLiteral("SELECT BYTESIZE, XXH3 FROM ATTACHMENT_CHECKSUM WHERE KB02 = ? AND WENJIANMING IS ?"),
                  {key, fileName}, nullptr, [&](QSqlQuery &q) {
                      any = true;
                      // Several rows may share one name, so one match is enough: with sizes 10 and
                      // 20 filed, 20 intact bytes fail the first row and match the second.
                      matches = matches || (q.value(0).toLongLong() == bytes.size() && q.value(1).toLongLong() == checksum);
                  }))
        return ChecksumVerdict::NotRecorded;
    return matches ? ChecksumVerdict::Matches : any ? ChecksumVerdict::Differs : ChecksumVerdict::NotRecorded;
}
