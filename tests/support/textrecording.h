#pragma once

// The attachments' texts recorded as the program records them: through the
// store's text recorder, in its thread, each step awaited with a timeout.

#include "contenttext.h"

// Every waiting attachment's row id; empty when the list failed or timed out.
QVector<qint64> waitingRowIds();
AttachmentRead readWaiting(qint64 rowId);
bool recordText(const WaitingAttachment &attachment, bool hasText, const QString &textOrReason,
                QString *error = nullptr);
