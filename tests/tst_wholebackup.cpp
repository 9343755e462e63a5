// 备份: a whole, consistent copy of the program folder while the program
// runs, while another process files and deletes documents, from the menu,
// and nothing left behind when it is cancelled or cannot finish.
#include "attachmentcheck.h"
#include "checksums.h"
#include "diskfullscope.h"
#include "documentstore.h"
#include "filedocument.h"
#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "qshujumingxidlg.h"
#include "sqlverify.h"
#include "storebackup.h"
#include "storehealth.h"
#include "testmain.h"
#include "tinicfgdatamodule.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

#include <cstdlib>

namespace {

// The attachments of document key, the same in the writer and the checker.
QByteArray attachmentBytes(qint64 key, int index)
{
    const int size = 512 * 1024 + int((key * 7919 + index * 104729) % (1536 * 1024));
    return randomBytes(size, quint32(key * 10 + index));
}

QString attachmentName(qint64 key, int index)
{
    return QStringLiteral("a%1-%2.bin").arg(key).arg(index);
}

// The second process: files count documents of two attachments each and
// deletes every fourth but one again, printing each key once it is stored.
int fileDocumentsChild(const QString &dbPath, int count, bool writeAheadLog)
{
    if (!openTestStore(dbPath))
        return 2;
    if (writeAheadLog && !QSqlQuery(storeConnection()).exec(QStringLiteral("PRAGMA journal_mode=WAL")))
        return 2;
    QTextStream out(stdout);
    for (int n = 1; n <= count; ++n) {
        bool filed = false;
        for (int attempt = 0; attempt < 20 && !filed; ++attempt) {   // a backup's read lock can outlast the wait
            const qint64 key = storeModule()->nextDocumentKey();
            NewDocument document{QStringLiteral("文档%1").arg(key), QStringLiteral("摘要"), QDate(2020, 1, 1), {}};
            for (int i = 0; i < 2; ++i)
                document.attachments << NewAttachment{attachmentName(key, i), attachmentBytes(key, i),
                                                      attachmentBytes(key, i).size()};
            QString error;
            filed = key > 0 && fileDocument(key, document, &error);
            if (!filed)
                continue;
            out << "filed " << key << '\n';
            out.flush();
            for (int retry = 0; key % 4 == 0 && retry < 20 && deleteDocument(key - 2, &error) != RowChange::Done; ++retry) {
            }
        }
        if (!filed)
            return 3;
    }
    closeTestStore();
    return 0;
}

// Sham program files beside the store, to be copied as they are.
const QList<QPair<QString, QByteArray>> programFiles{
    {QStringLiteral("guijiqi"), randomBytes(300 * 1024, 5)},
    {QStringLiteral("plugins4qt/sqldrivers/libqsqlite.so"), randomBytes(100 * 1024, 6)},
    {QStringLiteral("plugins4qt/imageformats/libqjpeg.so"), randomBytes(50 * 1024, 7)},
};

bool writeProgramFiles(const QString &folder)
{
    for (const auto &[name, bytes] : programFiles) {
        const QString path = QDir(folder).filePath(name);
        if (!QDir().mkpath(QFileInfo(path).path()) || !writeFile(path, bytes))
            return false;
    }
    return true;
}

// The sham program files and a store of one document with one attachment of
// that many megabytes: the store's copy takes several steps.
bool programWithLargeStore(const TestFolder &program, int megabytes, quint32 seed)
{
    if (!writeProgramFiles(program.path()) || !openTestStore(program.dbPath()))
        return false;
    const QByteArray bytes = randomBytes(megabytes * 1024 * 1024, seed);
    QString error;
    const bool filed = fileDocument(storeModule()->nextDocumentKey(),
                                    {QStringLiteral("大文件"), QString(), QDate(2019, 5, 6),
                                     {NewAttachment{QStringLiteral("big.bin"), bytes, bytes.size()}}},
                                    &error);
    closeTestStore();
    return filed;
}

// A copy is whole: the file is sound, every document has its two
// attachments with the bytes that were filed, no attachment is without its
// document, and the program files are there as they are.
QString wholenessProblem(const QString &copyFolder, int *documents)
{
    for (const auto &[name, bytes] : programFiles)
        if (contentOf(QDir(copyFolder).filePath(name)) != bytes)
            return name + QStringLiteral(" differs");
    SecondConnection db(QDir(copyFolder).filePath(QStringLiteral("shuju.db3")));
    const QString integrity = db.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
    if (integrity != QLatin1String("ok"))
        return QStringLiteral("integrity_check: ") + integrity;
    if (db.scalar(QStringLiteral("SELECT count(*) FROM T2 WHERE KB02 NOT IN (SELECT KB02 FROM T1)")).toInt() != 0)
        return QStringLiteral("attachments without their document");
    const QList<QVariantList> keys = db.rows(QStringLiteral("SELECT KB02, BIAOTI FROM T1"));
    for (const QVariantList &row : keys) {
        const qint64 key = row.at(0).toLongLong();
        if (row.at(1).toString() != QStringLiteral("文档%1").arg(key))
            return QStringLiteral("title of %1").arg(key);
        const QList<QVariantList> attachments = db.rows(
            QStringLiteral("SELECT WENJIANMING, SHUJU, BYTESIZE FROM T2 WHERE KB02 = ? ORDER BY WENJIANMING"), {key});
        if (attachments.size() != 2)
            return QStringLiteral("document %1 has %2 attachments").arg(key).arg(attachments.size());
        for (int i = 0; i < 2; ++i) {
            const QByteArray expected = attachmentBytes(key, i);
            if (attachments[i][0].toString() != attachmentName(key, i) || attachments[i][1].toByteArray() != expected
                || attachments[i][2].toLongLong() != expected.size())
                return QStringLiteral("attachment %1 of document %2 differs").arg(i).arg(key);
        }
    }
    *documents = keys.size();
    return QString();
}

} // namespace

namespace {

bool holdsChinese(const QString &text)
{
    for (const uint c : text.toUcs4())
        if (QChar::script(c) == QChar::Script_Han)
            return true;
    return false;
}

} // namespace

class WholeBackupTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { closeTestStore(); }
    void wholeWhileAnotherProcessFilesAndDeletes_data();
    void wholeWhileAnotherProcessFilesAndDeletes();
    void fromTheMenuAndUsableAsTheOriginal();
    void unfinishedBackupLeavesNothing_data();
    void unfinishedBackupLeavesNothing();
    void fullDiskLeavesNothing();
    void damagedStoreIsNoBackup_data();
    void damagedStoreIsNoBackup();
    void leftoversOfEarlierAttemptsRemoved();
};

void WholeBackupTest::wholeWhileAnotherProcessFilesAndDeletes_data()
{
    QTest::addColumn<bool>("writeAheadLog");
    QTest::newRow("rollback journal") << false;
    // As while texts are recorded.
    QTest::newRow("WAL") << true;
}

void WholeBackupTest::wholeWhileAnotherProcessFilesAndDeletes()
{
    QFETCH(bool, writeAheadLog);
    TestFolder program;
    QVERIFY(writeProgramFiles(program.path()));
    QTemporaryDir backups;
    QVERIFY(backups.isValid());

    constexpr int count = 60;
    QProcess writer;
    writer.setProcessChannelMode(QProcess::SeparateChannels);
    writer.setReadChannel(QProcess::StandardOutput);
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--file-documents"), program.dbPath(), QString::number(count),
                  writeAheadLog ? QStringLiteral("wal") : QString()});
    QVERIFY(writer.waitForStarted());
    QVERIFY(writer.waitForReadyRead(60000));   // the first document is stored

    int copies = 0;
    int whileWriting = 0;
    QStringList filed;
    for (;;) {
        const bool running = writer.state() == QProcess::Running;
        while (writer.canReadLine())
            filed << QString::fromLatin1(writer.readLine());
        const int filedBefore = filed.size();
        const QString copy = backups.filePath(QStringLiteral("copy-%1").arg(++copies));
        QString error;
        QCOMPARE(backupProgramFolder(program.dbPath(), copy, {}, &error), BackupResult::Done);
        int documents = 0;
        const QString problem = wholenessProblem(copy, &documents);
        QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("copy %1: %2").arg(copies).arg(problem)));
        // A file on its own, whatever mode the store runs in: the header's
        // read and write versions say rollback journal.
        QCOMPARE(contentOf(QDir(copy).filePath(QStringLiteral("shuju.db3"))).mid(18, 2), QByteArray("\x01\x01"));
        // Every fourth document but one is deleted again: at most a third are gone.
        QVERIFY2(documents >= filedBefore - filedBefore / 3 - 1, qPrintable(QString::number(documents)));
        if (!running)
            break;
        ++whileWriting;
        QTest::qWait(20);
    }
    QVERIFY(writer.state() == QProcess::NotRunning || writer.waitForFinished(120000));
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer.exitCode(), 0);
    QVERIFY2(whileWriting >= 2, "the backups did not overlap the writes");
    // The last copy, after the writer ended, holds all that stayed.
    int documents = 0;
    QVERIFY(wholenessProblem(backups.filePath(QStringLiteral("copy-%1").arg(copies)), &documents).isEmpty());
    SecondConnection original(program.dbPath());
    QCOMPARE(documents, original.scalar(QStringLiteral("SELECT count(*) FROM T1")).toInt());
    QVERIFY(documents > count / 2);
}

void WholeBackupTest::fromTheMenuAndUsableAsTheOriginal()
{
    MainWindowFixture fixture;   // its folder is the program folder
    const QString program = fixture.folder.path();
    QVERIFY(writeProgramFiles(program));
    const QByteArray photo = randomBytes(3 * 1024 * 1024, 11);
    QVERIFY(fixture.openStore());
    QString error;
    QVERIFY(fileDocument(storeModule()->nextDocumentKey(),
                         {QStringLiteral("合同"), QStringLiteral("租房"), QDate(2019, 5, 6),
                          {NewAttachment{QStringLiteral("合同.jpg"), photo, photo.size()}}},
                         &error));
    QTemporaryDir backups;
    QVERIFY(backups.isValid());

    QVERIFY(fixture.showWindow());
    {
        ModalDriver driver;
        // The folder dialog starts beside the program folder, never in it.
        QString startedIn;
        driver.then(ModalDriver::inspect(
                        [&](QWidget *w) {
                            if (auto dialog = qobject_cast<QFileDialog *>(w))
                                startedIn = dialog->directory().absolutePath();
                        },
                        ModalDriver::chooseFile(backups.path())))
            .then(ModalDriver::press(QMessageBox::Ok));
        fixture.widget<QAction>("action_BeiFen")->trigger();
        VERIFY_MODALS(driver);
        QCOMPARE(driver.seen.size(), 2);
        QCOMPARE(QDir(startedIn).canonicalPath(), QFileInfo(QDir(program).canonicalPath()).absolutePath());
        QCOMPARE(driver.seen[1].title, QStringLiteral("提示"));
        QVERIFY2(driver.seen[1].text.startsWith(QStringLiteral("备份完毕")), qPrintable(driver.seen[1].text));
    }
    fixture.closeProgram();

    // One new folder, named after the program folder, and nothing half-made.
    const QStringList made = QDir(backups.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QCOMPARE(made.size(), 1);
    QVERIFY(made.first().startsWith(QFileInfo(program).fileName() + QStringLiteral("-备份-")));
    const QString copy = QDir(backups.path()).filePath(made.first());
    for (const auto &[name, bytes] : programFiles)
        QCOMPARE(contentOf(QDir(copy).filePath(name)), bytes);
    QVERIFY(!QFileInfo::exists(QDir(copy).filePath(QStringLiteral("shuju.db3-journal"))));

    // The copy serves as the original, opened as the program opens its own
    // folder: found by the search, exported and opened with the bytes as filed.
    openStoreIn(copy);
    fixture.window = std::make_unique<MainWindow>();
    fixture.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
    fixture.search();
    QTRY_COMPARE(fixture.widget<QLabel>("label_ChaXunJieGuo")->text(), QStringLiteral("查询结果共1条 (双击看明细)"));
    QVERIFY(QTest::qWaitForWindowExposed(fixture.openDetail(1)));
    QVERIFY(fixture.detail->readError().isEmpty());
    auto attachments = fixture.widget<QTableView>("tableView_MingXi");
    QCOMPARE(attachments->model()->rowCount(), 1);
    attachments->setCurrentIndex(attachments->model()->index(0, FileNameColumn));
    const QString exported = QDir(backups.path()).filePath(QStringLiteral("导出.jpg"));
    {
        const ModalRun driver = fixture.click("pushButton_DaoChu", {ModalDriver::chooseFile(exported)});
        VERIFY_MODALS(driver);
    }
    QCOMPARE(contentOf(exported), photo);
    QCOMPARE(fixture.openedFiles(), QList<QUrl>{QUrl::fromLocalFile(exported)});
    QVERIFY(QFile::remove(exported));
    QCOMPARE(verifyAttachment(1, QStringLiteral("合同.jpg"), photo), ChecksumVerdict::Matches);
    const AttachmentCheckReport report = checkAllAttachments({});
    QVERIFY(report.complete);
    QCOMPARE(report.attachments, 1);
    QVERIFY(report.problems.isEmpty());
}

void WholeBackupTest::unfinishedBackupLeavesNothing_data()
{
    QTest::addColumn<int>("cancelAtCall");   // 0: never
    QTest::addColumn<QString>("target");     // relative to the backups folder; "<program>" for inside it
    QTest::addColumn<int>("expected");
    QTest::newRow("cancelled among the files") << 2 << "copy" << int(BackupResult::Cancelled);
    QTest::newRow("cancelled in the store") << 6 << "copy" << int(BackupResult::Cancelled);
    QTest::newRow("folder that does not exist") << 0 << "missing/copy" << int(BackupResult::Failed);
    QTest::newRow("inside the program folder") << 0 << "<program>" << int(BackupResult::Failed);
    QTest::newRow("a folder of that name exists already") << 0 << "<exists>" << int(BackupResult::Failed);
    QTest::newRow("the store locked by another program") << 0 << "<locked>" << int(BackupResult::Failed);
}

void WholeBackupTest::unfinishedBackupLeavesNothing()
{
    QFETCH(int, cancelAtCall);
    QFETCH(QString, target);
    QFETCH(int, expected);

    TestFolder program;
    QVERIFY(programWithLargeStore(program, 20, 3));
    QTemporaryDir backups;
    QVERIFY(backups.isValid());
    QString path = target == QLatin1String("<program>") ? program.filePath(QStringLiteral("copy"))
                                                         : backups.filePath(target);
    std::unique_ptr<SecondConnection> locker;
    if (target == QLatin1String("<exists>")) {
        path = backups.filePath(QStringLiteral("copy"));
        QVERIFY(QDir().mkpath(path));
    } else if (target == QLatin1String("<locked>")) {
        path = backups.filePath(QStringLiteral("copy"));
        locker = std::make_unique<SecondConnection>(program.dbPath());
        VERIFY_SQL(*locker, exec(QStringLiteral("BEGIN EXCLUSIVE")));
    }
    const QStringList programBefore = QDir(program.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    int calls = 0;
    bool sawStore = false;
    QString error;
    const BackupResult result = backupProgramFolder(
        program.dbPath(), path,
        [&](qint64 done, qint64) {
            sawStore = sawStore || done > 450 * 1024;   // past the program files
            return ++calls != cancelAtCall;
        },
        &error);
    QCOMPARE(int(result), expected);
    // The reason reaches the user as it is: in Chinese.
    if (expected == int(BackupResult::Failed))
        QVERIFY2(holdsChinese(error), qPrintable(error));
    if (locker)
        VERIFY_SQL(*locker, exec(QStringLiteral("ROLLBACK")));
    if (target == QLatin1String("<exists>"))
        QVERIFY(QDir(path).removeRecursively());
    if (QTest::currentDataTag() == QByteArray("cancelled in the store"))
        QVERIFY(sawStore);
    QVERIFY(QDir(backups.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    QCOMPARE(QDir(program.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), programBefore);
}

void WholeBackupTest::fullDiskLeavesNothing()
{
    TestFolder program;
    QVERIFY(programWithLargeStore(program, 12, 4));
    QString error;
    BackupResult result;
    QTemporaryDir backupDir;
    QVERIFY(backupDir.isValid());
    const QString backups = DiskFullScope::folder(backupDir.path());
    if (backups.isEmpty())
        QSKIP(DISK_FULL_UNAVAILABLE);
    {
        // The disk is full past 4 MB: the store's copy fails midway.
        DiskFullScope full(4 * 1024 * 1024);
        QVERIFY(full.isActive());
        result = backupProgramFolder(program.dbPath(), backups + QStringLiteral("/copy"), {}, &error);
    }
    QCOMPARE(result, BackupResult::Failed);
    QVERIFY2(holdsChinese(error), qPrintable(error));
    QVERIFY(QDir(backups).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    SecondConnection original(program.dbPath());
    QCOMPARE(original.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

void WholeBackupTest::damagedStoreIsNoBackup_data()
{
    QTest::addColumn<bool>("known");   // to the program already, else found by the copy's check
    QTest::newRow("found in the copy") << false;
    QTest::newRow("known to the program") << true;
}

// A copy of a damaged store is kept only under a name and with a message
// that say it holds the damage: it is never announced as whole.
void WholeBackupTest::damagedStoreIsNoBackup()
{
    QFETCH(bool, known);
    MainWindowFixture fixture;
    QVERIFY(writeProgramFiles(fixture.folder.path()));
    QVERIFY(fixture.openStore());
    QString error;
    const QByteArray bytes = randomBytes(200 * 1024, 3);
    QVERIFY(fileDocument(storeModule()->nextDocumentKey(),
                         {QStringLiteral("合同"), QString(), QDate(2019, 5, 6),
                          {NewAttachment{QStringLiteral("a.bin"), bytes, bytes.size()}}},
                         &error));
    fixture.closeProgram();
    if (!known)
        QVERIFY(overwriteRootPage(fixture.folder.dbPath(), QStringLiteral("T2_KB02")));
    QVERIFY(fixture.showWindow());
    if (known)
        storeHealth()->markDamaged(QStringLiteral("database disk image is malformed"));
    QTemporaryDir backups;
    QVERIFY(backups.isValid());
    ModalDriver driver;
    driver.then(ModalDriver::chooseFile(backups.path())).then(ModalDriver::press(QMessageBox::Ok));
    fixture.widget<QAction>("action_BeiFen")->trigger();
    VERIFY_MODALS(driver);
    QTest::qWait(100);
    QVERIFY2(driver.ok() && driver.seen.size() == 2, qPrintable(driver.report()));
    const SeenModal box = driver.seen[1];
    QCOMPARE(box.title, QStringLiteral("错误"));
    QVERIFY2(box.text.contains(QStringLiteral("已损坏")) && !box.text.contains(QStringLiteral("完整的副本")),
             qPrintable(box.text));
    fixture.closeProgram();
    const QStringList made = QDir(backups.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QCOMPARE(made.size(), 1);
    QVERIFY2(made.first().endsWith(QStringLiteral("(已损坏)")), qPrintable(made.first()));
    QVERIFY(box.text.contains(QDir::toNativeSeparators(QDir(backups.path()).filePath(made.first()))));
    // It holds what can be rescued: the document and its bytes.
    SecondConnection copy(QDir(backups.path()).filePath(made.first() + QStringLiteral("/shuju.db3")));
    QCOMPARE(copy.scalar(QStringLiteral("SELECT SHUJU FROM T2 WHERE rowid = 1")).toByteArray(), bytes);
}

// A backup killed part way left a folder; the next backup into the same
// folder removes it, and while one is built its name is no backup's.
void WholeBackupTest::leftoversOfEarlierAttemptsRemoved()
{
    TestFolder program;
    QVERIFY(programWithLargeStore(program, 12, 4));
    QTemporaryDir backups;
    QVERIFY(backups.isValid());
    const QDir target(backups.path());
    // A backup killed while it copies the store leaves a folder whose name
    // is no backup's.
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--backup-and-die"), program.dbPath(),
                 target.filePath(QStringLiteral("prog-备份-20261231-110000"))});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 7);
    const QStringList killed = target.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QCOMPARE(killed.size(), 1);
    QVERIFY2(killed.first().startsWith(QStringLiteral(".未完成的备份-请勿使用-")), qPrintable(killed.first()));
    QVERIFY(QFileInfo::exists(target.filePath(killed.first() + QStringLiteral("/shuju.db3"))));
    // As older versions named theirs; one a backup still works on; the user's own.
    const QString older = QStringLiteral("prog-备份-20261230-101010.incomplete-Ab12Cd");
    const QString live = QStringLiteral(".未完成的备份-请勿使用-Li56Ve");
    for (const QString &name : {older, live, QStringLiteral("我的备份")}) {
        QVERIFY(target.mkpath(name + QStringLiteral("/plugins4qt")));
        QVERIFY(writeFile(target.filePath(name + QStringLiteral("/shuju.db3")), "partial"));
    }
    QLockFile working(target.filePath(live + QStringLiteral("/.未完成.lock")));
    QVERIFY(working.tryLock(0));

    const QString copy = target.filePath(QStringLiteral("prog-备份-20261231-120000"));
    QStringList seenWhileBuilding;
    QString error;
    const BackupResult result = backupProgramFolder(
        program.dbPath(), copy,
        [&](qint64, qint64) {
            if (seenWhileBuilding.isEmpty())
                seenWhileBuilding = target.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            return true;
        },
        &error);
    QCOMPARE(result, BackupResult::Done);
    const QStringList others{live, QStringLiteral("我的备份")};
    QCOMPARE(seenWhileBuilding.size(), 3);
    for (const QString &name : seenWhileBuilding)
        QVERIFY2(others.contains(name) || name.startsWith(QStringLiteral(".未完成的备份-请勿使用-")), qPrintable(name));
    QStringList left = target.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    left.sort();
    QStringList expected = others + QStringList{QFileInfo(copy).fileName()};
    expected.sort();
    QCOMPARE(left, expected);
    QVERIFY(!QFileInfo::exists(QDir(copy).filePath(QStringLiteral(".未完成.lock"))));
}

int main(int argc, char *argv[])
{
    if (argc == 5 && qstrcmp(argv[1], "--file-documents") == 0) {
        QCoreApplication app(argc, argv);
        // arguments(), not argv: on Windows argv is in the ANSI code page.
        const QStringList args = QCoreApplication::arguments();
        return fileDocumentsChild(args.at(2), args.at(3).toInt(), args.at(4) == QLatin1String("wal"));
    }
    if (argc == 4 && qstrcmp(argv[1], "--backup-and-die") == 0) {
        QCoreApplication app(argc, argv);
        const QStringList args = QCoreApplication::arguments();
        // Ends the process without a word, as a kill does, once half the store is copied.
        return int(backupProgramFolder(args.at(2), args.at(3),
                                       [](qint64 done, qint64 total) {
                                           if (done > total / 2)
                                               std::_Exit(7);
                                           return true;
                                       },
                                       nullptr));
    }
    QApplication app(argc, argv);
    WholeBackupTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    const int failures = QTest::qExec(&tc, argc, argv);
    settleWidgets();
    return failures;
}

#include "tst_wholebackup.moc"
