#include "storefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

bool createStoreFile(const QString &path, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (QFileInfo::exists(path))
        return fail(QStringLiteral("%1 exists already").arg(path));
    QFile schemaFile(QStringLiteral(":/store/schema.sql"));
    if (!schemaFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("schema resource missing"));
    const QString schema = QString::fromUtf8(schemaFile.readAll());

    const QString name = QStringLiteral("createStoreFile-") + QUuid::createUuid().toString();
    bool ok = true;
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            ok = false;
            why = db.lastError().text();
        }
        QSqlQuery query(db);
        const auto run = [&](const QString &statement) {
            if (ok && !query.exec(statement)) {
                ok = false;
                why = query.lastError().text();
            }
        };
        // Statements end with ";" at the end of a line; comments are whole lines.
        // The settings come first, outside the transaction; the tables and the
        // sequence's row then appear together or not at all.
        QString statement;
        bool inTransaction = false;
        const QStringList lines = schema.split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            if (line.trimmed().startsWith(QLatin1String("--")))
                continue;
            statement += line + QLatin1Char('\n');
            if (line.trimmed().endsWith(QLatin1Char(';'))) {
                if (!inTransaction && !statement.trimmed().startsWith(QLatin1String("PRAGMA"), Qt::CaseInsensitive)) {
                    run(QStringLiteral("BEGIN"));
                    inTransaction = true;
                }
                run(statement);
                statement.clear();
            }
        }
        if (inTransaction && ok)
            run(QStringLiteral("COMMIT"));
        else if (inTransaction)
            query.exec(QStringLiteral("ROLLBACK"));
        query.clear();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!ok) {
        QFile::remove(path);
        return fail(why);
    }
    return true;
}
