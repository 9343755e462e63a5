/*
 * Makes a new store file from the schema script built into the program, and picks out that
 * script's tail for stores that exist already. Both entry points read the same resource and cut it
 * into single statements with the same splitter. Creation runs them on a connection of its own
 * between BEGIN and COMMIT, while the upgrade list goes to the caller without being run.
 */
#include "storefile.h"

#include "rawstatement.h"
#include "texttokenizer.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

QByteArray schemaScript()
{
    // An empty result stands for a resource that could not be opened: creation then gives up
    // before touching the disk, and the upgrade list comes out empty.
    QFile file(QStringLiteral(":/store/schema.sql"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The statements of script from its byte offset from on. SQLite tells where
// a statement ends: at a ";" outside strings, names and comments.
QStringList statementsOf(const QByteArray &script, int from)
{
    QStringList statements;
    int start = from;
    for (int end = script.indexOf(';', start); end >= 0; end = script.indexOf(';', end + 1)) {
        const QByteArray statement = script.mid(start, end + 1 - start);
        // When the piece is not complete, start stays where it is and the next ";" is tried with a
        // longer piece. So a trigger's body, with a ";" after each inner statement, stays in one
        // piece up to its "END;". Text after the last complete statement is dropped.
        if (sqlite3_complete(statement.constData())) {
            statements << QString::fromUtf8(statement).trimmed();
            start = end + 1;
        }
    }
    return statements;
}

bool runScript(sqlite3 *db, const QStringList &statements, RawOutcome *outcome)
{
    for (const QString &statement : statements)
        if (!runRaw(db, statement, {}, outcome))
            return false;
    return true;
}

} // namespace

bool createStoreFile(const QString &path, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Must come before the open, which would accept an existing file; a failure further down would
    // then delete that file.
    if (QFileInfo::exists(path))
        return fail(QStringLiteral("%1 exists already").arg(path));
    const QByteArray schema = schemaScript();
    if (schema.isEmpty())
        return fail(QStringLiteral("schema resource missing"));

    // The settings at the script's head apply too: the file gets its first
    // page only when the transaction commits.
    sqlite3 *db = nullptr;
    RawOutcome outcome;
    const bool opened = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                        nullptr) == SQLITE_OK;
    // The tokenizer belongs to the connection, so it is registered before the script creates a
    // table that names it.
    const bool made = opened && registerTextTokenizer(db)
                      && runScript(db, QStringList{QStringLiteral("BEGIN")} + statementsOf(schema, 0)
                                           + QStringList{QStringLiteral("COMMIT")},
                                   &outcome);
    // Read before the close, since the message lives in the connection. A null db means SQLite
    // could not even allocate one.
    const QString why = made ? QString()
                        : !outcome.reason.isEmpty() ? outcome.reason
                        : db                        ? QString::fromUtf8(sqlite3_errmsg(db))
                                                    : QStringLiteral("out of memory");
    sqlite3_close(db);   // rolls back what a failed script began
    if (!made) {
        QFile::remove(path);
        return fail(why);
    }
    return true;
}

QStringList schemaUpgradeStatements()
{
    const QByteArray schema = schemaScript();
    // The leading newline makes the marker count only at the start of a line. The marker itself
    // goes into the first statement, where SQLite skips it as a comment.
    const int from = schema.indexOf("\n-- Added since the first stores\n");
    return from < 0 ? QStringList() : statementsOf(schema, from);
}
