#pragma once
// Extracts the text of the attachments that wait for it, one at a time, in
// the helper program (ExtractionJob), and records each outcome in the store:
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
#include <QSet>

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
    ExtractionJob *extractionJob() { return &job; }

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

private:
    void startNext();
    void listed(const WaitingList &list);
    void attachmentRead(const AttachmentRead &read);
    void extracted(const ExtractionResult &result);
    void textWritten(const TextStep &written);
    // One listed attachment is done with (recorded, or gone).
    void countDone(qint64 rowId);
    void stop(int waitingCount);
    void stepFailed();

    ExtractionJob job;
    QPointer<TextRecorder> recorder;
    WaitingAttachment current;
    bool currentForOcr = false;   // it is read with OCR
    bool queuedForOcr = false;    // its record asks for OCR later
    // What waits, as last listed (a new filing or a search lists again), and
    // what of it this run has still to try.
    int waiting = -1;
    bool listAgain = true;
    QVector<qint64> queue;
    QSet<qint64> outdated;   // of the queue: texts an older extraction made
    // Tried in this session: one whose outcome could not be recorded waits
    // for the next start, not for a loop.
    QSet<qint64> tried;
    QSet<qint64> triedWithOcr;
    bool helperMissing = false;
    // From the first step of a run to its end, the steps between included.
    bool running = false;
    // A step of the recorder's was asked for and not yet answered.
    bool asked = false;
};
