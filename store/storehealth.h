#pragma once

// What the program knows about the soundness of the store file. Damage is
// noted by the background checks (storecheck.h) and by any statement that
// SQLite answers with "malformed" or "not a database"; once it is known,
// nothing is filed into or deleted from the store. The damage box itself is
// the prompts' (damagedStorePrompt), handed takeReport()'s reason.
//
// A fault of the attachments' text index (FTS5's own "corrupt", or an index
// out of step with the texts) is no damage of the store: the index is made
// again from the texts. While one is noted and not yet mended, the search
// reads the texts themselves.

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

    // Whether the text index may answer the search.
    bool indexTrusted() const { return !indexFault; }
    // Records a fault of the text index; indexFaultFound follows (queued),
    // once until the index is rebuilt or a rebuild fails. told: a box of
    // the action that found it tells the user, and the rebuild needs none.
    void noteIndexFault(const QString &reason, bool told = false);
    // The rebuild that a fault asked for did not happen: the next fault asks again.
    void indexRebuildFailed() { rebuildAsked = false; }
    // The index was emptied and every text queued for it again: it answers
    // for what it holds once more. indexRebuilt follows (queued), for the
    // user to be told unless told already.
    void noteIndexRebuilt(bool told);

    // A newly opened store is not known to be damaged.
    void reset();

signals:
    void damageFound(const QString &reason);
    void indexFaultFound(const QString &reason);
    void indexRebuilt(bool told);

private:
    bool damaged = false;
    bool reported = false;
    QString damageReason;
    bool indexFault = false;
    bool rebuildAsked = false;
    bool faultTold = false;
};

// The program-wide health record of the open store.
StoreHealth *storeHealth();

// True when SQLite's result code, whatever its extended part, says
// "malformed" or "not a database", and not of the text index alone.
bool isDamageCode(int sqliteCode);
// True when the extended result code is a virtual table's own "corrupt":
// for this store, a fault of the text index.
bool isIndexFaultCode(int sqliteCode);
