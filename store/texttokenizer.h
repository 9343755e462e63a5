#pragma once

// The attachments' text index finds any substring exactly, as LIKE does:
// its tokenizer "charpairs" (FTS5) makes a token of every pair of adjacent
// characters, and of the last character alone, ASCII letters in lower case
// and every other character as it is. A run of two characters or more is a
// phrase of its pairs; a single character is the prefix of a pair or the
// last character. It must be registered on each connection that writes the
// texts or searches them, before the index is created or used.

#include <QString>

class QSqlDatabase;
struct sqlite3;

bool registerTextTokenizer(sqlite3 *db);
// On the Qt driver's own SQLite connection.
bool registerTextTokenizer(const QSqlDatabase &db);

// The full-text query that holds exactly the texts containing text, a run
// of characters without LIKE's wildcards; an empty run matches all texts
// and has no query.
QString textMatchQuery(const QString &text);
