/*
 * Asks Linux for the calling thread's raw I/O priority; elsewhere the value is -1, meaning not
 * readable.
 */
#include "iopriority.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sys/syscall.h>
#include <unistd.h>

bool canReadIoPriority() { return true; }
int threadIoPriority() { return int(syscall(SYS_ioprio_get, 1, 0)); }   // who 1: the calling thread
#else
bool canReadIoPriority() { return false; }
int threadIoPriority() { return -1; }
#endif
