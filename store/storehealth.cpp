/*
 * Keeps the flags for damage of the store and for faults of its text index, and announces changes
 * by signals queued on the event loop, so that the function noting a fault returns before a
 * receiver runs.
 */
#include "storehealth.h"

#include <QMetaObject>

#include <utility>

#include <sqlite3.h>

void StoreHealth::markDamaged(const QString &reason)
{
    if (damaged)
        return;
    damaged = true;
    damageReason = reason;
    // The state is asked again when the queued call runs: takeReport() or reset() in between
    // silences the signal.
    QMetaObject::invokeMethod(this, [this, reason] {
        if (needsReport())
            emit damageFound(reason);
    }, Qt::QueuedConnection);
}

void StoreHealth::noteIndexFault(const QString &reason, bool told)
{
    indexFault = true;
    // Stays set across further faults until a rebuild collects it, so one telling is enough.
    faultTold = faultTold || told;
    if (rebuildAsked)
        return;
    rebuildAsked = true;
    QMetaObject::invokeMethod(this, [this, reason] { emit indexFaultFound(reason); }, Qt::QueuedConnection);
}

void StoreHealth::noteIndexRebuilt(bool told)
{
    told = told || std::exchange(faultTold, false);
    indexFault = false;
    rebuildAsked = false;
    QMetaObject::invokeMethod(this, [this, told] { emit indexRebuilt(told); }, Qt::QueuedConnection);
}

void StoreHealth::reset()
{
    damaged = false;
    reported = false;
    damageReason.clear();
    indexFault = false;
    rebuildAsked = false;
    faultTold = false;
}

StoreHealth *storeHealth()
{
    static StoreHealth health;
    return &health;
}

bool isDamageCode(int sqliteCode)
{
    // SQLITE_CORRUPT_VTAB is 267, and 267 & 0xff is 11, plain SQLITE_CORRUPT; hence the exclusion
    // by the full code.
    const int primary = sqliteCode & 0xff;
    return (primary == SQLITE_CORRUPT && !isIndexFaultCode(sqliteCode)) || primary == SQLITE_NOTADB;
}

bool isIndexFaultCode(int sqliteCode)
{
    return sqliteCode == SQLITE_CORRUPT_VTAB;
}
