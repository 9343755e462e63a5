#pragma once

// 检查: every attachment of the store read and compared with its checksum
// (checksums.h), with what else a walk of the documents finds.

#include "textcheck.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct AttachmentProblem
{
    enum Kind {
        BytesDiffer,        // the bytes are not those filed
        SizeDiffers,        // the bytes do not have the recorded size
        Unreadable,         // SQLite cannot read the row
        AttachmentMissing,  // a filed attachment's row is gone
        DocumentMissing,    // attachment rows without their document
    };
    qint64 key = 0;
    QString title;
    QString fileName;
    Kind kind = BytesDiffer;
};

struct AttachmentCheckReport
{
    bool complete = false;   // false when stopped or failed
    QString error;           // why it failed, if it did
    // The document tables the file lacks (a file emptied or replaced): it
    // is no store, and nothing was written into it.
    QStringList missingTables;
    // Damage was known or met: the findings are what could be read, and
    // nothing was written.
    bool damaged = false;
    int attachments = 0;     // rows verified
    int newlyRecorded = 0;   // rows that had no checksum and got one
    QList<AttachmentProblem> problems;
    // The texts and their index, once the attachments are done in a store
    // not known to be damaged.
    TextCheckReport texts;
};

// Verifies every attachment of the store against its checksum, gives those
// without one their checksum, and clears checksums of documents deleted by
// older copies of the program; once damage is known or met it only reads.
// Another program may write meanwhile: a finding is listed only when it
// holds again in one read transaction. progress(done bytes, all bytes),
// called before each attachment is read, returns false to stop. Then the
// texts (checkStoreTexts), calling provingTexts while it waits.
AttachmentCheckReport checkAllAttachments(const std::function<bool(qint64, qint64)> &progress,
                                          const std::function<bool()> &provingTexts = {});
