#pragma once

// The attachments' text index finds the texts that hold a substring, as
// LIKE does: its tokenizer "charpairs" (FTS5) makes a token of every pair of
// adjacent characters, and of the last character alone, ASCII letters in
// lower case and every other character as it is. The index keeps which texts
// hold a token, not where (detail=none): a text holds a run of two
// characters exactly when it holds that pair, and a single character when it
// holds a token that starts with it; a longer run is in every text that
// holds all its pairs, and LIKE decides among those. The tokenizer must be
// registered on each connection that writes the texts or searches them,
// before the index is created or used.

#include <QString>

class QSqlDatabase;
struct RawOutcome;
struct sqlite3;

bool registerTextTokenizer(sqlite3 *db);
// A bare connection to the store at path (rawstatement.h's openRaw) with the
// tokenizer registered; null, with *outcome's reason, when either fails.
sqlite3 *openWithTextTokenizer(const QString &path, bool readOnly, RawOutcome *outcome = nullptr);
// On the Qt driver's own SQLite connection.
bool registerTextTokenizer(const QSqlDatabase &db);

// The full-text query for text, a run of characters without LIKE's
// wildcards: exactly the texts that contain it for one or two characters,
// those that hold all its pairs for more. An empty run has no query.
QString textMatchQuery(const QString &text);
// Whether textMatchQuery(text) holds exactly the texts that contain text,
// so that no LIKE need decide among them.
bool textMatchIsExact(const QString &text);
