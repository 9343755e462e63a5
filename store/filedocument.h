#pragma once

// Filing under a key the caller chooses, for the tests, the tools and the
// benchmarks, which build stores of a known shape. The program itself files
// only through fileNewDocument, which takes the key in the same transaction.

#include "documentstore.h"

// Writes the T1 row and all T2 rows of one document under key, in one
// transaction. On failure nothing is stored and *error gets the reason.
bool fileDocument(qint64 key, const NewDocument &document, QString *error);
