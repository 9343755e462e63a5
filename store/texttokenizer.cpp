#include "texttokenizer.h"

#include "rawstatement.h"
#include "statement.h"
#include "utf8.h"

#include <QSqlDatabase>

#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

const char tokenizerName[] = "charpairs";

// The tokenizer keeps no state: any non-null handle will do.
int createTokenizer(void *, const char **, int, Fts5Tokenizer **tokenizer)
{
    static char instance;
    *tokenizer = reinterpret_cast<Fts5Tokenizer *>(&instance);
    return SQLITE_OK;
}

void deleteTokenizer(Fts5Tokenizer *)
{
}

// Appends the character at text[from, to) as the index holds it.
void appendFolded(std::string &token, const char *text, int from, int to)
{
    for (int i = from; i < to; ++i) {
        const char c = text[i];
        token += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
}

int tokenize(Fts5Tokenizer *, void *context, int flags, const char *text, int length,
             int (*token)(void *, int, const char *, int, int, int))
{
    // The byte offsets where each character starts, and the end.
    std::vector<int> starts;
    for (int i = 0; i < length; ++i)
        if (!isUtf8Continuation(text[i]))
            starts.push_back(i);
    if (starts.empty())
        return SQLITE_OK;
    starts.push_back(length);
    const int characters = int(starts.size()) - 1;
    const bool query = flags & FTS5_TOKENIZE_QUERY;

    std::string buffer;
    auto emitToken = [&](int first, int count) {
        buffer.clear();
        appendFolded(buffer, text, starts[first], starts[first + count]);
        return token(context, 0, buffer.data(), int(buffer.size()), starts[first], starts[first + count]);
    };
    for (int i = 0; i + 1 < characters; ++i)
        if (const int rc = emitToken(i, 2); rc != SQLITE_OK)
            return rc;
    // A document's last character stands alone, so that a single character
    // is always the start of some token; a query of one character is that.
    if (!query || characters == 1)
        return emitToken(characters - 1, 1);
    return SQLITE_OK;
}

fts5_api *fts5Of(sqlite3 *db)
{
    fts5_api *api = nullptr;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    return api;
}

} // namespace

bool registerTextTokenizer(sqlite3 *db)
{
    fts5_api *api = db ? fts5Of(db) : nullptr;
    if (!api)
        return false;
    fts5_tokenizer tokenizer{createTokenizer, deleteTokenizer, tokenize};
    return api->xCreateTokenizer(api, tokenizerName, nullptr, &tokenizer, nullptr) == SQLITE_OK;
}

sqlite3 *openWithTextTokenizer(const QString &path, bool readOnly, RawOutcome *outcome)
{
    sqlite3 *db = openRaw(path, readOnly, outcome);
    if (db && !registerTextTokenizer(db)) {
        if (outcome) {
            outcome->code = sqlite3_extended_errcode(db);
            outcome->reason = QString::fromUtf8(sqlite3_errmsg(db));
        }
        sqlite3_close(db);
        db = nullptr;
    }
    return db;
}

bool registerTextTokenizer(const QSqlDatabase &db)
{
    return registerTextTokenizer(driverHandle(db));
}

QString textMatchQuery(const QString &text)
{
    const QVector<uint> characters = text.toUcs4();
    auto quoted = [&](int from, int count) {
        QString token = QString::fromUcs4(characters.constData() + from, count);
        token.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QLatin1Char('"') + token + QLatin1Char('"');
    };
    if (characters.isEmpty())
        return QString();
    // One character: the first of some pair, or a text's last character.
    if (characters.size() == 1)
        return quoted(0, 1) + QLatin1String(" *");
    // Every pair of the run (the index keeps no positions to join them by).
    QStringList pairs;
    for (int i = 0; i + 1 < characters.size(); ++i) {
        const QString pair = quoted(i, 2);
        if (!pairs.contains(pair))
            pairs << pair;
    }
    return pairs.join(QLatin1String(" AND "));
}

bool textMatchIsExact(const QString &text)
{
    return text.toUcs4().size() <= 2;
}
