/*
 * Returns one constant, so every caller names the same segment.
 */
#include "instanceguard.h"

QString instanceGuardKey()
{
    return QStringLiteral("sharedmem_qt_voduvor");
}
