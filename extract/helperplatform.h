#pragma once
// What differs between Linux and Windows in running the extraction helper.

#include <QProcess>
#include <QString>

// Caller side: a QProcess that starts the helper under a memory limit and
// ties the helper's life to the caller's. Linux: RLIMIT_AS and the parent's
// death signal, set in the child before it runs the helper. Windows: the
// helper starts suspended, is put into a job object with a per-process
// memory limit that is killed when its last handle closes, and only then
// resumes.
class LimitedProcess : public QProcess
{
public:
    explicit LimitedProcess(qint64 memoryBytes, QObject *parent = nullptr);
    ~LimitedProcess() override;

    // After start(): the limits are in place and the helper runs. False (and
    // the helper killed) when the system refused them.
    bool releaseUnderLimits();

protected:
    void setupChildProcess() override;

private:
    qint64 memoryBytes;
    void *job = nullptr;
    void *processInformation = nullptr;
};

// Helper side: standard input and output carry bytes as they are (no CR
// before LF, no end of file at Ctrl-Z).
void setBinaryStandardStreams();
// The poppler-data folder to hand to poppler, or empty for the one poppler
// was built with (Linux: Debian's poppler-data). Called once the input has
// been read: on Windows it makes the program folder the current folder.
QString popplerDataDir();
