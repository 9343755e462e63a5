#pragma once

// What the program knows about the soundness of the store file. Damage is
// noted by the background checks (storecheck.h) and by any statement that
// SQLite answers with "malformed" or "not a database"; once it is known,
// nothing is filed into or deleted from the store. The damage box itself is
// the prompts' (damagedStorePrompt), handed takeReport()'s reason.

#include <QObject>
#include <QString>

class StoreHealth : public QObject
{
    Q_OBJECT
public:
    bool isDamaged() const { return damaged; }
    QString reason() const { return damageReason; }
    // Records the damage; the first time, damageFound follows (queued, so
    // that no box opens inside a store function).
    void markDamaged(const QString &reason);
    // Whether the damage is known and its box not yet shown.
    bool needsReport() const { return damaged && !reported; }
    // The known damage's reason, for a box about to show it: noted as
    // reported, so that damageFound brings no second box for it. Empty, and
    // nothing noted, while no damage is known.
    QString takeReport()
    {
        reported = reported || damaged;
        return damaged ? damageReason : QString();
    }
    // A newly opened store is not known to be damaged.
    void reset();

signals:
    void damageFound(const QString &reason);

private:
    bool damaged = false;
    bool reported = false;
    QString damageReason;
};

// The program-wide health record of the open store.
StoreHealth *storeHealth();

// True when SQLite's result code, whatever its extended part, says
// "malformed" or "not a database".
bool isDamageCode(int sqliteCode);
