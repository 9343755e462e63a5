// The background checks of the store: a start reads what the structure
// needs, not the attachments' bytes; the whole-file check finds what the
// start leaves to it and records its time; 检查 and writes never meet it as
// a lock; it reads at the system's lowest I/O priority.
#include "documentstore.h"
#include "mainwindow.h"
#include "iopriority.h"
#include "platform.h"
#include "mainwindowfixture.h"
#include "startup.h"
#include "storecheck.h"
#include "storehealth.h"
#include "testmain.h"
#include "texttokenizer.h"
#include "tinicfgdatamodule.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <thread>

#include <QSqlDriver>
#include <sqlite3.h>

namespace {

// Fills the store with documents of count attachments of size random bytes
// each, through the second connection (SQLite makes the bytes).
bool fillStore(const SecondConnection &db, int count, int size)
{
    return db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
                                  " INSERT INTO T1 SELECT i, '2024-01-02 03:04:05', '2020-05-06', 'doc' || i, '' FROM n"),
                   {count})
           && db.exec(QStringLiteral("INSERT INTO T2 SELECT KB02, 'scan.pdf', NULL, randomblob(?), ? FROM T1"), {size, size})
           && db.exec(QStringLiteral("UPDATE SEQ_KB02 SET F1 = ?"), {count});
}

// What this process has read so far: rchar of /proc/self/io counts every
// byte that read() and pread() returned, from the disk or the page cache
// alike, so it does not depend on what happens to be cached.
qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// The child: the program's start in folder, until the start-up check has
// finished; prints what the process read by then.
int startAndCount(QApplication &app, const QString &folder)
{
    QObject::connect(storeModule()->check(), &StoreCheck::finished, &app, [](CheckKind kind, bool ok) {
        if (kind != CheckKind::Structure)
            return;
        std::printf("rchar=%lld sound=%d\n", bytesReadSoFar(), int(ok));
        std::fflush(stdout);
        for (QWidget *w : QApplication::topLevelWidgets())
            w->close();
    });
    QTimer::singleShot(60000, &app, [] { std::exit(3); });
    return runProgram(app, folder);
}

#ifdef Q_OS_LINUX
// Starts the program in folder in a child process; what it read by the end
// of the start-up check, or -1. Counted through /proc: used on Linux only.
[[maybe_unused]] qint64 readByStart(const TestFolder &folder)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start-in"), folder.path()});
    if (!child.waitForFinished(90000) || child.exitCode() != 0)
        return -1;
    const QByteArray out = child.readAllStandardOutput();
    const int at = out.indexOf("rchar=");
    if (at < 0 || !out.contains("sound=1"))
        return -1;
    return out.mid(at + 6, out.indexOf(' ', at) - at - 6).toLongLong();
}
#endif

// Overwrites the start of a page in the middle of the attachment chain
// holding marker: it now names a next page far past the file's end.
bool breakAttachmentChain(const QString &dbPath, const QByteArray &marker)
{
    qint64 pageSize = 0;
    {
        SecondConnection db(dbPath);
        pageSize = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    }
    const qint64 at = contentOf(dbPath).indexOf(marker);
    QFile file(dbPath);
    return at > 0 && file.open(QIODevice::ReadWrite) && file.seek(at / pageSize * pageSize)
           && file.write(QByteArray::fromHex("7fffff00")) == 4;
}

// Counts the writing statements that the program's connection starts while
// a background check runs, through the driver's own handle: the program and
// the driver share one SQLite.
int writesDuringACheck = 0;
int writes = 0;

void watchWrites()
{
    const QVariant handle = storeConnection().driver()->handle();
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.data());
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, [](unsigned, void *, void *, void *sql) {
        const QByteArray text = QByteArray(static_cast<const char *>(sql)).trimmed().toUpper();
        if (text.startsWith("CREATE") || text.startsWith("INSERT") || text.startsWith("UPDATE") || text.startsWith("DELETE")) {
            ++writes;
            writesDuringACheck += storeModule()->check()->isRunning() ? 1 : 0;
        }
        return 0;
    }, nullptr);
}

} // namespace

class BackgroundCheckTest : public QObject
{
    Q_OBJECT
private slots:
    void startReadsAFixedAmount();
    void checkAndWritesNeverMeetTheWholeCheck();
    void wholeCheckFindsWhatTheStartLeaves();
    void wholeCheckReadsAtIdlePriority();
};

void BackgroundCheckTest::startReadsAFixedAmount()
{
#ifndef Q_OS_LINUX
    QSKIP("the bytes a process read are counted through /proc");
#else
    // The same documents, once with 1 KB attachments and once with 300 MB
    // and their texts.
    TestFolder small, large;
    QVERIFY(copyPlugins(QStringLiteral(PROGRAM_DIR), small) && copyPlugins(QStringLiteral(PROGRAM_DIR), large));
    {
        SecondConnection smallDb(small.dbPath()), largeDb(large.dbPath());
        QVERIFY(fillStore(smallDb, 40, 1024));
        QVERIFY(fillStore(largeDb, 40, 8 * 1024 * 1024));
        // With their texts and index: 10 MB that also grow with the attachments.
        QVERIFY(registerTextTokenizer(largeDb.database()));
        QVERIFY(largeDb.exec(QStringLiteral("INSERT INTO ATTACHMENT_TEXT (T2ROWID, KB02, WENJIANMING, STATUS, CONTENT)"
                                            " SELECT rowid, KB02, WENJIANMING, 'text', hex(randomblob(131072)) FROM T2")));
        QVERIFY(largeDb.exec(QStringLiteral("INSERT INTO ATTACHMENT_TEXT_PART (T2ROWID, KB02, FIRSTCHAR, CHARS)"
                                            " SELECT T2ROWID, KB02, 1, length(CONTENT) FROM ATTACHMENT_TEXT")));
        QVERIFY(largeDb.exec(QStringLiteral("INSERT INTO ATTACHMENT_TEXT_INDEX (ATTACHMENT_TEXT_INDEX)"
                                            " VALUES ('rebuild')")));
    }
    QVERIFY(QFileInfo(large.dbPath()).size() > 300 * 1024 * 1024);
    const qint64 baseline = readByStart(small);
    const qint64 read = readByStart(large);
    QVERIFY(baseline > 0 && read > 0);
    qInfo("start-up read %lld bytes with 1 KB attachments, %lld with 300 MB", baseline, read);
    // Fonts, plug-ins and the store's structure: the same in both; the
    // attachments' bytes would add 300 MB.
    QVERIFY2(read - baseline < 2 * 1024 * 1024, qPrintable(QString::number(read - baseline)));
#endif
}

void BackgroundCheckTest::checkAndWritesNeverMeetTheWholeCheck()
{
    // A large store filed by an older program: no checksums yet.
    MainWindowFixture fixture;
    QVERIFY(fillStore(fixture.db, 40, 5 * 1024 * 1024));
    QVERIFY(fixture.showWindow());
    startStoreWatch(fixture.window.get());
    QSignalSpy finished(storeModule()->check(), &StoreCheck::finished);
    QVERIFY(finished.wait(20000));

    // 检查 at once while the whole-file check reads: the check stops before
    // 检查 records the checksums (a reader would hold the writer off until
    // its busy timeout), and runs again after it.
    watchWrites();
    storeModule()->startWholeCheck();
    QVERIFY(storeModule()->check()->isRunning());
    {
        ModalDriver driver(120000);
        driver.then(ModalDriver::press(QMessageBox::Ok));
        fixture.widget<QAction>("action_JianCha")->trigger();
        VERIFY_MODALS(driver);
        QCOMPARE(driver.seen.size(), 1);
        QVERIFY2(driver.seen[0].text.startsWith(QStringLiteral("检查完毕: 40 个附件")), qPrintable(driver.seen[0].text));
    }
    QCOMPARE(fixture.db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_CHECKSUM")).toInt(), 40);

    // A write meanwhile too; the check then runs again to its end.
    QVERIFY(storeModule()->check()->isRunning());
    qint64 key = -1;
    QString error;
    QVERIFY2(fileNewDocument({QStringLiteral("新文档"), QString(), QDate(2021, 1, 2),
                              {NewAttachment{QStringLiteral("a.txt"), "abc", 3}}},
                             &key, &error),
             qPrintable(error));
    QCOMPARE(key, 41);
    QVERIFY(writes > 0);
    QCOMPARE(writesDuringACheck, 0);
    finished.clear();
    QVERIFY(finished.wait(120000));
    QCOMPARE(finished.first().at(0).value<CheckKind>(), CheckKind::WholeFile);
    QVERIFY(finished.first().at(1).toBool());
    // Its time is recorded for the schedule.
    const QDateTime recorded = QDateTime::fromString(
        fixture.db.scalar(QStringLiteral("SELECT CHECKED_AT FROM STORE_CHECK WHERE RESULT = 'ok'")).toString(), Qt::ISODate);
    QVERIFY(recorded.isValid() && qAbs(recorded.secsTo(QDateTime::currentDateTimeUtc())) < 600);
    // And read by the next start's check.
    finished.clear();
    storeModule()->startCheck();
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.first().at(3).toDateTime(), recorded);
}

void BackgroundCheckTest::wholeCheckFindsWhatTheStartLeaves()
{
    const QByteArray marker = randomBytes(64, 9);
    MainWindowFixture fixture;
    QVERIFY(fillStore(fixture.db, 3, 1024 * 1024));
    QVERIFY(fixture.db.exec(QStringLiteral("UPDATE T2 SET SHUJU = zeroblob(300000) || ? || zeroblob(700000) WHERE KB02 = 2"),
                            {marker}));
    fixture.db.database().close();
    QVERIFY(breakAttachmentChain(fixture.folder.dbPath(), marker));

    QVERIFY(fixture.showWindow());
    QSignalSpy finished(storeModule()->check(), &StoreCheck::finished);
    startStoreWatch(fixture.window.get());
    QVERIFY(finished.wait(20000));
    QVERIFY(finished.first().at(1).toBool());   // the start reads no attachment
    QVERIFY(!storeHealth()->isDamaged());
    const QByteArray before = contentOf(fixture.folder.dbPath());

    ModalDriver driver(60000);
    driver.then(ModalDriver::press(QMessageBox::Ok));
    finished.clear();
    storeModule()->startWholeCheck();
    QVERIFY(finished.wait(60000));
    VERIFY_MODALS(driver);
    QTest::qWait(100);   // one box, no second
    QVERIFY2(driver.ok() && driver.seen.size() == 1, qPrintable(driver.report()));
    QVERIFY(driver.seen[0].text.contains(QStringLiteral("已损坏")));
    QVERIFY(!finished.first().at(1).toBool());
    QVERIFY(storeHealth()->isDamaged());
    fixture.closeProgram();
    QCOMPARE(contentOf(fixture.folder.dbPath()), before);   // nothing recorded
}

void BackgroundCheckTest::wholeCheckReadsAtIdlePriority()
{
    bool lowered = false;
    int before = -1, during = -1, after = -1;
    std::thread([&] {
        before = threadIoPriority();
        {
            LowIoPriority low;
            lowered = low.isLowered();
            during = threadIoPriority();
        }
        after = threadIoPriority();
    }).join();
#ifdef Q_OS_WIN
    if (!lowered)
        QSKIP("the system refused the thread's background mode (Wine has none)");
#endif
    QVERIFY(lowered);
    if (canReadIoPriority()) {
        QCOMPARE(ioPriorityClass(during), 3);   // the idle class
        QCOMPARE(after, before);                // the pool thread gets its priority back
    }
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (argc == 3 && QByteArray(argv[1]) == "--start-in")
        return startAndCount(app, QString::fromLocal8Bit(argv[2]));
    BackgroundCheckTest test;
    const int failures = QTest::qExec(&test, argc, argv);
    settleWidgets();
    return failures;
}

#include "tst_backgroundcheck.moc"
