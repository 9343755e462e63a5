#pragma once

// What every write on the program's connection shares: a store known to be
// damaged is refused (writing into it could only spread the damage), the
// background check pauses, a store that opening could not bring up to date
// gets the newer tables first, and the work runs in one transaction.
// For store/ only.

#include "statement.h"
#include "storehealth.h"
#include "tinicfgdatamodule.h"

struct NewDocument;

inline bool writeToStore(QString *error, const std::function<bool()> &work)
{
    if (storeHealth()->isDamaged()) {
        if (error)
            *error = storeHealth()->reason();
        return false;
    }
    const CheckPause pause = storeModule()->pauseCheck();
    storeModule()->upgradeStore();
    return inTransaction(storeConnection(), error, work);
}

// The T1 row and the T2 rows of one document under key, each attachment
// with its checksum, inside the caller's transaction (documentstore.cpp).
bool writeDocument(qint64 key, const NewDocument &document, QString *error);
