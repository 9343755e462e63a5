/*
 * Makes, copies and damages the files a store test works on, and gives it a second SQLite
 * connection that sees the store apart from the program's. The helpers that write return false on
 * failure and may leave a partial result behind. SecondConnection keeps a connection name and
 * looks the connection up by it on each call, so its calls share one connection and any
 * transaction open on it. openTestStore and closeTestStore go through the program's store module
 * instead.
 */
#include "testfolder.h"

#include "storefile.h"
#include "tinicfgdatamodule.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

TestFolder::TestFolder(bool withStore)
{
    // A constructor can return no result, so a failed store is only warned about and shows in the
    // test's later steps.
    if (withStore && dir.isValid()) {
        QString error;
        if (!createStoreFile(dbPath(), &error))
            qWarning() << "cannot create test store:" << error;
    }
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // write() counts bytes taken into the buffer; only flush() shows whether the system accepted
    // them, as on a full disk.
    return file.write(bytes) == bytes.size() && file.flush();
}

// Overwrites length bytes at offset of the file, as a bad copy or disk would.
bool overwrite(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile file(path);
    // ReadWrite keeps the rest of the file, where WriteOnly alone would empty it.
    return file.open(QIODevice::ReadWrite) && file.seek(offset) && file.write(bytes) == bytes.size();
}

// Overwrites the whole page that holds the root of the named table or index.
bool overwriteRootPage(const QString &dbPath, const QString &name)
{
    qint64 page = 0, pageSize = 0;
    {
        // The block ends this connection before the file is changed beneath it.
        SecondConnection db(dbPath);
        page = db.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), {name}).toLongLong();
        pageSize = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    }
    // SQLite counts pages from 1: page 5 of 4096 bytes starts at 16384. An unknown name gives 0
    // and is refused, as is page 1, which holds the file header. The fixed seed makes the damage
    // the same on each run.
    return page > 1 && overwrite(dbPath, (page - 1) * pageSize, randomBytes(int(pageSize), 77));
}

bool copyPlugins(const QString &programDir, const TestFolder &folder)
{
    for (const QString &kind : {QStringLiteral("sqldrivers"), QStringLiteral("imageformats")}) {
        const QDir from(programDir + QStringLiteral("/plugins4qt/") + kind);
        const QString to = folder.filePath(QStringLiteral("plugins4qt/") + kind);
        if (!QDir().mkpath(to))
            return false;
        // QFile::copy() never overwrites, so a second run into the same folder returns false.
        for (const QString &name : from.entryList(QDir::Files))
            if (!QFile::copy(from.filePath(name), to + QLatin1Char('/') + name))
                return false;
    }
    return true;
}

bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    // Hidden entries are not copied, since the filter does not ask for them.
    for (const QFileInfo &entry : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        const bool ok = entry.isDir() ? copyTree(entry.filePath(), target)
                                      : QFile::copy(entry.filePath(), target)
                                            && QFile::setPermissions(target, entry.permissions());
        if (!ok)
            return false;
    }
    return true;
}

bool makeSparseFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Growing the file writes no data, so a huge size costs little disk space where the file
    // system supports sparse files; the content reads as zeros.
    return file.resize(size);
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // The marker keeps an unreadable file from comparing equal to an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QString desktopPath()
{
    return QDir::homePath() + QStringLiteral("/Desktop");
}

QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    const int words = size / 4;
    // Whole 32-bit words are filled first, then the rest byte by byte: a size of 10 takes two
    // words, and bytes 8 and 9 come from one further number each.
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), words);
    for (int i = words * 4; i < size; ++i)
        bytes[i] = char(generator.generate());
    return bytes;
}

bool openTestStore(const QString &path)
{
    return storeModule()->openDatabase(path);
}

void closeTestStore()
{
    deleteStoreModule();
}

// Qt replaces a connection added under a name in use, so a fresh UUID lets several exist side by
// side.
SecondConnection::SecondConnection(const QString &path)
    : name(QStringLiteral("second-") + QUuid::createUuid().toString())
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    if (!db.open())
        qWarning() << "second connection:" << db.lastError().text();
}

SecondConnection::~SecondConnection()
{
    // false keeps the lookup from reopening a closed connection. The handle is a temporary, gone
    // before removeDatabase(), which warns while the connection is still in use.
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

static bool run(QSqlQuery &query, const QString &sql, const QVariantList &binds, QString &error)
{
    if (!query.prepare(sql)) {
        error = query.lastError().text();
        qWarning() << "second connection:" << sql << error;
        return false;
    }
    // Values fill the ? placeholders in list order.
    for (const QVariant &value : binds)
        query.addBindValue(value);
    if (!query.exec()) {
        error = query.lastError().text();
        qWarning() << "second connection:" << sql << error;
        return false;
    }
    return true;
}

QVariant SecondConnection::scalar(const QString &sql, const QVariantList &binds) const
{
    QSqlQuery query(QSqlDatabase::database(name, false));
    // A failed statement and an empty result both give an invalid variant; only the failure sets
    // error and prints a warning.
    if (!run(query, sql, binds, error) || !query.next())
        return {};
    return query.value(0);
}

QList<QVariantList> SecondConnection::rows(const QString &sql, const QVariantList &binds) const
{
    QList<QVariantList> result;
    QSqlQuery query(QSqlDatabase::database(name, false));
    if (!run(query, sql, binds, error))
        return result;
    while (query.next()) {
        QVariantList row;
        // The width comes from the result itself, so the caller's SELECT may have as many columns
        // as it likes.
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i);
        result << row;
    }
    return result;
}

bool SecondConnection::exec(const QString &sql, const QVariantList &binds) const
{
    QSqlQuery query(QSqlDatabase::database(name, false));
    // The query ends with the call, so a SELECT run here leaves no cursor open, while a BEGIN
    // stays in force for later calls.
    return run(query, sql, binds, error);
}

QSqlDatabase SecondConnection::database() const
{
    // The handle shares the connection: it and queries made from it must be gone before this
    // object is destroyed.
    return QSqlDatabase::database(name, false);
}
