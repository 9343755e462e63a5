#include "instanceguard.h"

QString instanceGuardKey()
{
    return QStringLiteral("sharedmem_qt_voduvor");
}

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
