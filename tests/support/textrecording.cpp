/*
 * Turns the text recorder's asynchronous requests into blocking calls: each function sends one
 * request, waits for the matching signal and returns the result that the signal carries, or one
 * with only an error text set after a timeout.
 */
#include "textrecording.h"

#include "textrecorder.h"
#include "tinicfgdatamodule.h"

#include <QSignalSpy>

namespace {

const int stepTimeoutMs = 60000;

template<typename Result, typename Signal, typename Ask>
Result answer(Signal signal, Ask ask)
{
    TextRecorder *recorder = storeModule()->textRecorder();
    // The spy has to listen before the request goes out, or an early answer could be missed.
    QSignalSpy spy(recorder, signal);
    ask(recorder);
    if (!spy.wait(stepTimeoutMs)) {
        Result timedOut;
        timedOut.error = QStringLiteral("no answer within %1 ms").arg(stepTimeoutMs);
        return timedOut;
    }
    return spy.takeFirst().at(0).template value<Result>();
}

} // namespace

QVector<qint64> waitingRowIds()
{
    return answer<WaitingList>(&TextRecorder::listed, [](TextRecorder *r) { r->listWaiting(); }).rowIds;
}

AttachmentRead readWaiting(qint64 rowId)
{
    return answer<AttachmentRead>(&TextRecorder::attachmentRead, [rowId](TextRecorder *r) { r->readAttachment(rowId); });
}

bool recordText(const WaitingAttachment &attachment, bool hasText, const QString &textOrReason, QString *error)
{
    const TextStep step = answer<TextStep>(&TextRecorder::recorded, [&](TextRecorder *r) {
        r->recordText(attachment, hasText, textOrReason.toUtf8());
    });
    // A successful step also overwrites the caller's string.
    if (error)
        *error = step.error;
    return step.ok;
}
