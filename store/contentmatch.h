#pragma once

// Which of one document's attachments hold the abstract fragments of a
// search in the contents, read from their recorded text (ATTACHMENT_TEXT),
// never from their bytes.

#include <QHash>
#include <QString>
#include <QStringList>

// The fragments are those of the search (abstractFragments, documentstore.h).

// *held gets, for each T2 row of document key whose text holds at least one
// of the fragments (by the search's LIKE '%fragment%'), the fragments it
// holds, in their order, each once. An empty fragment, which every text
// holds, marks nothing. A store without the text table (never upgraded)
// holds none. False, with the database's reason in *error, when the texts
// cannot be read.
bool attachmentsHoldingFragments(qint64 key, const QStringList &fragments, QHash<qint64, QStringList> *held,
                                 QString *error = nullptr);
