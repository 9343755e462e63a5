// Damage made visible: a malformed store is reported at start and takes no
// new documents and loses none; attachment bytes changed in place are caught
// on export and by 检查; stores without checksums work and gain them.
#include "attachmentcheck.h"
#include "checksums.h"
#include "damageprompt.h"
#include "documentstore.h"
#include "filedocument.h"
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
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <functional>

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

// The leaf pages of the named table's b-tree, in key order, read from the
// file itself (page numbers are 1-based).
QList<qint64> leafPages(const QString &dbPath, const QString &table)
{
    qint64 root = 0, pageSize = 0;
    {
        SecondConnection db(dbPath);
        root = db.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), {table}).toLongLong();
        pageSize = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    }
    const QByteArray file = contentOf(dbPath);
    const auto byte = [&](qint64 at) { return quint8(file.at(int(at))); };
    const auto u16 = [&](qint64 at) { return (qint64(byte(at)) << 8) | byte(at + 1); };
    const auto u32 = [&](qint64 at) { return (u16(at) << 16) | u16(at + 2); };
    QList<qint64> leaves;
    std::function<void(qint64)> walk = [&](qint64 page) {
        const qint64 start = (page - 1) * pageSize;
        const qint64 header = start + (page == 1 ? 100 : 0);
        if (byte(header) == 0x0d) {   // a table leaf
            leaves << page;
            return;
        }
        if (byte(header) != 0x05)     // an interior table page
            return;
        const qint64 cells = u16(header + 3);
        for (qint64 i = 0; i < cells; ++i)
            walk(u32(start + u16(header + 12 + 2 * i)));
        walk(u32(header + 8));
    };
    if (root > 0 && file.size() >= root * pageSize)
        walk(root);
    return leaves;
}

// Overwrites a whole page with bytes that are no b-tree page.
bool overwritePage(const QString &dbPath, qint64 page)
{
    SecondConnection db(dbPath);
    const qint64 pageSize = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    QByteArray bytes = randomBytes(int(pageSize), 78);
    bytes[0] = char(0xff);   // an invalid page type
    return page > 1 && overwrite(dbPath, (page - 1) * pageSize, bytes);
}

QString quickCheckOf(const QString &dbPath)
{
    SecondConnection db(dbPath);
    const QVariant result = db.scalar(QStringLiteral("PRAGMA quick_check"));
    return result.isValid() ? result.toString() : db.lastError();
}

// Documents 3 and on, each with six small attachments under long names and
// a long abstract, so that each table has several leaf pages.
bool fileManyDocuments(int count)
{
    QString error;
    for (int i = 0; i < count; ++i) {
        NewDocument document{QStringLiteral("文档%1").arg(i), QString(2000, QLatin1Char('z')), QDate(2019, 1, 1), {}};
        for (int j = 0; j < 6; ++j) {
            const QByteArray bytes = randomBytes(500, 100 + quint32(i * 6 + j));
            document.attachments << NewAttachment{QStringLiteral("%1-%2-").arg(i).arg(j) + QString(50, QLatin1Char('n'))
                                                      + QStringLiteral(".bin"),
                                                  bytes, bytes.size()};
        }
        if (!fileDocument(storeModule()->nextDocumentKey(), document, &error)) {
            qWarning() << error;
            return false;
        }
    }
    return true;
}

QString integrityOf(const QString &dbPath)
{
    SecondConnection db(dbPath);
    return db.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
}

const QString damagedText = QStringLiteral("已损坏");

// Empty when the import of a new document is refused, before anything is
// asked, by the one damage box; else what happened instead.
QString importRefusal(MainWindowFixture &fixture)
{
    fixture.widget<QLineEdit>("lineEdit_LuRuBiaoTi")->setText(QStringLiteral("新文档"));
    const ModalRun driver = fixture.click("pushButton_DaoRuShuJu", {ModalDriver::press(QMessageBox::Ok)});
    if (!driver.waitDone() || !driver.ok())
        return driver.report();
    return driver.seen.size() == 1 && driver.seen[0].text.contains(damagedText) ? QString() : driver.report();
}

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
    void checkMeetingDamageWritesNothing_data();
    void checkMeetingDamageWritesNothing();
    void checkNeverMakesTablesInAFileThatIsNoStore();
    void noFindingFromAnotherWritersDeletes_data();
    void noFindingFromAnotherWritersDeletes();
    void damagedLongNameStillSaved_data();
    void damagedLongNameStillSaved();
    void damageBoxFitsTheScreen_data();
    void damageBoxFitsTheScreen();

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
    const QString refusal = importRefusal(*fixture);
    QVERIFY2(refusal.isEmpty(), qPrintable(refusal));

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
            const ModalRun driver = fixture->click(button, {ModalDriver::press(QMessageBox::Ok)});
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
    QTest::newRow("delete") << "T2" << "pushButton_ShanChu";
    QTest::newRow("change") << "T1" << "pushButton_XiuGaiBiaoTi";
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
    const bool change = action == QLatin1String("pushButton_XiuGaiBiaoTi");
    const bool remove = action == QLatin1String("pushButton_ShanChu");
    if (change || remove) {   // listed while sound
        fixture->search();
        QVERIFY(fixture->selectRow(1));
    }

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
    if (import || remove)
        driver.then(ModalDriver::press(QMessageBox::Yes));
    if (change)
        driver.then(ModalDriver::enterText(QStringLiteral("新标题")));
    driver.then(ModalDriver::press(QMessageBox::Ok));
    fixture->widget<QPushButton>(action.toLatin1().constData())->click();
    VERIFY_MODALS(driver);
    QTest::qWait(100);   // and no second one
    const SeenModal box = driver.seen.last();
    QVERIFY2(driver.ok() && driver.seen.size() == (import || remove || change ? 2 : 1), qPrintable(driver.report()));
    QCOMPARE(box.title, QStringLiteral("错误"));
    QVERIFY(box.text.contains(damagedText));
    QVERIFY(box.text.contains(QStringLiteral("备份")));
    QVERIFY(storeHealth()->isDamaged());
    // Every later write is refused as the damage, before anything is asked.
    fixture->widget<QLineEdit>("lineEdit_LuRuBiaoTi")->setText(QStringLiteral("又一个"));
    const int seenBefore = driver.seen.size();
    driver.then(ModalDriver::press(QMessageBox::Ok));
    fixture->widget<QPushButton>("pushButton_DaoRuShuJu")->click();
    VERIFY_MODALS(driver);
    QCOMPARE(driver.seen.size(), seenBefore + 1);
    QVERIFY(driver.seen.last().text.contains(damagedText));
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
    const ModalRun driver = fixture->click("pushButton_DaoChu", {
        ModalDriver::chooseFile(target),
        ModalDriver::press(QMessageBox::Ok)
    });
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
        VERIFY_SQL(db, exec(QStringLiteral("DROP TABLE ATTACHMENT_CHECKSUM")));
        VERIFY_SQL(db, exec(QStringLiteral("DROP TABLE STORE_CHECK")));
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
        // The store also gained the table of the whole check's record.
        QVERIFY(db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'STORE_CHECK'")).isValid());
    }

    // The recorded checksums are the real ones: damage now shows.
    QVERIFY(changePhotoInPlace(older.dbPath()));
    QVERIFY(openTestStore(older.dbPath()));
    report = checkAllAttachments({});
    QCOMPARE(report.problems.size(), 1);
    QCOMPARE(report.problems[0].key, qint64(7));
    QCOMPARE(int(report.problems[0].kind), int(AttachmentProblem::BytesDiffer));
}

void DamageTest::checkMeetingDamageWritesNothing_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("middle");   // else the first leaf
    QTest::newRow("first leaf of the checksums") << "ATTACHMENT_CHECKSUM" << false;
    QTest::newRow("middle leaf of the checksums") << "ATTACHMENT_CHECKSUM" << true;
    QTest::newRow("middle leaf of the documents") << "T1" << true;
    QTest::newRow("middle leaf of the attachments") << "T2" << true;
    // The lists read well; the photo's own bytes do not.
    QTest::newRow("a page of an attachment's bytes") << "" << false;
}

// Damaged after the start-up check, so that 检查 is the first to meet it:
// it says so and writes nothing, and no later write goes into the file.
void DamageTest::checkMeetingDamageWritesNothing()
{
    QFETCH(QString, table);
    QFETCH(bool, middle);
    const QString db = fixture->folder.dbPath();
    QVERIFY(fixture->openStore());
    QVERIFY(fileManyDocuments(150));
    // Documents filed by an older copy have no checksum yet: the check would record one.
    VERIFY_SQL(fixture->db, exec(QStringLiteral("DELETE FROM ATTACHMENT_CHECKSUM WHERE KB02 = 2")));
    fixture->closeProgram();
    if (table.isEmpty()) {   // its chain now names a next page past the file's end
        const qint64 pageSize = fixture->db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
        const qint64 at = contentOf(db).indexOf(photo.mid(150 * 1024, 64));
        QVERIFY(at > 0);
        QVERIFY(overwrite(db, at / pageSize * pageSize, QByteArray::fromHex("7fffff00")));
    } else {
        const QList<qint64> leaves = leafPages(db, table);
        QVERIFY2(leaves.size() >= 3, qPrintable(QString::number(leaves.size())));
        QVERIFY(overwritePage(db, middle ? leaves.at(leaves.size() / 2) : leaves.first()));
    }
    QVERIFY(quickCheckOf(db) != QLatin1String("ok"));
    const QByteArray before = contentOf(db);

    QVERIFY(fixture->showWindow());
    {
        ModalDriver driver;
        driver.then(ModalDriver::press(QMessageBox::Ok));
        fixture->widget<QAction>("action_JianCha")->trigger();
        VERIFY_MODALS(driver);
        QTest::qWait(100);   // and no second box
        QVERIFY2(driver.ok() && driver.seen.size() == 1, qPrintable(driver.report()));
        QCOMPARE(driver.seen[0].title, QStringLiteral("错误"));
        QVERIFY2(driver.seen[0].text.contains(damagedText), qPrintable(driver.seen[0].text));
        QVERIFY(!driver.seen[0].text.contains(QStringLiteral("一致")));
        QVERIFY(!driver.seen[0].text.contains(QStringLiteral("现已记录")));
        if (table.isEmpty())   // what could not be read is listed
            QVERIFY2(driver.seen[0].text.contains(QStringLiteral("附件 photo.jpg 无法读出")), qPrintable(driver.seen[0].text));
    }
    QVERIFY(storeHealth()->isDamaged());

    // The next import is refused as the damage.
    const QString refusal = importRefusal(*fixture);
    QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
    fixture->closeProgram();
    QVERIFY(contentOf(db) == before);   // not a byte written
}

void DamageTest::checkNeverMakesTablesInAFileThatIsNoStore()
{
    const QString db = fixture->folder.dbPath();
    QVERIFY(QFile::resize(db, 0));
    QVERIFY(fixture->showWindow());
    const QByteArray before = contentOf(db);   // the start's own table, of an old format
    ModalDriver driver;
    driver.then(ModalDriver::press(QMessageBox::Ok));
    fixture->widget<QAction>("action_JianCha")->trigger();
    VERIFY_MODALS(driver);
    QCOMPARE(driver.seen.size(), 1);
    QCOMPARE(driver.seen[0].title, QStringLiteral("错误"));
    QVERIFY2(driver.seen[0].text.contains(QStringLiteral("没有文档表 T1、T2")), qPrintable(driver.seen[0].text));
    QVERIFY(driver.seen[0].text.contains(QStringLiteral("备份")));
    fixture->closeProgram();
    QVERIFY(contentOf(db) == before);
    SecondConnection second(db);
    QCOMPARE(second.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE name IN ('T1', 'T2', 'ATTACHMENT_CHECKSUM')")).size(), 0);
}

void DamageTest::noFindingFromAnotherWritersDeletes_data()
{
    QTest::addColumn<bool>("refill");
    QTest::newRow("deleted") << false;
    QTest::newRow("deleted, the row ids filled again") << true;
}

// Another program deletes documents 5 and 6 while the check reads (the
// document, then its attachments, as an older copy does) and, in the second
// case, files new ones that take their row ids. Neither is a finding; the
// bytes changed in document 1 still are.
void DamageTest::noFindingFromAnotherWritersDeletes()
{
    QFETCH(bool, refill);
    QVERIFY(fixture->openStore());
    QVERIFY(fileManyDocuments(4));   // documents 3 to 6
    const QVariant firstGoneRowId = fixture->db.scalar(QStringLiteral("SELECT min(rowid) FROM T2 WHERE KB02 >= 5"));
    VERIFY_SQL(fixture->db, exec(QStringLiteral("UPDATE T2 SET SHUJU = ? WHERE KB02 = 1 AND WENJIANMING = 'note.txt'"),
                                 {randomBytes(note.size(), 99)}));

    bool changed = false;
    const AttachmentCheckReport report = checkAllAttachments([&](qint64, qint64) {
        if (!changed) {   // before the first attachment is read
            changed = true;
            fixture->db.exec(QStringLiteral("DELETE FROM T1 WHERE KB02 IN (5, 6)"));
            fixture->db.exec(QStringLiteral("DELETE FROM T2 WHERE KB02 IN (5, 6)"));
            if (refill) {
                for (qint64 key : {7, 8}) {
                    fixture->addDocument(key, QStringLiteral("新%1").arg(key), QString(), QStringLiteral("2020-01-01"));
                    for (int j = 0; j < 6; ++j)
                        fixture->addAttachment(key, QStringLiteral("%1-%2-").arg(key - 4).arg(j) + QString(50, QLatin1Char('n'))
                                                        + QStringLiteral(".bin"),
                                               randomBytes(500, 7), 500);
                }
            }
        }
        return true;
    });
    if (refill)   // the new attachments took the deleted rows' ids
        QCOMPARE(fixture->db.scalar(QStringLiteral("SELECT min(rowid) FROM T2 WHERE KB02 >= 7")), firstGoneRowId);
    QVERIFY2(report.complete, qPrintable(report.error));
    QVERIFY(!report.damaged);
    QCOMPARE(report.problems.size(), 1);
    QCOMPARE(report.problems[0].key, qint64(1));
    QCOMPARE(report.problems[0].fileName, QStringLiteral("note.txt"));
    QCOMPARE(int(report.problems[0].kind), int(AttachmentProblem::BytesDiffer));
    // The deleted documents' checksums are cleared; none is made for a row that is gone.
    QCOMPARE(fixture->db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_CHECKSUM WHERE KB02 IN (5, 6)")).toInt(), 0);
}

void DamageTest::damagedLongNameStillSaved_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("255 bytes") << QString(251, QLatin1Char('a')) + QStringLiteral(".txt");
    QTest::newRow("254 bytes of CJK") << QString(83, QChar(0x62a5)) + QStringLiteral("a.txt");
    QString emoji = QStringLiteral("b");
    for (int i = 0; i < 62; ++i)
        emoji += QStringLiteral("\U0001F600");
    QTest::newRow("253 bytes of emoji") << emoji + QStringLiteral(".txt");
}

// The mark pushes the name past the file system's limit: the name is cut,
// the mark and the extension kept, and the bytes written.
void DamageTest::damagedLongNameStillSaved()
{
    QFETCH(QString, name);
    QVERIFY(name.toUtf8().size() >= 253 && name.toUtf8().size() <= 255);
    QVERIFY(fixture->openStore());
    const QByteArray bytes = randomBytes(5000, 31);
    QString error;
    QVERIFY(fileDocument(3, {QStringLiteral("长名"), QString(), QDate(2020, 1, 1), {NewAttachment{name, bytes, bytes.size()}}},
                         &error));
    QByteArray changed = bytes;
    changed[100] = char(~changed[100]);
    VERIFY_SQL(fixture->db, exec(QStringLiteral("UPDATE T2 SET SHUJU = ? WHERE KB02 = 3"), {changed}));

    QVERIFY(QTest::qWaitForWindowExposed(fixture->openDetail(3)));
    auto grid = fixture->widget<QTableView>("tableView_MingXi");
    grid->setCurrentIndex(grid->model()->index(0, FileNameColumn));
    QVERIFY(QDir().mkpath(desktopPath()));
    QTemporaryDir folder(desktopPath() + QStringLiteral("/XXXXXX"));
    const QString desktop = folder.path();
    const ModalRun driver = fixture->click("pushButton_DaoChu", {
        ModalDriver::chooseFile(desktop + QLatin1Char('/') + name),
        ModalDriver::press(QMessageBox::Ok)
    });
    VERIFY_MODALS(driver);
    QCOMPARE(driver.seen.size(), 2);
    QVERIFY2(driver.seen[1].text.contains(QStringLiteral("不符")), qPrintable(driver.seen[1].text));
    const QStringList written = QDir(desktop).entryList(QDir::Files);
    QCOMPARE(written.size(), 1);
    const QString saved = written.first();
    QVERIFY2(saved.endsWith(QStringLiteral("(已损坏).txt")), qPrintable(saved));
    QVERIFY(name.startsWith(saved.left(saved.size() - int(qstrlen("(已损坏).txt")) + 2)));
    QVERIFY(saved.toUtf8().size() <= 255 && saved.size() <= 255);
    QCOMPARE(contentOf(QDir(desktop).filePath(saved)), changed);
    QVERIFY(fixture->openedFiles().isEmpty());
}

void DamageTest::damageBoxFitsTheScreen_data()
{
    QTest::addColumn<QString>("reason");
    QStringList many;
    for (int i = 0; i < 51; ++i)
        many << QStringLiteral("Tree %1 page %2 cell 0: invalid page number %3").arg(i).arg(i + 3).arg(i + 100000);
    QTest::newRow("one row of 51 lines") << many.join(QLatin1Char('\n'));
    QTest::newRow("one line of 20,000 characters") << QString(20000, QLatin1Char('x'));
    QTest::newRow("long words") << (QStringLiteral("页面损坏").repeated(100) + QLatin1Char(' ')).repeated(30);
}

void DamageTest::damageBoxFitsTheScreen()
{
    QFETCH(QString, reason);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QRect box, ok;
    ModalDriver driver;
    driver.then(ModalDriver::inspect(
        [&](QWidget *w) {
            box = w->frameGeometry();
            if (auto *message = qobject_cast<QMessageBox *>(w)) {
                QWidget *button = message->button(QMessageBox::Ok);
                ok = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
            }
        },
        ModalDriver::press(QMessageBox::Ok)));
    damagedStorePrompt(reason, nullptr);
    VERIFY_MODALS(driver);
    QVERIFY(driver.seen[0].text.contains(damagedText));
    QVERIFY2(screen.contains(box), qPrintable(QStringLiteral("box %1x%2 at %3,%4 on %5x%6")
                                                  .arg(box.width()).arg(box.height()).arg(box.x()).arg(box.y())
                                                  .arg(screen.width()).arg(screen.height())));
    QVERIFY(!ok.isEmpty() && screen.contains(ok));
    QVERIFY(driver.seen[0].text.count(QLatin1Char('\n')) <= 20);
}

GUIJIQI_TEST_MAIN(DamageTest)
#include "tst_damage.moc"
