#include "storehealth.h"

#include <QMetaObject>

#include <sqlite3.h>

void StoreHealth::markDamaged(const QString &reason)
{
    if (damaged)
        return;
    damaged = true;
    damageReason = reason;
    QMetaObject::invokeMethod(this, [this, reason] {
        if (needsReport())
            emit damageFound(reason);
    }, Qt::QueuedConnection);
}

void StoreHealth::reset()
{
    damaged = false;
    reported = false;
    damageReason.clear();
}

StoreHealth *storeHealth()
{
    static StoreHealth health;
    return &health;
}

bool isDamageCode(int sqliteCode)
{
    const int primary = sqliteCode & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}
