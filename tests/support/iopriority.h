#pragma once

// Whether the system lets a test read a thread's I/O priority (Linux's
// ioprio_get), and the calling thread's priority as it reports it.
bool canReadIoPriority();
int threadIoPriority();
// The I/O class of such a priority (3: idle).
inline int ioPriorityClass(int priority) { return priority >> 13; }
