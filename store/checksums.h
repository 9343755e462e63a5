#pragma once

// Checksums of the attachment bytes, kept in a table of their own
// (ATTACHMENT_CHECKSUM) beside T2, which stays as it is: older copies of the
// program never look at the table. XXH3 (64 bits) guards against damage, not
// against an attacker, and hashes at memory speed, so filing stays as fast.

#include <QByteArray>
#include <QString>

class QSqlQuery;

quint64 attachmentChecksum(const QByteArray &bytes);
// As the table keeps it: SQLite's signed 64-bit integer.
qint64 storedChecksum(const QByteArray &bytes);

// For the import's and the deletion's transactions, on their query.
bool recordChecksum(QSqlQuery &query, qint64 key, const QString &fileName, const QByteArray &bytes,
                    QString *error);
bool forgetChecksums(QSqlQuery &query, qint64 key, QString *error);
// For 检查's transaction: a checksum worked out before.
bool insertChecksum(QSqlQuery &query, qint64 key, const QString &fileName, qint64 size, qint64 checksum,
                    QString *error);

enum class ChecksumVerdict { NotRecorded, Matches, Differs };

// Compares an attachment's bytes, as read for the export, with the checksum
// recorded at import. Stores without checksums give NotRecorded.
ChecksumVerdict verifyAttachment(qint64 key, const QString &fileName, const QByteArray &bytes);
