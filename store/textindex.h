#pragma once

// The full-text index of the attachments' texts, ATTACHMENT_TEXT_INDEX
// (tokenizer charpairs, texttokenizer.h), is kept over parts of each text
// (ATTACHMENT_TEXT_PART: a text's row id and key, where the part starts and
// how many characters it has), so that indexing or unindexing a long text
// needs the memory of one part at a time. Each part overlaps the next by
// partOverlap characters: a run of up to partOverlap + 1 characters lies
// wholly inside some part, so the index answers for it as for a whole text.
// The index's content is the view ATTACHMENT_TEXT_PARTS, each part cut from
// the text itself: no second copy of the text is stored.
//
// Texts that an earlier version indexed whole wait in
// ATTACHMENT_TEXT_UNINDEXED for their parts, and the search reads them
// whole until then. For store/ only, on a connection of the caller's thread.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

struct RawOutcome;
struct sqlite3;

constexpr int partChars = 65536;
constexpr int partOverlap = 1024;

// Gives the text row of T2 row t2RowId, holding utf8 (valid UTF-8), its parts
// and their terms in the index, inside the caller's transaction.
bool indexText(sqlite3 *db, qint64 t2RowId, qint64 key, const QByteArray &utf8, RawOutcome *outcome);

// Takes the text rows that condition (on ATTACHMENT_TEXT AS X, its values
// bound from binds) selects out of the index and deletes them, with their
// parts, inside the caller's transaction; *removed, when given, gets their
// number.
bool dropTexts(sqlite3 *db, const QString &condition, const QVariantList &binds, RawOutcome *outcome,
               int *removed = nullptr);

// The tables (and the view) of the texts' index beside ATTACHMENT_TEXT.
const QStringList &textIndexTables();
// Whether a schema that holds present (as schemaHolds gives the names of
// ATTACHMENT_TEXT, ATTACHMENT_TEXT_FTS and textIndexTables()) has texts whose
// index another program took away. An earlier version's whole-text index is
// no loss: the store's upgrade takes it over. The view holds nothing of its
// own; the schema makes it again.
bool textIndexLost(const QStringList &present);

// A text row (ATTACHMENT_TEXT AS X) whose attachment is gone: deleted or
// renumbered by another program, or by an older copy of this one.
extern const char staleTextCondition[];

// Empties the index and queues every text again for its parts (the
// recorder gives them their parts in the background; until then the search
// reads them whole), and deletes the text rows whose attachment is gone,
// inside the caller's transaction; *staleRemoved, when given, gets their
// number. Only the index's own command and the rows: no table is made or
// dropped, so that it runs beside the open statements of the program's
// connection.
bool resetTextIndex(sqlite3 *db, RawOutcome *outcome, int *staleRemoved = nullptr);

// Indexes the next text that waits for its parts, in its own transaction;
// *left gets how many still wait (0 when none did).
bool indexNextUnindexedText(sqlite3 *db, int *left, RawOutcome *outcome);
