#pragma once
// Extracts the text of the attachments that wait for it, one at a time, in
// the helper program (ExtractionJob), and records each outcome in the store:
// the text, or the reason there is none, so that no attachment is tried
// again. Links the store and the extractor, which know nothing of each
// other. The helper is killed when the indexer goes (with the window).

#include "contenttext.h"
#include "extractionjob.h"

#include <QObject>

class ContentIndexer : public QObject
{
    Q_OBJECT

public:
    explicit ContentIndexer(QObject *parent = nullptr);

    // Starts on what waits, unless a run is going; nothing on a store that
    // cannot take text (damaged or read-only).
    void resume();
    bool isRunning() const { return job.isRunning(); }
    ExtractionJob *extractionJob() { return &job; }

signals:
    // After each recorded outcome and whenever a run ends: the attachments
    // still waiting, -1 when that could not be read.
    void waitingChanged(int count);

private:
    void startNext();
    void extracted(const ExtractionResult &result);
    void reportWaiting();

    ExtractionJob job;
    WaitingAttachment current;
    // Row ids up to here were tried in this session: one whose outcome could
    // not be recorded waits for the next start, not for a loop.
    qint64 triedUpTo = -1;
    bool helperMissing = false;
};
