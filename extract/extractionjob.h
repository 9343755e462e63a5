#pragma once
// Runs the helper program guijiqi-extract on one attachment, under a time
// limit and a memory limit, and reports its text or the reason there is
// none. A crash, a hang or a hostile file ends in the helper, never in the
// caller. Start it from a thread that outlives the run (the GUI thread): on
// Linux the helper dies with the thread that started it.

#include "helperlimits.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

class LimitedProcess;

struct ExtractionResult
{
    enum Outcome {
        Text,        // text holds the attachment's text (possibly empty)
        Unsupported, // a type whose text is not extracted
        Unreadable,  // damaged, encrypted, not of its type, or unreadable
        Limit,       // a size, count, depth, memory, text or time limit
        Crashed,     // the helper died or answered nonsense
        Cancelled,   // cancel() or the job was destroyed
        NotStarted,  // the helper program could not be started
        Partial,     // text holds the text up to a limit, reason which limit
        Interrupted, // the helper was stopped from outside (the user, the system)
        // Without OCR: a picture, or a PDF with pages without text; text
        // holds the text layer of the others. Run again with OCR.
        NeedsOcr,
    };
    Outcome outcome = NotStarted;
    QString text;
    QString reason;    // for the record: the helper's or the job's own words;
                       // with Text, what OCR read ("ocr: …"), if it read any
    QByteArray utf8;   // the text instead, undecoded, with setTextUndecoded()
};

class ExtractionJob : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        int timeMs = 60000;
        qint64 memoryBytes = 1LL << 30;
        // A run with OCR: the helper's own time for it, and some to spare.
        int ocrTimeMs = helperlimits::maxOcrMs + 60000;
    };

    explicit ExtractionJob(QObject *parent = nullptr);
    ~ExtractionJob() override;

    // The helper beside the running executable.
    static QString helperPath();
    void setHelperProgram(const QString &path) { helper = path; }
    QString helperProgram() const { return helper; }
    void setLimits(const Limits &l) { limits = l; }
    // Reports the text as the helper's UTF-8 in utf8, not decoded into text:
    // decoding megabytes is for a thread other than the window's.
    void setTextUndecoded(bool undecoded) { textUndecoded = undecoded; }

    // One run at a time; finished() follows exactly once per start. With
    // ocr, pictures and pages without text are read by OCR, under the
    // longer time limit.
    void start(const QString &filePath, const QString &type, bool ocr = false);
    void startWithBytes(const QByteArray &bytes, const QString &type, bool ocr = false);
    // Kills the helper; finished() reports Cancelled.
    void cancel();
    bool isRunning() const { return process != nullptr; }

signals:
    void finished(const ExtractionResult &result);

private:
    void launch(QStringList arguments, const QByteArray *input, bool ocr);
    void stopFor(ExtractionResult::Outcome outcome, const QString &reason);
    void writeInput();
    void readOutput();
    void processFinished(int exitCode, QProcess::ExitStatus status);
    void processFailed(QProcess::ProcessError error);
    void report(const ExtractionResult &result);

    QString helper;
    Limits limits;
    bool textUndecoded = false;
    LimitedProcess *process = nullptr;
    QTimer timeLimit;
    QByteArray pendingInput; // standard input, shared with the caller's bytes
    qint64 inputWritten = 0;
    QByteArray output;
    QByteArray errors;
    // Set when the job itself stopped the helper, and why.
    ExtractionResult::Outcome stoppedAs = ExtractionResult::Text;
    QString stoppedBecause;
};

Q_DECLARE_METATYPE(ExtractionResult)
