#pragma once
// Extracts the text of the attachments that wait for it, one at a time, in
// the helper program (ExtractionJob), and records each outcome in the store:
// the text, or the reason there is none, so that no attachment is tried
// again. Reading an attachment and writing its text run in a pool thread
// (QtConcurrent), so that neither a large attachment nor a long text holds
// up the window. Links the store and the extractor, which know nothing of
// each other. The helper is killed when the indexer goes (with the window).

#include "contenttext.h"
#include "extractionjob.h"
#include "storecheck.h"

#include <QFutureWatcher>
#include <QObject>

#include <optional>

class ContentIndexer : public QObject
{
    Q_OBJECT

public:
    explicit ContentIndexer(QObject *parent = nullptr);
    ~ContentIndexer() override;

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

private:
    void startNext();
    void attachmentRead();
    void extracted(const ExtractionResult &result);
    void textWritten();
    void reportWaiting(int count);
    void stepFailed(const TextStep &step);

    ExtractionJob job;
    QFutureWatcher<AttachmentRead> reading;
    QFutureWatcher<TextStep> writing;
    // The background check waits while a text is written.
    std::optional<CheckPause> writePause;
    WaitingAttachment current;
    // Row ids up to here were tried in this session: one whose outcome could
    // not be recorded waits for the next start, not for a loop.
    qint64 triedUpTo = -1;
    bool helperMissing = false;
    bool lookAgain = false;
    // A read or a write runs or its result is not yet taken.
    bool stepPending = false;
};
