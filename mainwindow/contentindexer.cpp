#include "contentindexer.h"

#include "storehealth.h"
#include "tinicfgdatamodule.h"

#include <QFileInfo>
#include <QTimer>
#include <QtConcurrent>

namespace {

QString outcomeName(ExtractionResult::Outcome outcome)
{
    switch (outcome) {
    case ExtractionResult::Text: return QStringLiteral("text");
    case ExtractionResult::Unsupported: return QStringLiteral("unsupported");
    case ExtractionResult::Unreadable: return QStringLiteral("unreadable");
    case ExtractionResult::Limit: return QStringLiteral("limit");
    case ExtractionResult::Crashed: return QStringLiteral("crashed");
    case ExtractionResult::Cancelled: return QStringLiteral("cancelled");
    case ExtractionResult::NotStarted: return QStringLiteral("not started");
    }
    return QString();
}

} // namespace

ContentIndexer::ContentIndexer(QObject *parent) : QObject(parent)
{
    job.setTextUndecoded(true);
    connect(&job, &ExtractionJob::finished, this, &ContentIndexer::extracted);
    connect(&reading, &QFutureWatcher<AttachmentRead>::finished, this, &ContentIndexer::attachmentRead);
    connect(&writing, &QFutureWatcher<TextStep>::finished, this, &ContentIndexer::textWritten);
}

ContentIndexer::~ContentIndexer()
{
    // The pool thread's step ends on its own; the store outlives the window.
    reading.waitForFinished();
    writing.waitForFinished();
}

bool ContentIndexer::isRunning() const
{
    return job.isRunning() || stepPending;
}

void ContentIndexer::resume()
{
    if (isRunning()) {
        lookAgain = true;
        return;
    }
    startNext();
}

void ContentIndexer::startNext()
{
    lookAgain = false;
    // Without the helper no attachment is read: all of them wait for it.
    if (!QFileInfo::exists(job.helperProgram()))
        helperMissing = true;
    if (helperMissing || !storeTakesText()) {
        reportWaiting(waitingAttachmentCount());
        return;
    }
    // The text tables of a store that an older version filed into.
    storeModule()->upgradeStore();
    stepPending = true;
    reading.setFuture(QtConcurrent::run(readWaitingAttachment, storeModule()->path(), triedUpTo));
}

void ContentIndexer::attachmentRead()
{
    stepPending = false;
    const AttachmentRead read = reading.result();
    if (!read.ok) {
        stepFailed(read);
        return;
    }
    reportWaiting(read.waiting);
    if (!read.found) {
        if (lookAgain)
            startNext();
        return;
    }
    current = read.attachment;
    triedUpTo = current.rowId;
    job.startWithBytes(read.bytes, QFileInfo(current.fileName).suffix().toLower());
}

void ContentIndexer::extracted(const ExtractionResult &result)
{
    // Not the attachment's fault: it waits for the next start.
    if (result.outcome == ExtractionResult::Cancelled)
        return;
    if (result.outcome == ExtractionResult::NotStarted) {
        helperMissing = true;
        reportWaiting(waitingAttachmentCount());
        return;
    }
    if (!storeTakesText()) {
        reportWaiting(waitingAttachmentCount());
        return;
    }
    writePause.emplace(storeModule()->check());
    stepPending = true;
    if (result.outcome == ExtractionResult::Text) {
        writing.setFuture(QtConcurrent::run(writeAttachmentUtf8, storeHandle(), current, result.utf8));
    } else {
        const QString reason = outcomeName(result.outcome) + QStringLiteral(": ") + result.reason;
        writing.setFuture(QtConcurrent::run(writeAttachmentText, storeHandle(), current, false, reason));
    }
}

void ContentIndexer::textWritten()
{
    stepPending = false;
    writePause.reset();
    const TextStep written = writing.result();
    if (!written.ok) {
        // This one waits for the next start; the others for the next look
        // (after a search or an import), not for the same failure in turn.
        stepFailed(written);
        return;
    }
    reportWaiting(written.waiting);
    // From the event loop, so that the window paints between attachments.
    QTimer::singleShot(0, this, &ContentIndexer::startNext);
}

void ContentIndexer::stepFailed(const TextStep &step)
{
    if (step.damaged)
        storeHealth()->markDamaged(step.error);
    reportWaiting(waitingAttachmentCount());
}

void ContentIndexer::reportWaiting(int count)
{
    emit waitingChanged(count);
}
