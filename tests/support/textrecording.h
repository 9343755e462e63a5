#pragma once

// The attachments' texts recorded as the program records them: through the
// store's text recorder, in its thread, each step awaited with a timeout.

#include "contenttext.h"

#include <QStringList>

// Every waiting attachment's row id; empty when the list failed or timed out.
QVector<qint64> waitingRowIds();
AttachmentRead readWaiting(qint64 rowId);
bool recordText(const WaitingAttachment &attachment, bool hasText, const QString &textOrReason,
                QString *error = nullptr);

// The statements, one after another, that take the text tables and their
// index out of a store, as if no version since the texts had written it.
// Dropping the index needs the tokenizer on the connection.
inline QStringList textTablesDropped()
{
    return {QStringLiteral("DROP TABLE ATTACHMENT_TEXT_INDEX"), QStringLiteral("DROP VIEW ATTACHMENT_TEXT_PARTS"),
            QStringLiteral("DROP TABLE ATTACHMENT_TEXT_PART"), QStringLiteral("DROP TABLE ATTACHMENT_TEXT_UNINDEXED"),
            QStringLiteral("DROP TABLE ATTACHMENT_TEXT")};
}
