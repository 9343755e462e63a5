#include "diskfullscope.h"

#include <QDir>

#include <csignal>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

#ifdef Q_OS_UNIX

QString DiskFullScope::folder(const QString &folder) { return folder; }
bool DiskFullScope::canEndProcess() { return true; }
int DiskFullScope::endedProcessExitCode() { return SIGXFSZ; }

DiskFullScope::DiskFullScope(qint64 bytes, OnFull onFull)
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    savedLimit = limit.rlim_cur;
    limit.rlim_cur = rlim_t(bytes);
    if (onFull == EndsProcess) {
        // No core file of the ended process.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        signal(SIGXFSZ, SIG_DFL);
        active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
        return;
    }
    // Ignored, the signal lets the write fail with EFBIG instead.
    savedHandler = signal(SIGXFSZ, SIG_IGN);
    active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    restore = true;
}

DiskFullScope::~DiskFullScope()
{
    if (!restore)
        return;
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(savedLimit);
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, savedHandler);
}

#else

namespace {

// The small disk wine-run.sh mounted for this test, or empty.
QString smallDisk()
{
    return QDir::fromNativeSeparators(qEnvironmentVariable("GUIJIQI_SMALL_DISK"));
}

} // namespace

QString DiskFullScope::folder(const QString &) { return smallDisk(); }
bool DiskFullScope::canEndProcess() { return false; }
int DiskFullScope::endedProcessExitCode() { return -1; }

DiskFullScope::DiskFullScope(qint64 bytes, OnFull onFull)
{
    // The disk is as small as the test asked for, checked by wine-run.sh.
    active = onFull == WriteFails && !smallDisk().isEmpty()
             && qEnvironmentVariableIntValue("GUIJIQI_SMALL_DISK_KB") * qint64(1024) == bytes;
}

DiskFullScope::~DiskFullScope() = default;

#endif
