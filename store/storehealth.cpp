#include "storehealth.h"

#include <QMetaObject>
#include <QSqlError>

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

// SQLite's "malformed" or "not a database", whatever the extended code.
static bool isDamageCode(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool isDamageError(const QSqlError &error)
{
    bool number = false;
    const int code = error.nativeErrorCode().toInt(&number);
    if (number)
        return isDamageCode(code);
    // The driver gives a failed BEGIN or COMMIT no code, only SQLite's words.
    const QString text = error.databaseText();
    return !text.isEmpty()
           && (text == QLatin1String(sqlite3_errstr(SQLITE_CORRUPT)) || text == QLatin1String(sqlite3_errstr(SQLITE_NOTADB)));
}

QString errorReason(const QSqlError &error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

bool noteStoreError(const QSqlError &error)
{
    if (!isDamageError(error))
        return false;
    storeHealth()->markDamaged(errorReason(error));
    return true;
}
