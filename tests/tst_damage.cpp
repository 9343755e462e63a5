// Damage made visible: a malformed store is reported at start and takes no
// new documents and loses none; attachment bytes changed in place are caught
// on export and by 检查; stores without checksums work and gain them.
#include "checksums.h"
#include "documentstore.h"
#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "qshujumingxidlg.h"
#include "sqlverify.h"
#include "startup.h"
#include "storecheck.h"
#include "storehealth.h"
#include "testmain.h"
#include "tinicfgdatamodule.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

namespace {

const QByteArray photo = randomBytes(300 * 1024, 21);
const QByteArray note = randomBytes(20 * 1024, 22);

// Document 1 with a photo and a note, document 2 with a note, filed by the
// program on its open store.
bool fileTwoDocuments()
{
    QString error;
    const bool ok =
        fileDocument(storeModule()->nextDocumentKey(),
                     {QStringLiteral("体检报告"), QStringLiteral("医院"), QDate(2018, 3, 4),
                      {NewAttachment{QStringLiteral("photo.jpg"), photo, photo.size()},
                       NewAttachment{QStringLiteral("note.txt"), note, note.size()}}},
                     &error)
        && fileDocument(storeModule()->nextDocumentKey(),
                        {QStringLiteral("发票"), QString(), QDate(2018, 3, 5),
                         {NewAttachment{QStringLiteral("note.txt"), note, note.size()}}},
                        &error);
    if (!ok)
        qWarning() << error;
    return ok;
}

// Overwrites length bytes at offset of the file, as a bad copy or disk would.
bool overwrite(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(offset) && file.write(bytes) == bytes.size();
}

// Flips 16 bytes in the middle of the stored photo; its size stays.
bool changePhotoInPlace(const QString &dbPath)
{
    const qint64 at = contentOf(dbPath).indexOf(photo.mid(150 * 1024, 64));
    if (at < 0)
        return false;
    QByteArray flipped = photo.mid(150 * 1024, 16);
    for (char &c : flipped)
        c = char(~c);
    return overwrite(dbPath, at, flipped);
}

// Overwrites the whole page that holds the root of the named table or index.
bool overwriteRootPage(const QString &dbPath, const QString &name)
{
    qint64 page = 0, pageSize = 0;
    {
        SecondConnection db(dbPath);
        page = db.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), {name}).toLongLong();
        pageSize = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    }
    return page > 1 && overwrite(dbPath, (page - 1) * pageSize, randomBytes(int(pageSize), 77));
}

QString integrityOf(const QString &dbPath)
{
    SecondConnection db(dbPath);
    return db.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
}

const QString damagedText = QStringLiteral("已损坏");

} // namespace

class DamageTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void reportedAtStartAndBlocksWrites_data();
    void reportedAtStartAndBlocksWrites();
    void damageFoundByAnActionIsReported_data();
    void damageFoundByAnActionIsReported();
    void changedBytesCaughtOnExport();
    void damageMetByAnExportIsReported();
    void changedBytesCaughtByTheCheck();
    void checkFindsWhatIsMissing_data();
    void checkFindsWhatIsMissing();
    void storeWithoutChecksumsWorksAndGainsThem();

private:
    std::unique_ptr<MainWindowFixture> fixture;
};

// Each test starts with the two documents filed and the program closed.
void DamageTest::init()
{
    fixture = std::make_unique<MainWindowFixture>();
    QVERIFY(fixture->openStore());
    QVERIFY(fileTwoDocuments());
    fixture->closeProgram();
}

void DamageTest::cleanup()
{
    fixture.reset();
}

void DamageTest::reportedAtStartAndBlocksWrites_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("sound") << "";
    QTest::newRow("index page overwritten") << "T2_KB02";
    QTest::newRow("header overwritten") << "header";
}

void DamageTest::reportedAtStartAndBlocksWrites()
{
    QFETCH(QString, damage);
    const QString db = fixture->folder.dbPath();
    if (damage == QLatin1String("header"))
        QVERIFY(overwrite(db, 0, randomBytes(100, 5)));
    else if (!damage.isEmpty())
        QVERIFY(overwriteRootPage(db, damage));
    const QByteArray before = contentOf(db);

    QVERIFY(fixture->showWindow());
    {
        ModalDriver driver(20000);
        if (!damage.isEmpty())
            driver.then(ModalDriver::press(QMessageBox::Ok));
        QSignalSpy finished(storeModule()->check(), &StoreCheck::finished);
        startStoreWatch(fixture->window.get());
        QVERIFY(finished.wait(20000));
        VERIFY_MODALS(driver);
        QCOMPARE(finished.first().at(1).toBool(), damage.isEmpty());
        if (damage.isEmpty()) {
            QTest::qWait(100);   // no box follows
            QVERIFY2(driver.ok() && driver.seen.isEmpty(), qPrintable(driver.report()));
            return;
        }
        QCOMPARE(driver.seen.size(), 1);
        QCOMPARE(driver.seen[0].title, QStringLiteral("错误"));
        QVERIFY(driver.seen[0].text.contains(damagedText));
        QVERIFY(driver.seen[0].text.contains(QStringLiteral("备份")));   // what to do
    }

    // Filing is refused before anything is asked or written, even a key.
    fixture->widget<QLineEdit>("lineEdit_LuRuBiaoTi")->setText(QStringLiteral("新文档"));
    {
        ModalDriver importDriver;
        importDriver.then(ModalDriver::press(QMessageBox::Ok));
        fixture->widget<QPushButton>("pushButton_DaoRuShuJu")->click();
        VERIFY_MODALS(importDriver);
        QCOMPARE(importDriver.seen.size(), 1);
        QVERIFY(importDriver.seen[0].text.contains(damagedText));
    }

    // Deleting too, where the search still lists the documents; where it
    // cannot, it says so.
    {
        ModalDriver searchDriver;
        if (damage == QLatin1String("header"))
            searchDriver.then(ModalDriver::press(QMessageBox::Ok));
        fixture->widget<QPushButton>("pushButton_ChaXun_ZhiXing_ShouFeiDanChaXun")->click();
        VERIFY_MODALS(searchDriver);
    }
    auto grid = fixture->widget<QTableView>("tableView_ShuJu");
    if (damage != QLatin1String("header"))   // the documents' own pages are sound
        QVERIFY(grid->model() && grid->model()->rowCount() == 2);
    if (grid->model() && grid->model()->rowCount() > 0) {
        grid->setCurrentIndex(grid->model()->index(0, TitleColumn));
        // Changing and deleting are refused before anything is asked.
        for (const char *button : {"pushButton_XiuGaiBiaoTi", "pushButton_ShanChu"}) {
            ModalDriver driver;
            driver.then(ModalDriver::press(QMessageBox::Ok));
            fixture->widget<QPushButton>(button)->click();
            VERIFY_MODALS(driver);
            QCOMPARE(driver.seen.size(), 1);
            QVERIFY2(driver.seen[0].text.contains(damagedText), button);
        }
    }
    QString error;
    QVERIFY(deleteDocument(1, &error) == RowChange::Failed);
    if (!damage.isEmpty()) {   // nor is it changed
        QVERIFY(updateTitle(1, QStringLiteral("新标题"), &error) == RowChange::Failed);
        QVERIFY(error.contains(storeHealth()->reason()));
    }
    fixture->closeProgram();
    QCOMPARE(contentOf(db), before);   // not a byte written
}

void DamageTest::damageFoundByAnActionIsReported_data()
{
    QTest::addColumn<QString>("table");   // whose pages are overwritten
    QTest::addColumn<QString>("action");
    QTest::newRow("search") << "T1" << "pushButton_ChaXun_ZhiXing_ShouFeiDanChaXun";
    QTest::newRow("import, no key") << "T1" << "pushButton_DaoRuShuJu";
    // The key is taken, the attachment row cannot be written.
    QTest::newRow("import, attachment") << "T2" << "pushButton_DaoRuShuJu";
}

void DamageTest::damageFoundByAnActionIsReported()
{
    QFETCH(QString, table);
    QFETCH(QString, action);
    const QString db = fixture->folder.dbPath();
    QVERIFY(fixture->showWindow());
    QSignalSpy finished(storeModule()->check(), &StoreCheck::finished);
    startStoreWatch(fixture->window.get());
    QVERIFY(finished.wait(20000));
    QVERIFY(finished.first().at(1).toBool());   // sound at start

    // Damaged while the program runs; the changed file change counter makes
    // SQLite read the pages again instead of trusting its cache.
    QStringList trees;   // the table and its indexes: the action may read either
    for (const QVariantList &row :
         fixture->db.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE tbl_name = ?"), {table}))
        trees << row.at(0).toString();
    const QVariant sequence = fixture->db.scalar(QStringLiteral("SELECT F1 FROM SEQ_KB02"));
    for (const QString &tree : trees)
        QVERIFY(overwriteRootPage(db, tree));
    QVERIFY(overwrite(db, 24, QByteArray::fromHex("7fffffff")));
    const bool import = action == QLatin1String("pushButton_DaoRuShuJu");
    if (import) {
        const QString file = QDir(fixture->folder.path()).filePath(QStringLiteral("new.txt"));
        QVERIFY(writeFile(file, note));
        ModalDriver adding;
        adding.then(ModalDriver::chooseFile(file));
        fixture->widget<QPushButton>("pushButton_TianJiaFuJian")->click();
        VERIFY_MODALS(adding);
        fixture->widget<QLineEdit>("lineEdit_LuRuBiaoTi")->setText(QStringLiteral("新文档"));
    }
    // One box: the damage, with what to do (after the import's question).
    ModalDriver driver;
    if (import)
        driver.then(ModalDriver::press(QMessageBox::Yes));
    driver.then(ModalDriver::press(QMessageBox::Ok));
    fixture->widget<QPushButton>(action.toLatin1().constData())->click();
    VERIFY_MODALS(driver);
    QTest::qWait(100);   // and no second one
    const SeenModal box = driver.seen.last();
    QVERIFY2(driver.ok() && driver.seen.size() == (import ? 2 : 1), qPrintable(driver.report()));
    QCOMPARE(box.title, QStringLiteral("错误"));
    QVERIFY(box.text.contains(damagedText));
    QVERIFY(box.text.contains(QStringLiteral("备份")));
    QVERIFY(storeHealth()->isDamaged());
    // The failed import's key is not taken again from the damaged store.
    fixture->closeProgram();
    QCOMPARE(fixture->db.scalar(QStringLiteral("SELECT F1 FROM SEQ_KB02")), sequence);
    if (table == QLatin1String("T2"))
        QCOMPARE(fixture->db.scalar(QStringLiteral("SELECT count(*) FROM T1")).toInt(), 2);
}

void DamageTest::changedBytesCaughtOnExport()
{
    QVERIFY(changePhotoInPlace(fixture->folder.dbPath()));
    // SQLite's own check cannot see this: only the checksum can.
    QCOMPARE(integrityOf(fixture->folder.dbPath()), QStringLiteral("ok"));
    QVERIFY(fixture->openStore());
    const QByteArray stored =
        fixture->db.scalar(QStringLiteral("SELECT SHUJU FROM T2 WHERE WENJIANMING = 'photo.jpg'")).toByteArray();
    QCOMPARE(stored.size(), photo.size());
    QVERIFY(stored != photo);

    QVERIFY(QTest::qWaitForWindowExposed(fixture->openDetail(1)));
    auto grid = fixture->widget<QTableView>("tableView_MingXi");
    QCOMPARE(grid->model()->rowCount(), 2);
    const QString desktop = desktopPath();
    QVERIFY(QDir().mkpath(desktop));
    for (int row = 0; row < 2; ++row) {
        const QString name = grid->model()->index(row, FileNameColumn).data().toString();
        grid->setCurrentIndex(grid->model()->index(row, FileNameColumn));
        ModalDriver driver;
        driver.then(ModalDriver::chooseFile(desktop + QLatin1Char('/') + name));
        if (name == QLatin1String("photo.jpg"))
            driver.then(ModalDriver::press(QMessageBox::Ok));
        fixture->widget<QPushButton>("pushButton_DaoChu")->click();
        VERIFY_MODALS(driver);
        if (name == QLatin1String("note.txt")) {
            QCOMPARE(driver.seen.size(), 1);   // as always: written and opened
            QCOMPARE(contentOf(desktop + QStringLiteral("/note.txt")), note);
            continue;
        }
        // Reported, written under a name that says so, and not opened.
        QCOMPARE(driver.seen.size(), 2);
        QCOMPARE(driver.seen[1].title, QStringLiteral("错误"));
        QVERIFY(driver.seen[1].text.contains(QStringLiteral("不符")));
        QVERIFY(!QFileInfo::exists(desktop + QStringLiteral("/photo.jpg")));
        QCOMPARE(contentOf(desktop + QStringLiteral("/photo(已损坏).jpg")), stored);
    }
    QCOMPARE(fixture->openedFiles(), QList<QUrl>{QUrl::fromLocalFile(desktop + QStringLiteral("/note.txt"))});
}

void DamageTest::damageMetByAnExportIsReported()
{
    const QString db = fixture->folder.dbPath();
    QVERIFY(fixture->openStore());
    QVERIFY(QTest::qWaitForWindowExposed(fixture->openDetail(1)));
    auto grid = fixture->widget<QTableView>("tableView_MingXi");
    QCOMPARE(grid->model()->rowCount(), 2);

    // Damaged after the list was read: a page in the middle of the photo's
    // chain now names a next page far past the file's end.
    const qint64 pageSize = fixture->db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    const qint64 at = contentOf(db).indexOf(photo.mid(150 * 1024, 64));
    QVERIFY(at > 0);
    QVERIFY(overwrite(db, at / pageSize * pageSize, QByteArray::fromHex("7fffff00")));
    QVERIFY(overwrite(db, 24, QByteArray::fromHex("7fffffff")));

    int row = 0;
    while (grid->model()->index(row, FileNameColumn).data().toString() != QLatin1String("photo.jpg"))
        QVERIFY(++row < 2);
    grid->setCurrentIndex(grid->model()->index(row, FileNameColumn));
    const QString target = desktopPath() + QStringLiteral("/photo.jpg");
    QVERIFY(QDir().mkpath(desktopPath()));
    ModalDriver driver;
    driver.then(ModalDriver::chooseFile(target)).then(ModalDriver::press(QMessageBox::Ok));
    fixture->widget<QPushButton>("pushButton_DaoChu")->click();
    VERIFY_MODALS(driver);
    QCOMPARE(driver.seen.size(), 2);
    QCOMPARE(driver.seen[1].title, QStringLiteral("错误"));
    QVERIFY2(driver.seen[1].text.contains(damagedText), qPrintable(driver.seen[1].text));
    QVERIFY(driver.seen[1].text.contains(QStringLiteral("备份")));
    QVERIFY(storeHealth()->isDamaged());
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(fixture->openedFiles().isEmpty());
}

void DamageTest::changedBytesCaughtByTheCheck()
{
    QVERIFY(changePhotoInPlace(fixture->folder.dbPath()));
    QVERIFY(fixture->showWindow());
    ModalDriver driver;
    driver.then(ModalDriver::press(QMessageBox::Ok));
    fixture->widget<QAction>("action_JianCha")->trigger();
    VERIFY_MODALS(driver);
    QCOMPARE(driver.seen.size(), 1);
    QCOMPARE(driver.seen[0].title, QStringLiteral("错误"));
    const QString text = driver.seen[0].text;
    QVERIFY2(text.contains(QStringLiteral("核对了 3 个附件，发现 1 项问题")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("文档 1《体检报告》: 附件 photo.jpg 的字节与归集时不符")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("note.txt")));
}

void DamageTest::checkFindsWhatIsMissing_data()
{
    QTest::addColumn<QString>("change");   // done through a second connection
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("kind");         // -1: nothing found
    QTest::newRow("attachment row gone") << "DELETE FROM T2 WHERE KB02 = 1 AND WENJIANMING = 'note.txt'"
                                         << "note.txt" << int(AttachmentProblem::AttachmentMissing);
    QTest::newRow("document row gone") << "DELETE FROM T1 WHERE KB02 = 1" << "" << int(AttachmentProblem::DocumentMissing);
    QTest::newRow("size does not match the bytes")
        << "UPDATE T2 SET BYTESIZE = BYTESIZE + 1 WHERE KB02 = 1 AND WENJIANMING = 'note.txt'" << "note.txt"
        << int(AttachmentProblem::SizeDiffers);
    QTest::newRow("deleted by an older copy") << "DELETE FROM T1 WHERE KB02 = 1; DELETE FROM T2 WHERE KB02 = 1" << ""
                                              << -1;
}

void DamageTest::checkFindsWhatIsMissing()
{
    QFETCH(QString, change);
    QFETCH(QString, fileName);
    QFETCH(int, kind);
    for (const QString &statement : change.split(QLatin1Char(';')))
        VERIFY_SQL(fixture->db, exec(statement));
    QVERIFY(fixture->openStore());
    const AttachmentCheckReport report = checkAllAttachments({});
    QVERIFY(report.complete);
    if (kind < 0) {
        QVERIFY(report.problems.isEmpty());
        // The older copy's leftovers are cleared.
        QCOMPARE(fixture->db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_CHECKSUM WHERE KB02 = 1")).toInt(), 0);
        return;
    }
    QCOMPARE(report.problems.size(), 1);   // document 2 is sound
    QCOMPARE(report.problems[0].key, qint64(1));
    QCOMPARE(report.problems[0].fileName, fileName);
    QCOMPARE(int(report.problems[0].kind), kind);
}

void DamageTest::storeWithoutChecksumsWorksAndGainsThem()
{
    // Filed as before checksums, or by another tool: no table at all.
    TestFolder older;
    QString t2Schema;
    {
        SecondConnection db(older.dbPath());
        VERIFY_SQL(db, exec(QStringLiteral("INSERT INTO T1 (KB02, DAORUSHIJIAN, XINGCHENGSHIJIAN, BIAOTI, ZHAIYAO) "
                                           "VALUES (7, '2015-01-01 10:00:00', '2015-01-01', '旧文档', '')")));
        VERIFY_SQL(db, exec(QStringLiteral("INSERT INTO T2 (KB02, WENJIANMING, SHUJULEIXING, SHUJU, BYTESIZE) "
                                           "VALUES (7, 'photo.jpg', NULL, ?, ?), (7, 'note.txt', NULL, ?, ?)"),
                            {photo, photo.size(), note, note.size()}));
        VERIFY_SQL(db, exec(QStringLiteral("UPDATE SEQ_KB02 SET F1 = 7")));
        QVERIFY(!db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'ATTACHMENT_CHECKSUM'")).isValid());
        t2Schema = db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'T2'")).toString();
    }
    QVERIFY(openTestStore(older.dbPath()));
    QCOMPARE(verifyAttachment(7, QStringLiteral("photo.jpg"), photo), ChecksumVerdict::NotRecorded);

    // The first check gives every attachment its checksum; the next finds them all.
    AttachmentCheckReport report = checkAllAttachments({});
    QVERIFY(report.complete);
    QVERIFY(report.problems.isEmpty());
    QCOMPARE(report.newlyRecorded, 2);
    report = checkAllAttachments({});
    QCOMPARE(report.newlyRecorded, 0);
    QVERIFY(report.problems.isEmpty());
    QCOMPARE(verifyAttachment(7, QStringLiteral("photo.jpg"), photo), ChecksumVerdict::Matches);

    // A new document is filed with its checksum; T2 is as it was.
    QString error;
    QVERIFY(fileDocument(storeModule()->nextDocumentKey(),
                         {QStringLiteral("新文档"), QString(), QDate(2020, 1, 1),
                          {NewAttachment{QStringLiteral("n.txt"), note, note.size()}}},
                         &error));
    closeTestStore();
    {
        SecondConnection db(older.dbPath());
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_CHECKSUM")).toInt(), 3);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_CHECKSUM WHERE KB02 = 8")).toInt(), 1);
        QCOMPARE(db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'T2'")).toString(), t2Schema);
    }

    // The recorded checksums are the real ones: damage now shows.
    QVERIFY(changePhotoInPlace(older.dbPath()));
    QVERIFY(openTestStore(older.dbPath()));
    report = checkAllAttachments({});
    QCOMPARE(report.problems.size(), 1);
    QCOMPARE(report.problems[0].key, qint64(7));
    QCOMPARE(int(report.problems[0].kind), int(AttachmentProblem::BytesDiffer));
}

GUIJIQI_TEST_MAIN(DamageTest)
#include "tst_damage.moc"
