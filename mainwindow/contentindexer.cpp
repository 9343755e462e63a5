#include "contentindexer.h"

#include <QFileInfo>
#include <QTimer>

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
    connect(&job, &ExtractionJob::finished, this, &ContentIndexer::extracted);
}

void ContentIndexer::resume()
{
    if (!job.isRunning())
        startNext();
}

void ContentIndexer::startNext()
{
    // Without the helper no attachment is read: all of them wait for it.
    if (!QFileInfo::exists(job.helperProgram()))
        helperMissing = true;
    if (helperMissing || !storeTakesText()) {
        reportWaiting();
        return;
    }
    QByteArray bytes;
    QString error;
    if (!nextWaitingAttachment(triedUpTo, &current, &bytes, &error)) {
        reportWaiting();
        return;
    }
    triedUpTo = current.rowId;
    job.startWithBytes(bytes, QFileInfo(current.fileName).suffix().toLower());
}

void ContentIndexer::extracted(const ExtractionResult &result)
{
    // Not the attachment's fault: it waits for the next start.
    if (result.outcome == ExtractionResult::Cancelled)
        return;
    if (result.outcome == ExtractionResult::NotStarted) {
        helperMissing = true;
        reportWaiting();
        return;
    }
    const bool hasText = result.outcome == ExtractionResult::Text;
    const QString reason = outcomeName(result.outcome) + QStringLiteral(": ") + result.reason;
    recordAttachmentText(current, hasText, hasText ? result.text : reason, nullptr);
    reportWaiting();
    // From the event loop, so that the window paints between attachments.
    QTimer::singleShot(0, this, &ContentIndexer::resume);
}

void ContentIndexer::reportWaiting()
{
    emit waitingChanged(waitingAttachmentCount());
}
