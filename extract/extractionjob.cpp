#include "extractionjob.h"

#include "extractprotocol.h"
#include "helperlimits.h"
#include "platform.h"

#include <QCoreApplication>
#include <QDir>

namespace {

constexpr int maxReasonBytes = 4096;

// The helper's last line on standard error, or what the job saw.
QString lastLine(const QByteArray &errors, const QString &otherwise)
{
    const QList<QByteArray> lines = errors.trimmed().split('\n');
    const QString line = QString::fromUtf8(lines.isEmpty() ? QByteArray() : lines.last().trimmed());
    return line.isEmpty() ? otherwise : line;
}

} // namespace

ExtractionJob::ExtractionJob(QObject *parent) : QObject(parent), helper(helperPath())
{
    qRegisterMetaType<ExtractionResult>();
    timeLimit.setSingleShot(true);
    timeLimit.setTimerType(Qt::PreciseTimer);
    connect(&timeLimit, &QTimer::timeout, this, [this] {
        stopFor(ExtractionResult::Limit, QStringLiteral("took longer than %1 ms").arg(timeLimit.interval()));
    });
}

ExtractionJob::~ExtractionJob()
{
    if (process) {
        process->disconnect(this);
        delete process; // kills the helper
    }
}

QString ExtractionJob::helperPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(executableFileName(QStringLiteral("guijiqi-extract")));
}

void ExtractionJob::start(const QString &filePath, const QString &type, bool ocr)
{
    launch({QDir::toNativeSeparators(filePath), type}, nullptr, ocr);
}

void ExtractionJob::startWithBytes(const QByteArray &bytes, const QString &type, bool ocr)
{
    launch({QStringLiteral("-"), type}, &bytes, ocr);
}

void ExtractionJob::launch(QStringList arguments, const QByteArray *input, bool ocr)
{
    Q_ASSERT(!process);
    output.clear();
    errors.clear();
    stoppedAs = ExtractionResult::Text;
    stoppedBecause.clear();
    process = new LimitedProcess(limits.memoryBytes, this);
    // One core a helper: OCR's own threads would take every core, and the
    // window's helpers run side by side instead.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process->setProcessEnvironment(environment);
    if (ocr)
        arguments.prepend(QStringLiteral("--ocr"));
    connect(process, &QProcess::readyReadStandardOutput, this, &ExtractionJob::readOutput);
    connect(process, &QProcess::readyReadStandardError, this, [this] {
        const QByteArray more = process->readAllStandardError();
        errors.append(more.left(qMax(0, maxReasonBytes - errors.size())));
    });
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &ExtractionJob::processFinished);
    // Queued: a failed start is reported after start() has returned.
    connect(process, &QProcess::errorOccurred, this, &ExtractionJob::processFailed, Qt::QueuedConnection);

    process->start(helper, arguments);
    if (process->state() == QProcess::NotRunning)
        return; // processFailed follows
    if (!process->releaseUnderLimits()) {
        stopFor(ExtractionResult::NotStarted, QStringLiteral("the system refused the helper's limits"));
        return;
    }
    timeLimit.start(ocr ? limits.ocrTimeMs : limits.timeMs);
    pendingInput = input ? *input : QByteArray();
    inputWritten = 0;
    connect(process, &QProcess::bytesWritten, this, &ExtractionJob::writeInput);
    writeInput();
}

// The input a piece at a time, as the pipe takes it: one write of all of it
// would copy megabytes at once on the caller's thread.
void ExtractionJob::writeInput()
{
    constexpr qint64 piece = 1 << 20;
    if (!process || process->bytesToWrite() > 0)
        return;
    if (inputWritten >= pendingInput.size()) {
        pendingInput.clear();
        process->closeWriteChannel();
        return;
    }
    const qint64 n = qMin<qint64>(piece, pendingInput.size() - inputWritten);
    process->write(pendingInput.constData() + inputWritten, n);
    inputWritten += n;
}

void ExtractionJob::cancel()
{
    stopFor(ExtractionResult::Cancelled, QStringLiteral("cancelled"));
}

void ExtractionJob::stopFor(ExtractionResult::Outcome outcome, const QString &reason)
{
    if (!process || stoppedAs != ExtractionResult::Text)
        return;
    stoppedAs = outcome;
    stoppedBecause = reason;
    process->kill(); // processFinished or processFailed reports it
}

void ExtractionJob::readOutput()
{
    output.append(process->readAllStandardOutput());
    // The helper stops at its own limit; one that goes on is stopped here.
    if (output.size() > helperlimits::maxTextBytes)
        stopFor(ExtractionResult::Limit, QStringLiteral("more than %1 bytes of text").arg(helperlimits::maxTextBytes));
}

void ExtractionJob::processFinished(int exitCode, QProcess::ExitStatus status)
{
    readOutput();
    ExtractionResult result;
    if (stoppedAs != ExtractionResult::Text) {
        result.outcome = stoppedAs;
        result.reason = stoppedBecause;
    } else if (isLoaderFailure(exitCode)) {
        // The system could not load the helper (a library missing): it never
        // read the attachment, no fault of the file's. Windows reports its
        // status codes as a crash.
        result.outcome = ExtractionResult::NotStarted;
        result.reason = QStringLiteral("the helper could not be loaded (exit code %1)").arg(exitCode);
    } else if (wasStoppedFromOutside(status, exitCode)) {
        result.outcome = ExtractionResult::Interrupted;
        result.reason = QStringLiteral("the helper was stopped from outside (%1 %2)")
                            .arg(status == QProcess::CrashExit ? QStringLiteral("signal") : QStringLiteral("exit code"))
                            .arg(exitCode);
    } else if (status == QProcess::CrashExit) {
        result.outcome = ExtractionResult::Crashed;
        result.reason = lastLine(errors, QStringLiteral("the helper crashed"));
    } else {
        switch (exitCode) {
        case extractprotocol::ExitText:
        case extractprotocol::ExitPartial:
        case extractprotocol::ExitNeedsOcr:
            result.outcome = exitCode == extractprotocol::ExitText    ? ExtractionResult::Text
                             : exitCode == extractprotocol::ExitPartial ? ExtractionResult::Partial
                                                                        : ExtractionResult::NeedsOcr;
            if (textUndecoded)
                result.utf8 = output;
            else
                result.text = QString::fromUtf8(output.constData(), output.size());   // NULs too
            // Megabytes of text are the caller's from here on.
            output = QByteArray();
            break;
        case extractprotocol::ExitUnsupported:
            result.outcome = ExtractionResult::Unsupported;
            break;
        case extractprotocol::ExitUnreadable:
            result.outcome = ExtractionResult::Unreadable;
            break;
        case extractprotocol::ExitLimit:
            result.outcome = ExtractionResult::Limit;
            break;
        default:
            result.outcome = ExtractionResult::Crashed;
            errors.append(QStringLiteral("\nthe helper ended with exit code %1").arg(exitCode).toUtf8());
            break;
        }
        // A text has a reason only where OCR read some of it.
        result.reason = lastLine(errors, result.outcome == ExtractionResult::Text ? QString()
                                                                                  : QStringLiteral("exit code %1").arg(exitCode));
    }
    report(result);
}

void ExtractionJob::processFailed(QProcess::ProcessError error)
{
    // Only a helper that never ran ends here; every other error is
    // followed by finished().
    if (error != QProcess::FailedToStart || !process || process->state() != QProcess::NotRunning)
        return;
    ExtractionResult result;
    result.outcome = stoppedAs == ExtractionResult::Text ? ExtractionResult::NotStarted : stoppedAs;
    result.reason = stoppedAs == ExtractionResult::Text ? process->errorString() : stoppedBecause;
    report(result);
}

void ExtractionJob::report(const ExtractionResult &result)
{
    timeLimit.stop();
    process->disconnect(this);
    process->deleteLater();
    process = nullptr;
    emit finished(result);
}
