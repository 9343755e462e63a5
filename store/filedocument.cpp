/*
 * Runs the document write inside writeToStore, passing error to both.
 */
#include "filedocument.h"

#include "storewrite.h"

bool fileDocument(qint64 key, const NewDocument &document, QString *error)
{
    return writeToStore(error, [&] { return writeDocument(key, document, error); });
}
