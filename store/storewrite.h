#pragma once

// What every write on the store shares: a store known to be damaged is
// refused (writing into it could only spread the damage), and a store that
// opening could not bring up to date gets the newer tables first. A write on
// the program's connection also pauses the background check and runs in one
// transaction (writeToStore); the text recorder writes on its own connection
// in its thread (textrecorder.h), and marks the damage it meets when its
// answer comes back. For store/ only.

#include "statement.h"
#include "storehealth.h"
#include "tinicfgdatamodule.h"

struct NewDocument;

// Whether a write may start; false, with the reason, for a damaged store.
inline bool mayWrite(QString *error)
{
    if (storeHealth()->isDamaged()) {
        if (error)
            *error = storeHealth()->reason();
        return false;
    }
    storeModule()->upgradeStore();
    return true;
}

inline bool writeToStore(QString *error, const std::function<bool()> &work)
{
    emit storeModule()->aboutToWrite();
    const CheckPause pause = storeModule()->pauseCheck();
    return mayWrite(error) && inTransaction(storeConnection(), error, work);
}

// The T1 row and the T2 rows of one document under key, each attachment
// with its checksum, inside the caller's transaction (documentstore.cpp).
bool writeDocument(qint64 key, const NewDocument &document, QString *error);
