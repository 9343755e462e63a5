// The program's connection and the program's own SQLite calls (the backup,
// the checks, functions registered on the connection) run on one SQLite
// library: on Linux the system's, in the Windows program folder sqlite3.dll,
// which Qt's driver links too. And the full-text index is compiled in.

#include "sqlverify.h"
#include "testfolder.h"
#include "tinicfgdatamodule.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QtTest>

#include <sqlite3.h>

#include <memory>

namespace {

sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

QVariant driverScalar(const QString &sql)
{
    QSqlQuery query(storeConnection());
    if (!query.exec(sql) || !query.next()) {
        qWarning() << sql << query.lastError().text();
        return {};
    }
    return query.value(0);
}

} // namespace

class OneSqliteTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void driverHandleWorksWithTheProgramsCalls();
    void globalSettingIsShared();
    void sameLibraryVersion();
    void fullTextIndexWithTrigrams();

private:
    std::unique_ptr<TestFolder> folder;
    sqlite3 *db = nullptr;
};

void OneSqliteTest::init()
{
    folder = std::make_unique<TestFolder>();
    QVERIFY(openTestStore(folder->dbPath()));
    db = handleOf(storeConnection());
    QVERIFY2(db, "the driver's handle is no sqlite3*");
}

void OneSqliteTest::cleanup()
{
    closeTestStore();
    folder.reset();
}

void OneSqliteTest::driverHandleWorksWithTheProgramsCalls()
{
    const char *name = sqlite3_db_filename(db, "main");
    QVERIFY(name);
    QCOMPARE(QFileInfo(QString::fromUtf8(name)).canonicalFilePath(), QFileInfo(folder->dbPath()).canonicalFilePath());

    char *error = nullptr;
    const int rc = sqlite3_exec(db, "CREATE TABLE PROBE (X INTEGER); INSERT INTO PROBE VALUES (42)", nullptr, nullptr, &error);
    QVERIFY2(rc == SQLITE_OK, error);

    // A function registered through the program's SQLite runs in the driver's statements.
    QCOMPARE(sqlite3_create_function_v2(db, "probe_twice", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                 [](sqlite3_context *context, int, sqlite3_value **args) {
                     sqlite3_result_int64(context, 2 * sqlite3_value_int64(args[0]));
                 },
                 nullptr, nullptr, nullptr),
        SQLITE_OK);
    QCOMPARE(driverScalar(QStringLiteral("SELECT probe_twice(X) FROM PROBE")).toLongLong(), 84);

    SecondConnection second(folder->dbPath());
    QCOMPARE(second.scalar(QStringLiteral("SELECT X FROM PROBE")).toLongLong(), 42);
}

// A process-wide setting made through the program's SQLite is the driver's:
// a second copy of the library would keep its own.
void OneSqliteTest::globalSettingIsShared()
{
    const sqlite3_int64 before = sqlite3_soft_heap_limit64(-1);
    const sqlite3_int64 limit = before + 123 * 1024 * 1024;
    sqlite3_soft_heap_limit64(limit);
    const QVariant seen = driverScalar(QStringLiteral("PRAGMA soft_heap_limit"));
    sqlite3_soft_heap_limit64(before);
    QCOMPARE(seen.toLongLong(), limit);
}

void OneSqliteTest::sameLibraryVersion()
{
    const QStringList parts = driverScalar(QStringLiteral("SELECT sqlite_version()")).toString().split(QLatin1Char('.'));
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts[0].toInt() * 1000000 + parts[1].toInt() * 1000 + parts[2].toInt(), sqlite3_libversion_number());
    QCOMPARE(driverScalar(QStringLiteral("SELECT sqlite_source_id()")).toString(), QString::fromLatin1(sqlite3_sourceid()));
    // The program was compiled against the header of the library it runs on.
    QCOMPARE(sqlite3_libversion_number(), SQLITE_VERSION_NUMBER);
}

void OneSqliteTest::fullTextIndexWithTrigrams()
{
    QVERIFY(sqlite3_compileoption_used("ENABLE_FTS5"));
    QCOMPARE(sqlite3_threadsafe(), 1);

    QSqlQuery query(storeConnection());
    VERIFY_SQL(query, exec(QStringLiteral("CREATE VIRTUAL TABLE PROBE_TEXT USING fts5(BODY, tokenize = 'trigram')")));
    VERIFY_SQL(query, prepare(QStringLiteral("INSERT INTO PROBE_TEXT (BODY) VALUES (?)")));
    query.addBindValue(QStringLiteral("鲲鹏展翅高飞 Report 2026"));
    VERIFY_SQL(query, exec());
    // Through the index: a trigram match and a LIKE of three characters or more.
    for (const QString &sql : {QStringLiteral("SELECT count(*) FROM PROBE_TEXT WHERE PROBE_TEXT MATCH '展翅高'"),
             QStringLiteral("SELECT count(*) FROM PROBE_TEXT WHERE BODY LIKE '%report%'")})
        QVERIFY2(driverScalar(sql).toInt() == 1, qPrintable(sql));
    QCOMPARE(driverScalar(QStringLiteral("SELECT count(*) FROM PROBE_TEXT WHERE PROBE_TEXT MATCH '翅高飞鹏'")).toInt(), 0);

    SecondConnection second(folder->dbPath());
    QCOMPARE(second.scalar(QStringLiteral("SELECT BODY FROM PROBE_TEXT")).toString(), QStringLiteral("鲲鹏展翅高飞 Report 2026"));
}

QTEST_GUILESS_MAIN(OneSqliteTest)
#include "tst_onesqlite.moc"
