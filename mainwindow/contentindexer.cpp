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
    connect(&listing, &QFutureWatcher<WaitingList>::finished, this, &ContentIndexer::listed);
    connect(&reading, &QFutureWatcher<AttachmentRead>::finished, this, &ContentIndexer::attachmentRead);
    connect(&writing, &QFutureWatcher<TextStep>::finished, this, &ContentIndexer::textWritten);
}

ContentIndexer::~ContentIndexer()
{
    // The pool thread's step ends on its own; the store outlives the window.
    listing.waitForFinished();
    reading.waitForFinished();
    writing.waitForFinished();
}

bool ContentIndexer::isRunning() const
{
    return running;
}

void ContentIndexer::resume()
{
    // Something may have been filed: the run in progress lists again.
    listAgain = true;
    if (!running)
        startNext();
}

void ContentIndexer::startNext()
{
    // Without the helper no attachment is read: all of them wait for it.
    if (!QFileInfo::exists(job.helperProgram()))
        helperMissing = true;
    if (helperMissing || !storeTakesText()) {
        stop(waitingAttachmentCount());
        return;
    }
    running = true;
    // The text tables of a store that an older version filed into.
    storeModule()->upgradeStore();
    if (listAgain) {
        listAgain = false;
        listing.setFuture(QtConcurrent::run(listWaitingAttachments, storeModule()->path()));
        return;
    }
    if (queue.isEmpty()) {
        stop(waiting);
        return;
    }
    reading.setFuture(QtConcurrent::run(readWaitingAttachment, storeModule()->path(), queue.takeFirst()));
}

void ContentIndexer::listed()
{
    const WaitingList list = listing.result();
    if (!list.ok) {
        stepFailed(list);
        return;
    }
    waiting = list.rowIds.size();
    queue.clear();
    for (qint64 rowId : list.rowIds)
        if (!tried.contains(rowId))
            queue << rowId;
    emit waitingChanged(waiting);
    startNext();
}

void ContentIndexer::attachmentRead()
{
    const AttachmentRead read = reading.result();
    if (!read.ok) {
        stepFailed(read);
        return;
    }
    if (!read.found) {
        // Deleted, or given its text elsewhere, since it was listed.
        emit waitingChanged(waiting = qMax(0, waiting - 1));
        QTimer::singleShot(0, this, &ContentIndexer::startNext);
        return;
    }
    current = read.attachment;
    tried.insert(current.rowId);
    job.startWithBytes(read.bytes, QFileInfo(current.fileName).suffix().toLower());
}

void ContentIndexer::extracted(const ExtractionResult &result)
{
    // Not the attachment's fault: it waits for the next start.
    if (result.outcome == ExtractionResult::Cancelled) {
        running = false;
        return;
    }
    if (result.outcome == ExtractionResult::NotStarted) {
        helperMissing = true;
        stop(waitingAttachmentCount());
        return;
    }
    if (!storeTakesText()) {
        stop(waitingAttachmentCount());
        return;
    }
    writePause.emplace(storeModule()->check());
    if (result.outcome == ExtractionResult::Text) {
        writing.setFuture(QtConcurrent::run(writeAttachmentUtf8, storeHandle(), current, result.utf8));
    } else {
        const QString reason = outcomeName(result.outcome) + QStringLiteral(": ") + result.reason;
        writing.setFuture(QtConcurrent::run(writeAttachmentText, storeHandle(), current, false, reason));
    }
}

void ContentIndexer::textWritten()
{
    writePause.reset();
    const TextStep written = writing.result();
    if (!written.ok) {
        // This one waits for the next start; the others for the next look
        // (after a search or a filing), not for the same failure in turn.
        stepFailed(written);
        return;
    }
    emit waitingChanged(waiting = qMax(0, waiting - 1));
    // From the event loop, so that the window paints between attachments.
    QTimer::singleShot(0, this, &ContentIndexer::startNext);
}

void ContentIndexer::stop(int waitingCount)
{
    running = false;
    emit waitingChanged(waitingCount);
}

void ContentIndexer::stepFailed(const TextStep &step)
{
    if (step.damaged)
        storeHealth()->markDamaged(step.error);
    stop(waitingAttachmentCount());
}
