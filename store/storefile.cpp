#include "storefile.h"

#include "texttokenizer.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

QByteArray schemaScript()
{
    QFile file(QStringLiteral(":/store/schema.sql"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool runScript(sqlite3 *db, const QByteArray &sql)
{
    return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

bool createStoreFile(const QString &path, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (QFileInfo::exists(path))
        return fail(QStringLiteral("%1 exists already").arg(path));
    const QByteArray schema = schemaScript();
    if (schema.isEmpty())
        return fail(QStringLiteral("schema resource missing"));

    // The settings at the script's head apply too: the file gets its first
    // page only when the transaction commits.
    sqlite3 *db = nullptr;
    const bool made = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                      nullptr) == SQLITE_OK
                      && registerTextTokenizer(db) && runScript(db, "BEGIN") && runScript(db, schema) && runScript(db, "COMMIT");
    const QString why = made ? QString() : db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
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
    const int from = schema.indexOf("\n-- Added since the first stores\n");
    if (from < 0)
        return {};
    // SQLite tells where a statement ends: at a ";" outside strings, names
    // and comments.
    QStringList statements;
    int start = from;
    for (int end = schema.indexOf(';', start); end >= 0; end = schema.indexOf(';', end + 1)) {
        const QByteArray statement = schema.mid(start, end + 1 - start);
        if (sqlite3_complete(statement.constData())) {
            statements << QString::fromUtf8(statement).trimmed();
            start = end + 1;
        }
    }
    return statements;
}
