// Broken, read-only and locked store files: the program starts, the search
// does not crash, and every write either succeeds or says that it failed,
// without losing what was stored before.

#include "documentstore.h"
#include "filedocument.h"
#include "testmain.h"
#include "sqlverify.h"
#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "modaldriver.h"
#include "testfolder.h"
#include "tinicfgdatamodule.h"

#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// The import's success text. lockedStore compares a box with it exactly, and unusableFile checks
// that no failing import shows it.
const QString doneText = QStringLiteral("导入完毕，下次即可查询到这个内容!");
const QString errorTitle = QStringLiteral("错误");

// Files one earlier document through the store, with one attachment.
bool fileEarlierDocument(const QString &dbPath)
{
    // The store must be empty before this: earlierDocumentIntact looks the document up under key
    // 1, which nextDocumentKey has to hand out here.
    if (!openTestStore(dbPath))
        return false;
    QString error;
    // The 13 is the attachment's size and matches the length of "earlier bytes": 7 letters, a
    // space and 5 letters.
    const NewDocument document{QStringLiteral("早先的文档"), QStringLiteral("摘要"), QDate(2001, 2, 3),
                               {NewAttachment{QStringLiteral("a.txt"), QByteArray("earlier bytes"), 13}}};
    const bool ok = fileDocument(storeModule()->nextDocumentKey(), document, &error);
    // Closed even when filing failed, because the tests go on to change the file's permissions or
    // to lock it from another process.
    closeTestStore();
    return ok;
}

// Reads through a connection of its own, not the program's. The title shows a change that got
// through, the bytes a damaged attachment, and the count of 1 a deletion or a half-done import.
bool earlierDocumentIntact(const QString &dbPath)
{
    SecondConnection db(dbPath);
    return db.scalar(QStringLiteral("SELECT BIAOTI FROM T1 WHERE KB02 = 1")).toString() == QStringLiteral("早先的文档")
           && db.scalar(QStringLiteral("SELECT SHUJU FROM T2 WHERE KB02 = 1")).toByteArray() == "earlier bytes"
           && db.scalar(QStringLiteral("SELECT count(*) FROM T1")).toInt() == 1;
}

// These tests break the folder first, so the window starts on it as the
// program would (MainWindowFixture::startProgramIn), not on a store made
// from the schema.

// Clicks a button and answers the boxes in turn; what the last one said.
SeenModal run(const MainWindowFixture &program, const char *button, const QList<ModalDriver::Answer> &answers,
              bool *ok)
{
    // The answers are used up in order, so their number must match the boxes that come up. Callers
    // check *ok before they trust the returned box.
    const ModalRun driver = program.click(button, answers, 15000);
    *ok = driver.waitDone() && driver.ok();
    if (!*ok)
        qWarning().noquote() << driver.report();
    // With a question first and a result second, the last box is the result. The guard is needed
    // because last() must not be called on an empty list.
    return driver.seen.isEmpty() ? SeenModal() : driver.seen.last();
}

// Runs the search; the number of rows in the grid, or -1 when a box came up.
int searchRows(const MainWindowFixture &program)
{
    // The empty answer list means that no box is expected.
    const ModalRun driver = program.click("pushButton_ChaXun_ZhiXing_ShouFeiDanChaXun", {}, 15000);
    if (!driver.ok()) {
        qWarning().noquote() << driver.report();
        return -1;
    }
    auto grid = program.widget<QTableView>("tableView_ShuJu");
    // A grid without a model gives -1 too, so 0 means that a search filled the grid and found
    // nothing.
    return grid->model() ? grid->model()->rowCount() : -1;
}

// Runs a search that must fail; what its box said.
SeenModal failedSearch(const MainWindowFixture &program, bool *ok)
{
    return run(program, "pushButton_ChaXun_ZhiXing_ShouFeiDanChaXun", {ModalDriver::press(QMessageBox::Ok)}, ok);
}

QString countText(const MainWindowFixture &program)
{
    return program.widget<QLabel>("label_ChaXunJieGuo")->text();
}

// Expects two boxes, the question answered with Yes and then the result, which is returned. An
// import refused before the question shows one box only and has to go through run directly.
SeenModal import(const MainWindowFixture &program, const QString &title, bool *ok)
{
    program.widget<QLineEdit>("lineEdit_LuRuBiaoTi")->setText(title);
    return run(program, "pushButton_DaoRuShuJu", {ModalDriver::press(QMessageBox::Yes), ModalDriver::press(QMessageBox::Ok)},
               ok);
}

// Comes before changeTitle and deleteFirst, which work on the grid's current row. It needs a
// search that has already filled the grid.
bool selectFirstRow(const MainWindowFixture &program)
{
    auto grid = program.widget<QTableView>("tableView_ShuJu");
    if (!grid->model() || grid->model()->rowCount() == 0)
        return false;
    grid->setCurrentIndex(grid->model()->index(0, TitleColumn));   // as a click on the title cell
    return grid->currentIndex().row() == 0;
}

SeenModal changeTitle(const MainWindowFixture &program, const QString &title, bool *ok)
{
    return run(program, "pushButton_XiuGaiBiaoTi", {ModalDriver::enterText(title), ModalDriver::press(QMessageBox::Ok)},
               ok);
}

SeenModal deleteFirst(const MainWindowFixture &program, bool *ok)
{
    return run(program, "pushButton_ShanChu", {ModalDriver::press(QMessageBox::Yes), ModalDriver::press(QMessageBox::Ok)},
               ok);
}

// Every write on a store that cannot be written: an error box, never success.
void checkWritesFail(const QString &folder)
{
    // The folder must hold a store with exactly one document. A failing check returns from this
    // function only, so the caller's later lines still run, though the test is recorded as failed.
    MainWindowFixture program;
    program.startProgramIn(folder);
    QCOMPARE(searchRows(program), 1);   // reading still works
    bool ok = false;
    SeenModal box = import(program, QStringLiteral("新文档"), &ok);
    QVERIFY(ok);
    QCOMPARE(box.title, errorTitle);

    QVERIFY(selectFirstRow(program));
    box = changeTitle(program, QStringLiteral("新标题"), &ok);
    QVERIFY(ok);
    QCOMPARE(box.title, errorTitle);

    // Selected anew, so that the deletion does not depend on what the failed title change left
    // current.
    QVERIFY(selectFirstRow(program));
    box = deleteFirst(program, &ok);
    QVERIFY(ok);
    QCOMPARE(box.title, errorTitle);
}

#ifdef Q_OS_UNIX
// Lets others into the folder's path, for a child run as another user.
bool openPathToOthers(const QString &path)
{
    // The parent of the temporary folder bounds the climb. With /tmp it is "/", and the loop opens
    // /tmp/x/filer, /tmp/x and /tmp, then stops at "/". With /root/tmp it is /root, which is
    // opened as the last one.
    const QString home = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/.."));
    for (QString dir = path; dir.startsWith(home) && dir != QStringLiteral("/"); dir = QFileInfo(dir).path()) {
        // Another user needs the execute right on every folder along the path to reach the
        // innermost one. No write right is added, so a folder made read-only stays so for others.
        if (!QFile::setPermissions(dir, QFile::permissions(dir) | QFile::ExeOther | QFile::ReadOther))
            return false;
    }
    return true;
}
#endif

} // namespace

// Covers three kinds of trouble: unusable content, missing write permission and a lock held by
// another process. For the lock, and for permissions when run as root on Unix, the tests start
// this same executable again in a mode that main picks from the arguments.
class BrokenStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void unusableFile_data();
    void unusableFile();
    void readOnlyStore_data();
    void readOnlyStore();
    void lockedStore();
};

void BrokenStoreTest::unusableFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("database");
    QTest::newRow("random bytes") << randomBytes(64 * 1024, 9) << false;
    // SQLite takes an empty file for a valid database without tables, hence true here and in the
    // next row.
    QTest::newRow("zero length") << QByteArray() << true;
    // Also starts empty. unusableFile recognises this row by its tag and adds a table of its own,
    // so the tag must stay the same in both functions.
    QTest::newRow("no document tables") << QByteArray() << true;
}

void BrokenStoreTest::unusableFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, database);
    TestFolder folder(false);
    QVERIFY(writeFile(folder.dbPath(), content));
    if (QTest::currentDataTag() == QByteArray("no document tables")) {
        SecondConnection db(folder.dbPath());
        VERIFY_SQL(db, exec(QStringLiteral("CREATE TABLE notes (x TEXT)")));
        VERIFY_SQL(db, exec(QStringLiteral("INSERT INTO notes VALUES ('kept')")));
    }
    {
        // The inner scope destroys the window before the file is read back below, so the checks
        // see what the program finally left.
        MainWindowFixture program;
        program.startProgramIn(folder.path());
        bool ok = false;
        SeenModal box = failedSearch(program, &ok);
        QVERIFY(ok);
        QCOMPARE(box.title, errorTitle);
        QCOMPARE(countText(program), QStringLiteral("查询未能完成"));
        if (!database) {
            // The search found the file is no database: the import is refused at once.
            program.widget<QLineEdit>("lineEdit_LuRuBiaoTi")->setText(QStringLiteral("新文档"));
            box = run(program, "pushButton_DaoRuShuJu", {ModalDriver::press(QMessageBox::Ok)}, &ok);
            QVERIFY(box.text.contains(QStringLiteral("已损坏")));
        } else {
            // A file that is a database still gets the question first, and the failure shows in
            // the second box.
            box = import(program, QStringLiteral("新文档"), &ok);
        }
        QVERIFY(ok);
        QCOMPARE(box.title, errorTitle);
        QVERIFY(!box.text.contains(doneText));
    }
    // The zero-length row matches neither branch; its checks end with the boxes.
    if (!database) {
        QFile file(folder.dbPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);   // a foreign file is never overwritten
    } else if (QTest::currentDataTag() == QByteArray("no document tables")) {
        SecondConnection db(folder.dbPath());
        QCOMPARE(db.scalar(QStringLiteral("SELECT x FROM notes")).toString(), QStringLiteral("kept"));
    }
}

void BrokenStoreTest::readOnlyStore_data()
{
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::newRow("read-only file") << false;
    QTest::newRow("read-only program folder") << true;
}

void BrokenStoreTest::readOnlyStore()
{
    QFETCH(bool, readOnlyFolder);
#ifdef Q_OS_WIN
    // The read-only attribute of a folder is only a hint to Explorer on Windows.
    if (readOnlyFolder)
        QSKIP("Windows lets programs write inside a folder marked read-only");
#endif
    TestFolder folder(false);
    // A folder inside the test folder, so that it can be made read-only while the outer one still
    // takes the copied test program.
    const QString programDir = folder.filePath(QStringLiteral("filer"));
    QVERIFY(QDir().mkpath(programDir));
    const QString dbPath = programDir + QStringLiteral("/shuju.db3");
    QVERIFY(writeFile(dbPath, QByteArray()));
    // QFile::copy does not overwrite, so the empty file has to go before the real store is copied
    // in.
    QFile::remove(dbPath);
    {
        TestFolder made;
        QVERIFY(QFile::copy(made.dbPath(), dbPath));
    }
    // Has to come before the permissions are taken away, as it writes to the store itself.
    QVERIFY(fileEarlierDocument(dbPath));

    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions exec = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    // The folder keeps its execute bits (0555), without which the store inside could not even be
    // read. Its file stays writable, but SQLite cannot create a journal beside it. In the other
    // case the file alone becomes 0444.
    if (readOnlyFolder)
        QVERIFY(QFile::setPermissions(programDir, readOnly | exec));
    else
        QVERIFY(QFile::setPermissions(dbPath, readOnly));

#ifdef Q_OS_WIN
    {
        // Wine maps the read-only attribute to Unix permissions, which root ignores.
        QFile probe(dbPath);
        // Opening for writing changes nothing in the file; it only shows whether the permission
        // binds this user.
        if (probe.open(QIODevice::ReadWrite))
            QSKIP("this user writes read-only files anyway (Wine run as root)");
    }
    checkWritesFail(programDir);
#else
    if (geteuid() != 0) {
        checkWritesFail(programDir);
    } else {
        // Root writes anyway: run the cases as an unprivileged user.
        QVERIFY(openPathToOthers(programDir));
        const QString binary = folder.filePath(QStringLiteral("tst_brokenstore"));
        // The copy lies on the path just opened, since the build folder may be closed to the other
        // user.
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), binary));
        QVERIFY(QFile::setPermissions(binary, readOnly | exec));
        QVERIFY(openPathToOthers(folder.path()));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), folder.path());
        // This names a folder that belongs to the calling user, not to the one the child runs as.
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        // Clearing the groups drops the rights that root's supplementary groups would leave. The
        // "--" ends setpriv's own options, so that --unprivileged reaches the test program, which
        // then sees the three arguments main checks for.
        child.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                                QStringLiteral("--clear-groups"), QStringLiteral("--"), binary,
                                                QStringLiteral("--unprivileged"), programDir});
        // Waits up to two minutes, and is also false when setpriv could not be started.
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // The child's exit code is its number of failed checks as main returns it, so 0 means that
        // all passed.
        QCOMPARE(child.exitCode(), 0);
    }
#endif
    QVERIFY(earlierDocumentIntact(dbPath));
}

void BrokenStoreTest::lockedStore()
{
    TestFolder folder;
    QVERIFY(fileEarlierDocument(folder.dbPath()));

    QProcess locker;
    locker.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-lock"), folder.dbPath()});
    // The window must not start before the lock is in force; the child prints its line only once
    // it holds it.
    QVERIFY(locker.waitForReadyRead(10000));
    QCOMPARE(locker.readLine().trimmed(), QByteArray("locked"));
    {
        MainWindowFixture program;
        program.startProgramIn(folder.path());
        bool ok = false;
        // An exclusive lock keeps readers out as well, so here even the search fails, unlike on a
        // read-only store.
        SeenModal box = failedSearch(program, &ok);
        QVERIFY(ok);
        QCOMPARE(box.title, errorTitle);
        box = import(program, QStringLiteral("新文档"), &ok);
        QVERIFY(ok);
        QCOMPARE(box.title, errorTitle);

        // The newline ends the child's readLine; it then commits and exits. Waiting for that exit
        // makes sure the lock is gone before the next search.
        locker.write("release\n");
        QVERIFY(locker.waitForFinished(10000));
        QCOMPARE(locker.exitCode(), 0);

        // Once the lock is gone the same window works again.
        QCOMPARE(searchRows(program), 1);
        box = import(program, QStringLiteral("新文档"), &ok);
        QVERIFY(ok);
        QCOMPARE(box.text, doneText);
    }
    SecondConnection db(folder.dbPath());
    // The earlier document and the import after the release make 2; a third row would come from
    // the import that reported an error.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM T1")).toInt(), 2);
    QCOMPARE(db.scalar(QStringLiteral("SELECT BIAOTI FROM T1 WHERE KB02 = 1")).toString(), QStringLiteral("早先的文档"));
}

// The cases that must run as an unprivileged user.
class BrokenStoreUnprivilegedTest : public QObject
{
    Q_OBJECT
public:
    explicit BrokenStoreUnprivilegedTest(const QString &folder) : folder(folder) {}
private slots:
    void writesFail() { checkWritesFail(folder); }

private:
    QString folder;
};

// The two special modes are handled before the normal run, because QtTest would not accept their
// arguments.
int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--hold-lock") == 0) {
        // Holds an exclusive lock on the store until told to let go.
        QCoreApplication app(argc, argv);
        SecondConnection db(QString::fromLocal8Bit(argv[2]));
        // Returning before "locked" is printed makes the waiting test fail instead of going on
        // without a lock.
        if (!db.exec(QStringLiteral("BEGIN EXCLUSIVE")))
            return 1;
        // Qt::endl flushes, so the line reaches the parent at once through the pipe.
        QTextStream(stdout) << "locked" << Qt::endl;
        QTextStream in(stdin);
        // Blocks until a line arrives or the input closes, so the child also ends when its parent
        // is gone.
        in.readLine();
        return db.exec(QStringLiteral("COMMIT")) ? 0 : 1;
    }
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--unprivileged") == 0) {
        BrokenStoreUnprivilegedTest cases(QString::fromLocal8Bit(argv[2]));
        // Passes on the program name alone, keeping the mode and the folder from QtTest's own
        // argument parsing.
        char *args[] = {argv[0]};
        const int failures = QTest::qExec(&cases, 1, args);
        settleWidgets();
        return failures;
    }
    BrokenStoreTest test;
    const int failures = QTest::qExec(&test, argc, argv);
    settleWidgets();
    return failures;
}

#include "tst_brokenstore.moc"
