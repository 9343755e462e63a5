#pragma once

#include <QSharedMemory>

// The shared-memory key that keeps a second instance of the program from starting.
QString instanceGuardKey();

// Clears a segment of key that outlived a crashed instance: on Unix a
// segment stays after its last process died without detaching. A segment
// that a live process holds is left alone.
void clearStaleSegment(const QString &key);
