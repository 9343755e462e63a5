#pragma once

// The proof of the attachments' text index (textindex.h) and of the texts
// against the attachments: FTS5's integrity-check in the form that compares
// the index with its content (every part read and tokenized again), the
// parts against the texts they are cut from, and the texts against T2. Run
// by 检查 and by the daily whole-file check, each on a connection of its own
// with the text tokenizer; the check takes the write lock for its length
// (FTS5's command is a write that writes nothing) and rolls back.

#include "rawstatement.h"

#include <QMetaType>
#include <QStringList>

struct TextIndexFindings
{
    bool checked = false;     // ran to its end
    RawOutcome failure;       // why it did not: stopped, busy, damage
    bool noTexts = false;     // the store has no texts (no version since them wrote it)
    int texts = 0;            // texts of the attachments there
    QStringList missingTables;   // of the texts' tables beside ATTACHMENT_TEXT
    QString indexFault;       // FTS5's words where the index does not answer for its content
    int strayParts = 0;       // parts without their text, or of another document
    int uncutTexts = 0;       // texts whose parts do not cover them
    int staleTexts = 0;       // texts of attachments that are gone

    // The index must be emptied and made again from the texts.
    bool needsRebuild() const
    {
        return !missingTables.isEmpty() || !indexFault.isEmpty() || strayParts > 0 || uncutTexts > 0;
    }
    bool inStep() const { return checked && !needsRebuild() && staleTexts == 0; }
    // Why the index must be made again, for the record.
    QString reason() const
    {
        return indexFault.isEmpty() ? QStringLiteral("the text index is out of step with the texts") : indexFault;
    }
};
Q_DECLARE_METATYPE(TextIndexFindings)

// On a read-write connection of the caller's thread with the tokenizer.
TextIndexFindings checkTextIndex(sqlite3 *db);
