#pragma once

// The abstract fragments of a search in the contents: the condition that
// finds them in the attachments' recorded texts (ATTACHMENT_TEXT) through
// their index, and which of one document's attachments hold them, never
// read from the attachments' bytes.

#include <QHash>
#include <QString>
#include <QStringList>

struct SearchConditions;

// The fragment as the texts are kept (Unicode NFKC: full-width Latin
// letters, digits and punctuation as ASCII), so that a fragment typed in
// either width meets the text in either.
QString foldedFragment(const QString &fragment);

// What a condition is planned for: the first rows of the result, in its
// order, or all of them at once (the count).
enum class ContentPlan { FirstRows, AllRows };

// Adds fragment to the search's hits (conditions.hits, hitsets.h): the
// documents that hold it in the abstract, by the abstract's LIKE, or, folded,
// in the text of one of their attachments, by the same LIKE. The index alone
// answers a fragment of one or two characters without wildcards; for any
// other it narrows the texts to those that hold the pairs of every literal
// run, and LIKE on the text decides. Where most texts hold those pairs, the
// first rows read each document's texts as the result reaches it instead:
// the condition for that is added to conditions.sql, only the count gathers
// the fragment's set, and true is returned.
bool addContentPattern(SearchConditions &conditions, const QString &fragment);

// The fragments are those of the search (abstractFragments, documentstore.h).

// *held gets, for each T2 row of document key whose text holds at least one
// of the fragments (by the search's LIKE '%fragment%'), the fragments it
// holds, in their order, each once. An empty fragment, which every text
// holds, marks nothing. A store without the text table (never upgraded)
// holds none. False, with the database's reason in *error, when the texts
// cannot be read.
bool attachmentsHoldingFragments(qint64 key, const QStringList &fragments, QHash<qint64, QStringList> *held,
                                 QString *error = nullptr);

// Why the content of an attachment cannot be searched, or only in part, as
// its text row says; attachments whose text is whole, or that wait for
// their extraction, have none. OCR's texts are marked as such, since OCR
// misreads some characters.
enum class TextGap {
    Encrypted, NoTextLayer, Unsupported, Partial, OverLimit, Unreadable,
    WaitingForOcr,  // pictures or pages without text wait for OCR
    ReadByOcr,      // read in part or whole by OCR
    OcrPartial,     // OCR stopped at its limit of pages or time
    OcrFailed,      // OCR could not read it: what has a text layer is searched
};
// *gaps gets, for each T2 row of document key with a gap, the gap. A store
// without the text table has none. False, with the reason, when the rows
// cannot be read.
bool attachmentTextGaps(qint64 key, QHash<qint64, TextGap> *gaps, QString *error = nullptr);
// How many attachments of the store have no searchable text at all; -1 when
// that cannot be read.
int unsearchableAttachmentCount();
