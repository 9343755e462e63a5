#include "contentindexer.h"

#include "contentmatch.h"
#include "textrecorder.h"
#include "tinicfgdatamodule.h"

#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>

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
    helpers.resize(helperCount());
    for (int i = 0; i < helpers.size(); ++i) {
        ExtractionJob *j = i == 0 ? &job : new ExtractionJob(this);
        j->setTextUndecoded(true);
        connect(j, &ExtractionJob::finished, this, [this, i](const ExtractionResult &result) { extracted(i, result); });
        helpers[i].job = j;
    }
    batchTimer.setSingleShot(true);
    batchTimer.setInterval(100);
    connect(&batchTimer, &QTimer::timeout, this, &ContentIndexer::askToRecord);
    connect(recorder, &TextRecorder::listed, this, &ContentIndexer::listed);
    connect(recorder, &TextRecorder::attachmentRead, this, &ContentIndexer::attachmentRead);
    connect(recorder, &TextRecorder::recorded, this, &ContentIndexer::textWritten);
    connect(recorder, &TextRecorder::indexing, this, &ContentIndexer::indexingChanged);
}

int ContentIndexer::helperCount()
{
    // A core for the window and the rest of the machine.
    const int cores = QThread::idealThreadCount();
    return cores > 2 ? qMin(4, cores - 1) : 1;
}

int ContentIndexer::runningHelpers() const
{
    return int(std::count_if(helpers.begin(), helpers.end(), [](const Slot &s) { return s.state == Slot::Extracting; }));
}

bool ContentIndexer::isRunning() const
{
    return running;
}

bool ContentIndexer::allIdle() const
{
    return !listing && toRecord.isEmpty() && recording.isEmpty()
           && std::all_of(helpers.begin(), helpers.end(), [](const Slot &s) { return s.state == Slot::Idle; });
}

bool ContentIndexer::inFlight(qint64 rowId) const
{
    return std::any_of(helpers.begin(), helpers.end(),
                       [rowId](const Slot &s) { return s.state != Slot::Idle && s.attachment.rowId == rowId; })
           || std::any_of(toRecord.begin(), toRecord.end(), [rowId](const TextRecord &r) { return r.attachment.rowId == rowId; })
           || std::any_of(recording.begin(), recording.end(), [rowId](const Recorded &r) { return r.rowId == rowId; });
}

void ContentIndexer::resume()
{
    // Something may have been filed: the run in progress lists again.
    listAgain = true;
    // A run whose step the store's closing cut short has ended: the
    // recorder was asked and will not answer.
    if (running && (!recorder || !recorder->isBusy())) {
        bool cutShort = asked || recordAsked || !recording.isEmpty();
        for (Slot &s : helpers)
            if (s.state == Slot::Reading) {
                cutShort = true;
                s.state = Slot::Idle;
            }
        if (cutShort) {
            listing = false;
            recording.clear();
            toRecord.clear();
            recordAsked = false;
            batchTimer.stop();
            steps.clear();
            firstSteps = 0;
            asked = false;
            if (allIdle())
                running = halted = false;
        }
    }
    if (!running)
        startNext();
}

void ContentIndexer::startNext()
{
    if (!QFileInfo::exists(job.helperProgram()))
        helperMissing = true;
    if (!recorder || !storeTakesText()) {
        if (allIdle())
            stop(waitingAttachmentCount());
        else
            halted = true;
        return;
    }
    if (halted) {
        if (allIdle()) {
            halted = false;
            stop(waitingAttachmentCount());
        }
        return;
    }
    running = true;
    // Listing gives the texts that wait for the index their parts first,
    // which needs no helper.
    if (listing)
        return;
    if (listAgain) {
        listAgain = false;
        listing = true;
        ask([this] { recorder->listWaiting(); });
        return;
    }
    // Without the helper no attachment is read: all of them wait for it.
    for (Slot &s : helpers) {
        // No more outcomes wait for the recorder than there are helpers:
        // each holds its text.
        if (helperMissing || queue.isEmpty() || toRecord.size() >= helpers.size())
            break;
        if (s.state != Slot::Idle)
            continue;
        const qint64 rowId = queue.takeFirst();
        (forOcr.contains(rowId) ? triedWithOcr : tried).insert(rowId);
        s.attachment = WaitingAttachment{rowId, -1, QString()};
        s.state = Slot::Reading;
        // Before the records that wait: a helper waits for it.
        ask([this, rowId] { recorder->readAttachment(rowId); }, true);
    }
    if (allIdle())
        stop(waiting);
}

void ContentIndexer::listed(const WaitingList &list)
{
    answered();
    listing = false;
    if (!list.ok) {
        stepFailed();
        return;
    }
    // The texts that an older extraction made stay searchable until they
    // are made again: they are no part of the count. What waits for OCR is.
    waiting = list.waiting + list.forOcr;
    outdated.clear();
    forOcr.clear();
    queue.clear();
    for (int i = 0; i < list.rowIds.size(); ++i) {
        const qint64 rowId = list.rowIds.at(i);
        const bool withOcr = i >= list.waiting + list.outdated;
        if (i >= list.waiting && !withOcr)
            outdated.insert(rowId);
        if (withOcr)
            forOcr.insert(rowId);
        // Read once without OCR, then once with it; not twice at once.
        if (!(withOcr ? triedWithOcr : tried).contains(rowId) && !inFlight(rowId))
            queue << rowId;
    }
    emit waitingChanged(waiting);
    startNext();
}

void ContentIndexer::attachmentRead(const AttachmentRead &read)
{
    answered();
    const auto slot = std::find_if(helpers.begin(), helpers.end(), [&](const Slot &s) {
        return s.state == Slot::Reading && s.attachment.rowId == read.attachment.rowId;
    });
    if (slot == helpers.end())
        return;   // of a run that resume() ended
    if (!read.ok) {
        halted = true;
        release(*slot);
        return;
    }
    if (!read.found) {
        // Deleted, or given its text elsewhere, since it was listed.
        countDone(read.attachment.rowId);
        release(*slot);
        return;
    }
    slot->attachment = read.attachment;
    slot->forOcr = read.forOcr;
    slot->state = Slot::Extracting;
    slot->job->setHelperProgram(job.helperProgram());
    slot->job->startWithBytes(read.bytes, QFileInfo(read.attachment.fileName).suffix().toLower(), read.forOcr);
}

void ContentIndexer::extracted(int index, const ExtractionResult &result)
{
    emit extractionFinished(result);
    Slot &slot = helpers[index];
    // Not the attachment's fault: it waits for the next start. Stopped from
    // outside: no fault of the file's either; nothing is recorded, and it
    // waits for a later start; the run goes on with the next.
    if (result.outcome == ExtractionResult::Cancelled || result.outcome == ExtractionResult::Interrupted) {
        release(slot);
        return;
    }
    if (result.outcome == ExtractionResult::NotStarted)
        helperMissing = true;
    if (result.outcome == ExtractionResult::NotStarted || !recorder || !storeTakesText()) {
        halted = true;
        release(slot);
        return;
    }
    TextRecord record;
    record.attachment = slot.attachment;
    const auto what = [&result] { return outcomeName(result.outcome) + QStringLiteral(": ") + result.reason; };
    if (slot.forOcr && result.outcome != ExtractionResult::Text && result.outcome != ExtractionResult::Partial) {
        // OCR could not read it: the text layer read before stays.
        record.ocrFailed = true;
        record.textOrReason = (QStringLiteral("ocr failed: ") + what()).toUtf8();
    } else if (result.outcome == ExtractionResult::NeedsOcr) {
        // The text layer now, searchable at once; OCR after every other text.
        record.hasText = !result.utf8.trimmed().isEmpty();
        record.textOrReason = record.hasText ? result.utf8 : what().toUtf8();
        record.partial = record.hasText ? what() : QString();
        record.ocrLater = true;
    } else if (result.outcome == ExtractionResult::Text) {
        // What OCR read says so ("ocr: …").
        record.hasText = true;
        record.textOrReason = result.utf8;
        record.partial = result.reason;
    } else if (result.outcome == ExtractionResult::Partial) {
        record.hasText = true;
        record.textOrReason = result.utf8;
        record.partial = outcomeName(ExtractionResult::Limit) + QStringLiteral(": ") + result.reason;
    } else {
        record.textOrReason = what().toUtf8();
    }
    // Written with others in one transaction, which costs the index far
    // less than one for each: once one waits for each helper, when no helper
    // runs, or after a moment. The helper goes on meanwhile.
    toRecord << record;
    release(slot);
    if (toRecord.size() >= helpers.size() || runningHelpers() == 0)
        askToRecord();
    else if (!recordAsked && !batchTimer.isActive())
        batchTimer.start();
}

void ContentIndexer::askToRecord()
{
    batchTimer.stop();
    if (recordAsked || toRecord.isEmpty())
        return;
    recordAsked = true;
    ask([this] { recordWaiting(); });
}

void ContentIndexer::recordWaiting()
{
    recordAsked = false;
    for (const TextRecord &r : toRecord)
        recording << Recorded{r.attachment.rowId, r.ocrLater};
    recorder->record(std::exchange(toRecord, {}));
    // Room for the helpers' next outcomes.
    goOn();
}

void ContentIndexer::textWritten(const TextStep &written)
{
    // Before the next step, which may write the next records.
    const QVector<Recorded> batch = std::exchange(recording, {});
    answered();
    if (batch.isEmpty())
        return;   // of a run that resume() ended
    if (!written.ok) {
        // These wait for the next start; the others for the next look
        // (after a search or a filing), not for the same failure in turn.
        halted = true;
    } else {
        for (const Recorded &r : batch) {
            if (r.ocrLater) {
                // Read again with OCR at the end of this run; it still waits until then.
                forOcr.insert(r.rowId);
                queue << r.rowId;
            } else {
                countDone(r.rowId);
            }
        }
    }
    goOn();
}

void ContentIndexer::ask(std::function<void()> step, bool first)
{
    if (asked) {
        steps.insert(first ? firstSteps++ : steps.size(), std::move(step));
        return;
    }
    asked = true;
    step();
}

void ContentIndexer::answered()
{
    asked = false;
    // The next step once the recorder has answered, so that it never holds
    // more than one: the window's writes stop the one under way, and a
    // queue of them would meet the window's write with the next.
    if (!steps.isEmpty() && recorder) {
        asked = true;
        firstSteps = qMax(0, firstSteps - 1);
        steps.takeFirst()();
    }
}

void ContentIndexer::release(Slot &slot)
{
    slot.state = Slot::Idle;
    goOn();
}

void ContentIndexer::goOn()
{
    if (halted) {
        stepFailed();
        return;
    }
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
    halted = true;
    if (allIdle()) {
        halted = false;
        stop(waitingAttachmentCount());
    }
}
