#pragma once
// Extracts the text of the attachments that wait for it in the helper
// program (ExtractionJob), up to four at once where the machine has the
// cores (one on two cores), and records each outcome in the store:
// the text, or the reason there is none, so that no attachment is tried
// again. Reading an attachment and writing its text are the store's text
// recorder's steps, in its own thread on its own connection, so that neither
// a large attachment nor a long text holds up the window. Links the store and
// the extractor, which know nothing of each other. The helper is killed when
// the indexer goes (with the window).

#include "contenttext.h"
#include "extractionjob.h"

#include <QObject>
#include <QPointer>
#include <QList>
#include <QSet>
#include <QTimer>
#include <QVector>

#include <functional>

class TextRecorder;

class ContentIndexer : public QObject
{
    Q_OBJECT

public:
    explicit ContentIndexer(QObject *parent = nullptr);

    // Starts on what waits, unless a run is going (which then looks again
    // once it ends); nothing on a store that cannot take text (damaged or
    // read-only).
    void resume();
    bool isRunning() const;
    // The job whose helper and limits every run takes; the first of them.
    ExtractionJob *extractionJob() { return &job; }
    // How many helpers run at once: min(4, cores - 1), one on two cores.
    static int helperCount();
    // How many helpers run now.
    int runningHelpers() const;

signals:
    // After each recorded outcome and whenever a run ends: the attachments
    // still waiting, -1 when that could not be read.
    void waitingChanged(int count);
    // While texts get their parts in the index (after an older version, or
    // once a faulty index was emptied): how many still wait (0 at the end).
    void indexingChanged(int left);
    // Whenever a run ends: the attachments whose content cannot be searched
    // at all (encrypted, no text layer, unsupported, unreadable); -1 when
    // that could not be read.
    void unsearchableChanged(int count);
    // Each time a helper has answered, whichever helper it was.
    void extractionFinished(const ExtractionResult &result);

private:
    // One helper's attachment, from its reading to its helper's answer.
    struct Slot
    {
        enum State { Idle, Reading, Extracting };
        ExtractionJob *job = nullptr;
        State state = Idle;
        WaitingAttachment attachment;
        bool forOcr = false;   // it is read with OCR
    };
    // An attachment whose record was asked for.
    struct Recorded
    {
        qint64 rowId = -1;
        bool ocrLater = false;   // it is read again with OCR
    };

    void startNext();
    void listed(const WaitingList &list);
    void attachmentRead(const AttachmentRead &read);
    void extracted(int slot, const ExtractionResult &result);
    // Asks for the records that wait, in one step of the recorder's.
    void askToRecord();
    void recordWaiting();
    void textWritten(const TextStep &written);
    // One listed attachment is done with (recorded, or gone).
    void countDone(qint64 rowId);
    void stop(int waitingCount);
    void stepFailed();
    bool allIdle() const;
    // Whether a slot holds the attachment, or its record waits or is written.
    bool inFlight(qint64 rowId) const;
    // The recorder's steps one at a time: ask runs step now or after the
    // steps asked before it (with first, before those that write), answered
    // the next.
    void ask(std::function<void()> step, bool first = false);
    void answered();
    // Frees the slot, and goes on, or ends a halted run once all are idle.
    void release(Slot &slot);
    void goOn();

    ExtractionJob job;
    QVector<Slot> helpers;
    QPointer<TextRecorder> recorder;
    // What waits, as last listed (a new filing or a search lists again), and
    // what of it this run has still to try.
    int waiting = -1;
    bool listAgain = true;
    bool listing = false;
    QVector<qint64> queue;
    QSet<qint64> outdated;   // of the queue: texts an older extraction made
    QSet<qint64> forOcr;     // of the queue: attachments waiting for OCR
    // The helpers' outcomes that wait for the recorder, each helper free for
    // the next attachment meanwhile (no more than one a helper), and those
    // it writes now: one step for all.
    QVector<TextRecord> toRecord;
    bool recordAsked = false;
    QTimer batchTimer;
    QVector<Recorded> recording;
    QList<std::function<void()>> steps;
    int firstSteps = 0;   // of steps, those asked first
    bool asked = false;   // a step of the recorder's was asked for and not yet answered
    // Tried in this session (once without OCR, once with): one whose
    // outcome could not be recorded waits for the next start, not for a loop.
    QSet<qint64> tried;
    QSet<qint64> triedWithOcr;
    bool helperMissing = false;
    // A step failed: nothing new starts, and the run ends once the slots
    // are idle.
    bool halted = false;
    // From the first step of a run to its end, the steps between included.
    bool running = false;
};
