#include "contentindexer.h"

#include "contentmatch.h"
#include "textrecorder.h"
#include "tinicfgdatamodule.h"

#include <QFileInfo>
#include <QTimer>

namespace {

QString outcomeName(ExtractionResult::Outcome outcome)
{
    switch (outcome) {
    case ExtractionResult::Text: return QStringLiteral("text");
    case ExtractionResult::Partial: return QStringLiteral("partial");
    case ExtractionResult::Interrupted: return QStringLiteral("interrupted");
    case ExtractionResult::Unsupported: return QStringLiteral("unsupported");
    case ExtractionResult::Unreadable: return QStringLiteral("unreadable");
    case ExtractionResult::Limit: return QStringLiteral("limit");
    case ExtractionResult::Crashed: return QStringLiteral("crashed");
    case ExtractionResult::Cancelled: return QStringLiteral("cancelled");
    case ExtractionResult::NotStarted: return QStringLiteral("not started");
    case ExtractionResult::NeedsOcr: return QStringLiteral("ocr waiting");
    }
    return QString();
}

} // namespace

ContentIndexer::ContentIndexer(QObject *parent) : QObject(parent), recorder(storeModule()->textRecorder())
{
    job.setTextUndecoded(true);
    connect(&job, &ExtractionJob::finished, this, &ContentIndexer::extracted);
    connect(recorder, &TextRecorder::listed, this, &ContentIndexer::listed);
    connect(recorder, &TextRecorder::attachmentRead, this, &ContentIndexer::attachmentRead);
    connect(recorder, &TextRecorder::recorded, this, &ContentIndexer::textWritten);
    connect(recorder, &TextRecorder::indexing, this, &ContentIndexer::indexingChanged);
}

bool ContentIndexer::isRunning() const
{
    return running;
}

void ContentIndexer::resume()
{
    // Something may have been filed: the run in progress lists again.
    listAgain = true;
    // A run whose step the store's closing cut short has ended: the
    // recorder was asked and will not answer.
    if (running && asked && (!recorder || !recorder->isBusy()))
        running = asked = false;
    if (!running)
        startNext();
}

void ContentIndexer::startNext()
{
    if (!QFileInfo::exists(job.helperProgram()))
        helperMissing = true;
    if (!recorder || !storeTakesText()) {
        stop(waitingAttachmentCount());
        return;
    }
    running = true;
    // Listing gives the texts that wait for the index their parts first,
    // which needs no helper.
    if (listAgain) {
        listAgain = false;
        asked = true;
        recorder->listWaiting();
        return;
    }
    // Without the helper no attachment is read: all of them wait for it.
    if (helperMissing || queue.isEmpty()) {
        stop(waiting);
        return;
    }
    asked = true;
    recorder->readAttachment(queue.takeFirst());
}

void ContentIndexer::listed(const WaitingList &list)
{
    asked = false;
    if (!list.ok) {
        stepFailed();
        return;
    }
    // The texts that an older extraction made stay searchable until they
    // are made again: they are no part of the count. What waits for OCR is.
    waiting = list.waiting + list.forOcr;
    outdated.clear();
    for (int i = list.waiting; i < list.waiting + list.outdated; ++i)
        outdated.insert(list.rowIds.at(i));
    queue.clear();
    for (int i = 0; i < list.rowIds.size(); ++i) {
        const qint64 rowId = list.rowIds.at(i);
        // Read once without OCR, then once with it.
        if (!(i < list.waiting + list.outdated ? tried : triedWithOcr).contains(rowId))
            queue << rowId;
    }
    emit waitingChanged(waiting);
    startNext();
}

void ContentIndexer::attachmentRead(const AttachmentRead &read)
{
    asked = false;
    if (!read.ok) {
        stepFailed();
        return;
    }
    if (!read.found) {
        // Deleted, or given its text elsewhere, since it was listed.
        countDone(read.attachment.rowId);
        QTimer::singleShot(0, this, &ContentIndexer::startNext);
        return;
    }
    current = read.attachment;
    currentForOcr = read.forOcr;
    (currentForOcr ? triedWithOcr : tried).insert(current.rowId);
    job.startWithBytes(read.bytes, QFileInfo(current.fileName).suffix().toLower(), currentForOcr);
}

void ContentIndexer::extracted(const ExtractionResult &result)
{
    // Not the attachment's fault: it waits for the next start.
    if (result.outcome == ExtractionResult::Cancelled) {
        running = false;
        return;
    }
    // Stopped from outside: no fault of the file's. Nothing is recorded,
    // and it waits for a later start; the run goes on with the next.
    if (result.outcome == ExtractionResult::Interrupted) {
        QTimer::singleShot(0, this, &ContentIndexer::startNext);
        return;
    }
    if (result.outcome == ExtractionResult::NotStarted) {
        helperMissing = true;
        stop(waitingAttachmentCount());
        return;
    }
    if (!recorder || !storeTakesText()) {
        stop(waitingAttachmentCount());
        return;
    }
    asked = true;
    const auto what = [&result] { return outcomeName(result.outcome) + QStringLiteral(": ") + result.reason; };
    if (currentForOcr && result.outcome != ExtractionResult::Text && result.outcome != ExtractionResult::Partial) {
        // OCR could not read it: the text layer read before stays.
        recorder->recordOcrFailure(current, QStringLiteral("ocr failed: ") + what());
    } else if (result.outcome == ExtractionResult::NeedsOcr) {
        // The text layer now, searchable at once; OCR after every other text.
        const bool hasText = !result.utf8.trimmed().isEmpty();
        queuedForOcr = true;
        recorder->recordText(current, hasText, hasText ? result.utf8 : what().toUtf8(),
                             hasText ? what() : QString(), true);
    } else if (result.outcome == ExtractionResult::Text)
        // What OCR read says so ("ocr: …").
        recorder->recordText(current, true, result.utf8, result.reason);
    else if (result.outcome == ExtractionResult::Partial)
        recorder->recordText(current, true, result.utf8, outcomeName(ExtractionResult::Limit) + QStringLiteral(": ") + result.reason);
    else
        recorder->recordText(current, false, (outcomeName(result.outcome) + QStringLiteral(": ") + result.reason).toUtf8());
}

void ContentIndexer::textWritten(const TextStep &written)
{
    asked = false;
    const bool forOcr = queuedForOcr;
    queuedForOcr = false;
    if (!written.ok) {
        // This one waits for the next start; the others for the next look
        // (after a search or a filing), not for the same failure in turn.
        stepFailed();
        return;
    }
    // Read again with OCR at the end of this run; it still waits until then.
    if (forOcr)
        queue << current.rowId;
    else
        countDone(current.rowId);
    // From the event loop, so that the window paints between attachments.
    QTimer::singleShot(0, this, &ContentIndexer::startNext);
}

void ContentIndexer::countDone(qint64 rowId)
{
    if (!outdated.remove(rowId))
        waiting = qMax(0, waiting - 1);
    emit waitingChanged(waiting);
}

void ContentIndexer::stop(int waitingCount)
{
    running = false;
    emit waitingChanged(waitingCount);
    emit unsearchableChanged(unsearchableAttachmentCount());
}

void ContentIndexer::stepFailed()
{
    stop(waitingAttachmentCount());
}
