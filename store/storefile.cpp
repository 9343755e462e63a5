#include "storefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

static void initStoreResources()
{
    Q_INIT_RESOURCE(store);
}

bool createStoreFile(const QString &path, QString *error)
{
    initStoreResources();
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
        // Statements end with ";" at the end of a line; comments are whole lines.
        QString statement;
        const QStringList lines = schema.split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            if (!ok)
                break;
            if (line.trimmed().startsWith(QLatin1String("--")))
                continue;
            statement += line + QLatin1Char('\n');
            if (line.trimmed().endsWith(QLatin1Char(';'))) {
                if (!query.exec(statement)) {
                    ok = false;
                    why = query.lastError().text();
                }
                statement.clear();
            }
        }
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
