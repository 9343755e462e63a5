#pragma once

#include <QSharedMemory>

// The shared-memory key that keeps a second instance of the program from
// starting; clearStaleSegment (platform.h) clears one a crashed instance left.
QString instanceGuardKey();
