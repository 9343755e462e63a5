#include "platform.h"

#include <QSharedMemory>

#if defined(_WIN32)
#include <malloc.h>
#include <windows.h>
#elif defined(__linux__)
#include <malloc.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

void clearStaleSegment(const QString &key)
{
#ifdef Q_OS_UNIX
    // Attaching and detaching again removes the segment when no other
    // process is attached to it; otherwise it only drops our attachment.
    QSharedMemory probe(key);
    if (probe.attach(QSharedMemory::ReadOnly))
        probe.detach();
#else
    Q_UNUSED(key)
#endif
}

#if defined(__linux__)
namespace {
// The kernel's ioprio interface (no libc wrapper): who = the calling thread.
constexpr int ioprioWhoProcess = 1;
constexpr int ioprioClassShift = 13;
constexpr int ioprioClassIdle = 3;
} // namespace
#endif

LowIoPriority::LowIoPriority()
{
#if defined(_WIN32)
    lowered = SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN) != 0;
#elif defined(__linux__)
    previous = int(syscall(SYS_ioprio_get, ioprioWhoProcess, 0));
    lowered = previous >= 0
              && syscall(SYS_ioprio_set, ioprioWhoProcess, 0, ioprioClassIdle << ioprioClassShift) == 0;
#endif
}

LowIoPriority::~LowIoPriority()
{
    if (!lowered)
        return;
#if defined(_WIN32)
    SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_END);
#elif defined(__linux__)
    syscall(SYS_ioprio_set, ioprioWhoProcess, 0, previous);
#endif
}

QString executableFileName(const QString &baseName)
{
#ifdef Q_OS_WIN
    return baseName + QStringLiteral(".exe");
#else
    return baseName;
#endif
}

void returnFreedMemory()
{
#if defined(_WIN32)
    _heapmin();
#elif defined(__GLIBC__)
    malloc_trim(0);
#endif
}
