#include "platform.h"

#include <QCoreApplication>
#include <QDir>

#ifdef Q_OS_WIN
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#else
#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

LimitedProcess::LimitedProcess(qint64 memoryBytes, QObject *parent) : QProcess(parent), memoryBytes(memoryBytes)
{
#ifdef Q_OS_WIN
    setCreateProcessArgumentsModifier([this](QProcess::CreateProcessArguments *args) {
        // Background work: below everything the user runs.
        args->flags |= CREATE_SUSPENDED | IDLE_PRIORITY_CLASS;
        processInformation = args->processInformation;
    });
#endif
}

LimitedProcess::~LimitedProcess()
{
    if (state() != QProcess::NotRunning) {
        kill();
        waitForFinished(5000);
    }
#ifdef Q_OS_WIN
    if (job)
        CloseHandle(job);
#endif
}

void LimitedProcess::setupChildProcess()
{
#ifndef Q_OS_WIN
    // In the child, between fork and exec: only async-signal-safe calls.
#ifndef GUIJIQI_SANITIZE
    // The sanitizers reserve terabytes of address space: there the limit
    // would stop every helper at its start.
    const struct rlimit memory = {rlim_t(memoryBytes), rlim_t(memoryBytes)};
    setrlimit(RLIMIT_AS, &memory);
#endif
    const struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // Background work: below everything the user runs.
    setpriority(PRIO_PROCESS, 0, 19);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
}

bool LimitedProcess::releaseUnderLimits()
{
#ifdef Q_OS_WIN
    auto *info = static_cast<PROCESS_INFORMATION *>(processInformation);
    if (!info)
        return false;
    if (!job) {
        job = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE
                | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
        limits.ProcessMemoryLimit = SIZE_T(memoryBytes);
        if (job && !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
            CloseHandle(job);
            job = nullptr;
        }
    }
    if (!job || !AssignProcessToJobObject(job, info->hProcess)) {
        kill();
        return false;
    }
    ResumeThread(info->hThread);
#endif
    return true;
}

bool isLoaderFailure(int exitCode)
{
#ifdef Q_OS_WIN
    switch (quint32(exitCode)) {
    case 0xC0000135u:   // STATUS_DLL_NOT_FOUND
    case 0xC0000139u:   // STATUS_ENTRYPOINT_NOT_FOUND
    case 0xC0000142u:   // STATUS_DLL_INIT_FAILED
    case 0xC000007Bu:   // STATUS_INVALID_IMAGE_FORMAT
        return true;
    default:
        return false;
    }
#else
    return exitCode == 127;
#endif
}

bool wasStoppedFromOutside(QProcess::ExitStatus status, int exitCode)
{
#ifdef Q_OS_WIN
    return status == QProcess::NormalExit && exitCode == 1;
#else
    // Qt gives a signal's number as the exit code of a crash.
    return status == QProcess::CrashExit
           && (exitCode == SIGKILL || exitCode == SIGTERM || exitCode == SIGINT || exitCode == SIGHUP);
#endif
}

void setBinaryStandardStreams()
{
#ifdef Q_OS_WIN
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
#endif
}

QString ocrDataDir()
{
#ifdef Q_OS_WIN
    // tesseract opens its models by ANSI names too.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    return QStringLiteral("tessdata");
#else
    return QString();
#endif
}

const char *nullDevice()
{
#ifdef Q_OS_WIN
    return "NUL";
#else
    return "/dev/null";
#endif
}

QString popplerDataDir()
{
#ifdef Q_OS_WIN
    // poppler lists its data folders with the ANSI file functions and opens
    // files by UTF-8 names: a relative, ASCII path works in a program
    // folder of any name (with scripts/windows/poppler-relative-paths.patch).
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    return QStringLiteral("poppler-data");
#else
    return QString();
#endif
}
