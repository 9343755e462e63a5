// The text index tells the truth: 检查 and the daily check prove it against
// the texts, a faulty or out-of-step index is made again from the texts
// without calling the store damaged, and the search agrees with a brute-force
// scan of the texts before, during and after.

#include "contentindexer.h"
#include "contenttext.h"
#include "damageprompt.h"
#include "documentstore.h"
#include "filedocument.h"
#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "sqlverify.h"
#include "startup.h"
#include "storecheck.h"
#include "storehealth.h"
#include "testmain.h"
#include "textrecording.h"
#include "textscan.h"
#include "texttokenizer.h"
#include "tinicfgdatamodule.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QRandomGenerator>
#include <QtTest>

namespace {

const QString alphabet = QStringLiteral("甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉戌亥金木水火土");

QString randomText(QRandomGenerator &random, int characters)
{
    QString text;
    while (text.size() < characters) {
        if (random.bounded(40) == 0)
            text += QStringLiteral(" invoice ");
        else
            text += alphabet.at(random.bounded(alphabet.size()));
    }
    return text;
}

// Forty documents of two texts each; the first text of the first runs over
// several parts of the index.
QList<Filed> documentsWithTexts()
{
    QRandomGenerator random(29);
    QList<Filed> documents;
    for (int i = 0; i < 40; ++i)
        documents << Filed{QStringLiteral("摘要%1").arg(i),
                           {randomText(random, i == 0 ? 140000 : 1500), randomText(random, 800)}};
    return documents;
}

// Fragments of one, two and three characters, a word, and two at once.
const QStringList fragments{QStringLiteral("丙"), QStringLiteral("甲乙"), QStringLiteral("金木水"),
                            QStringLiteral("丁+火土"), QStringLiteral("invoice"), QStringLiteral("戌亥子丑")};

// The abstracts and the texts of the attachments that are there, as the
// file holds them, read through the test's own connection.
QMap<qint64, Filed> storedTexts(const SecondConnection &db)
{
    QMap<qint64, Filed> stored;
    for (const QVariantList &row : db.rows(QStringLiteral("SELECT KB02, ZHAIYAO FROM T1")))
        stored[row[0].toLongLong()].abstract = row[1].toString();
    for (const QVariantList &row : db.rows(QStringLiteral(
             "SELECT X.KB02, X.CONTENT FROM ATTACHMENT_TEXT X JOIN T2 ON T2.rowid = X.T2ROWID AND T2.KB02 = X.KB02"
             " WHERE X.STATUS = 'text'")))
        stored[row[0].toLongLong()].texts << row[1].toString();
    return stored;
}

// Every fragment found as the scan finds it, in the store's search.
QString searchDisagrees(const QMap<qint64, Filed> &truth)
{
    for (const QString &fragment : fragments) {
        QString error;
        const QSet<qint64> found = searched(fragment, true, &error);
        if (!error.isEmpty())
            return fragment + QStringLiteral(": ") + error;
        if (found != scanned(truth, fragment))
            return QStringLiteral("%1: %2 found, %3 expected")
                .arg(fragment)
                .arg(found.size())
                .arg(scanned(truth, fragment).size());
    }
    return QString();
}

// The index as FTS5 proves it against its content, through the test's own
// connection with the program's tokenizer; empty when sound.
QString indexFault(const SecondConnection &db)
{
    if (!registerTextTokenizer(db.database()))
        return QStringLiteral("no tokenizer");
    QSqlQuery query(db.database());
    if (!query.exec(QStringLiteral("INSERT INTO ATTACHMENT_TEXT_INDEX (ATTACHMENT_TEXT_INDEX, rank) VALUES ('integrity-check', 1)")))
        return query.lastError().text();
    return QString();
}

// Overwrites count bytes in the middle of the index's block id where the
// file holds it: the block's bytes looked for in the leaf pages that dbstat
// gives for the index's data table, and found there exactly once.
bool overwriteIndexBlock(const QString &dbPath, qint64 id, int count)
{
    QByteArray block;
    qint64 pageSize = 0;
    QList<qint64> pages;
    {
        const SecondConnection db(dbPath);
        block = db.scalar(QStringLiteral("SELECT block FROM ATTACHMENT_TEXT_INDEX_data WHERE id = ?"), {id}).toByteArray();
        pageSize = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
        for (const QVariantList &row : db.rows(QStringLiteral(
                 "SELECT pageno FROM dbstat WHERE name = 'ATTACHMENT_TEXT_INDEX_data' AND pagetype = 'leaf'")))
            pages << row[0].toLongLong();
    }
    if (block.size() < count + 8 || pages.isEmpty() || pageSize <= 0)
        return false;
    QFile file(dbPath);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    qint64 at = -1;
    for (const qint64 page : pages) {
        file.seek((page - 1) * pageSize);
        const QByteArray bytes = file.read(pageSize);
        for (int from = bytes.indexOf(block); from >= 0; from = bytes.indexOf(block, from + 1)) {
            if (at >= 0)
                return false;   // not one place
            at = (page - 1) * pageSize + from;
        }
    }
    if (at < 0)
        return false;
    file.seek(at + (block.size() - count) / 2);
    return file.write(QByteArray(count, '\xff')) == count && file.flush();
}

// The index's largest leaf, and its structure record (FTS5's row 10).
qint64 largestLeaf(const SecondConnection &db)
{
    return db.scalar(QStringLiteral("SELECT id FROM ATTACHMENT_TEXT_INDEX_data WHERE id > 10 ORDER BY length(block) DESC LIMIT 1"))
        .toLongLong();
}
constexpr qint64 structureRecord = 10;

} // namespace

class IndexRepairTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void checkProvesAndMends_data();
    void checkProvesAndMends();
    void searchMeetingAFaultyIndexIsNoDamage();
    void deletionGoesAheadThroughAFaultyIndex();
    void dailyCheckRebuildsAFaultyIndex();
    void indexDroppedWhileClosedComesBackAtOpen();

private:
    // Opens the program on the store as it is and shows the window, with
    // the damage and rebuild boxes watched; no helper, so that no attachment
    // is extracted behind the test's back.
    void startProgram();
    // Waits until the index is trusted and no text waits for it.
    bool waitForIndex(int timeoutMs = 60000);
    // Records the texts of the attachments that wait, from the filed truth.
    bool recordWaitingTexts();

    std::unique_ptr<MainWindowFixture> fixture;
    QMap<qint64, Filed> filed;
};

void IndexRepairTest::init()
{
    fixture = std::make_unique<MainWindowFixture>();
    QVERIFY(fixture->openStore());
    filed = fileWithTexts(documentsWithTexts());
    QCOMPARE(waitingAttachmentCount(), 0);
    QCOMPARE(indexFault(fixture->db), QString());
    QCOMPARE(searchDisagrees(filed), QString());
    fixture->closeProgram();
}

void IndexRepairTest::cleanup()
{
    fixture.reset();
    storeHealth()->reset();
}

void IndexRepairTest::startProgram()
{
    QVERIFY(fixture->makeWindow());
    fixture->window->contentIndexer()->extractionJob()->setHelperProgram(fixture->folder.filePath("none"));
    fixture->window->show();
    // Before any event is served, as at the start: a rebuild that opening
    // did is told too.
    startStoreWatch(fixture->window.get());
    QVERIFY(QTest::qWaitForWindowExposed(fixture->window.get()));
}

bool IndexRepairTest::waitForIndex(int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        if (storeHealth()->indexTrusted()
            && fixture->db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT_UNINDEXED")).toInt() == 0
            && !storeModule()->textRecorder()->isBusy())
            return true;
        fixture->window->contentIndexer()->resume();
        QTest::qWait(50);
    }
    return false;
}

bool IndexRepairTest::recordWaitingTexts()
{
    for (qint64 rowId : waitingRowIds()) {
        const WaitingAttachment attachment = readWaiting(rowId).attachment;
        // The rows of a document are in the order of its texts.
        const int earlier = fixture->db.scalar(QStringLiteral("SELECT count(*) FROM T2 WHERE KB02 = ? AND rowid < ?"),
                                               {attachment.key, rowId}).toInt();
        QString error;
        if (!recordText(attachment, true, filed[attachment.key].texts.at(earlier), &error)) {
            qWarning() << error;
            return false;
        }
    }
    return true;
}

void IndexRepairTest::checkProvesAndMends_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("checkSays");   // what 检查's box says of the texts
    QTest::newRow("bytes overwritten in an index leaf") << "leaf" << "索引自身的核对未通过";
    QTest::newRow("text rows deleted by hand") << "texts" << "段索引内容已没有对应的文本";
    QTest::newRow("index table dropped") << "dropped" << "索引的表 ATTACHMENT_TEXT_INDEX 缺失";
    QTest::newRow("attachment row deleted by another tool") << "attachment" << "1 个附件已不在数据库中";
}

void IndexRepairTest::checkProvesAndMends()
{
    QFETCH(QString, fault);
    QFETCH(QString, checkSays);
    const QString dbPath = fixture->folder.dbPath();
    if (fault == QLatin1String("leaf"))
        QVERIFY(overwriteIndexBlock(dbPath, largestLeaf(fixture->db), 400));
    // What SQLite itself checks sees nothing wrong.
    QCOMPARE(fixture->db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    startProgram();

    // Another program's changes while this one runs.
    QMap<qint64, Filed> truth = filed;
    if (fault == QLatin1String("texts")) {
        VERIFY_SQL(fixture->db, exec(QStringLiteral("DELETE FROM ATTACHMENT_TEXT WHERE KB02 IN (3, 4)")));
    } else if (fault == QLatin1String("dropped")) {
        QVERIFY(registerTextTokenizer(fixture->db.database()));
        VERIFY_SQL(fixture->db, exec(QStringLiteral("DROP TABLE ATTACHMENT_TEXT_INDEX")));
    } else if (fault == QLatin1String("attachment")) {
        VERIFY_SQL(fixture->db, exec(QStringLiteral("DELETE FROM T2 WHERE rowid = (SELECT min(rowid) FROM T2 WHERE KB02 = 5)")));
        truth[5].texts.removeFirst();
    }

    {
        ModalDriver driver(120000);
        driver.then(ModalDriver::press(QMessageBox::Ok));
        fixture->widget<QAction>("action_JianCha")->trigger();
        VERIFY_MODALS(driver);
        QCOMPARE(driver.seen.size(), 1);
        const QString said = driver.seen[0].text;
        QVERIFY2(said.contains(checkSays), qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("已损坏")), qPrintable(said));
        if (fault == QLatin1String("attachment")) {
            // The attachment itself is reported as missing, its text as cleared.
            QVERIFY2(said.contains(QStringLiteral("的记录缺失")), qPrintable(said));
            QVERIFY2(said.contains(QStringLiteral("附件内容的检索索引与 79 个附件的文本一致")), qPrintable(said));
        } else {
            QVERIFY2(said.startsWith(QStringLiteral("检查完毕: 80 个附件的字节都与归集时一致")), qPrintable(said));
            QVERIFY2(said.contains(QStringLiteral("文档和附件都没有受影响")), qPrintable(said));
        }
    }
    QVERIFY(!storeHealth()->isDamaged());
    // No second box for the same rebuild, and the texts get their index again.
    {
        ModalDriver none(2000);
        QVERIFY(waitForIndex());
        QTest::qWait(200);
        QVERIFY2(none.ok() && none.seen.isEmpty(), qPrintable(none.report()));
    }
    // The texts lost with their rows wait for their extraction, and come back.
    QLabel *waiting = fixture->widget<QLabel>("label_FuJianDaiTiQu");
    if (fault == QLatin1String("texts")) {
        QTRY_COMPARE_WITH_TIMEOUT(waiting->text(), QStringLiteral("4个附件的内容尚待提取"), 10000);
        QCOMPARE(waitingAttachmentCount(), 4);
        QCOMPARE(searchDisagrees(storedTexts(fixture->db)), QString());
        QVERIFY(recordWaitingTexts());
    } else {
        QCOMPARE(waiting->text(), QString());
    }
    QCOMPARE(waitingAttachmentCount(), 0);
    QCOMPARE(fixture->db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT X WHERE NOT EXISTS"
                                               " (SELECT 1 FROM T2 WHERE T2.rowid = X.T2ROWID)")).toInt(), 0);
    QCOMPARE(indexFault(fixture->db), QString());
    QCOMPARE(searchDisagrees(truth), QString());
    QCOMPARE(storedTexts(fixture->db).size(), truth.size());

    // The next 检查 finds the texts and the index in step.
    {
        ModalDriver driver(120000);
        driver.then(ModalDriver::press(QMessageBox::Ok));
        fixture->widget<QAction>("action_JianCha")->trigger();
        VERIFY_MODALS(driver);
        QVERIFY2(driver.seen[0].text.contains(QStringLiteral("附件内容的检索索引与 %1 个附件的文本一致")
                                                  .arg(fault == QLatin1String("attachment") ? 79 : 80)),
                 qPrintable(driver.seen[0].text));
    }
}

void IndexRepairTest::searchMeetingAFaultyIndexIsNoDamage()
{
    // Every full-text query reads the structure record first: each meets
    // FTS5's own "corrupt".
    QVERIFY(overwriteIndexBlock(fixture->folder.dbPath(), structureRecord, 8));
    QCOMPARE(fixture->db.scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
    startProgram();

    // The search answers at once, from the texts themselves, and says why
    // it is slow; the user is told once that the index is made again.
    {
        ModalDriver driver(20000);
        driver.then(ModalDriver::press(QMessageBox::Ok));
        fixture->widget<QCheckBox>("checkBox_FuJianNeiRong")->setChecked(true);
        fixture->search(QString(), QStringLiteral("丙"));
        const QList<qint64> listed = fixture->listedKeys();
        QCOMPARE(QSet<qint64>(listed.cbegin(), listed.cend()), scanned(filed, QStringLiteral("丙")));
        VERIFY_MODALS(driver);
        QCOMPARE(driver.seen.size(), 1);
        QCOMPARE(driver.seen[0].text, indexRebuiltText());
    }
    QVERIFY(!storeHealth()->isDamaged());
    QCOMPARE(searchDisagrees(filed), QString());   // while the texts wait for their index
    QVERIFY(waitForIndex());
    QCOMPARE(indexFault(fixture->db), QString());
    QCOMPARE(searchDisagrees(filed), QString());

    // Filing goes on as before, and the new text is found through the index.
    qint64 key = -1;
    QString error;
    QVERIFY2(fileNewDocument({QStringLiteral("新文档"), QString(), QDate(2021, 1, 2),
                              {NewAttachment{QStringLiteral("a.txt"), "x", 1}}},
                             &key, &error),
             qPrintable(error));
    filed[key] = Filed{QString(), {QStringLiteral("新的文本")}};
    QVERIFY(recordWaitingTexts());
    QCOMPARE(searchDisagrees(filed), QString());
    QCOMPARE(searched(QStringLiteral("新的"), true, &error), QSet<qint64>{key});
}

void IndexRepairTest::deletionGoesAheadThroughAFaultyIndex()
{
    QVERIFY(overwriteIndexBlock(fixture->folder.dbPath(), structureRecord, 8));
    startProgram();
    QString error;
    qint64 rows = 0;
    QVERIFY2(deleteDocument(7, &error, &rows) == RowChange::Done, qPrintable(error));
    filed.remove(7);
    QVERIFY(!storeHealth()->isDamaged());
    QCOMPARE(fixture->db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT WHERE KB02 = 7")).toInt(), 0);
    // The other texts wait for the index, which the emptying made sound.
    QCOMPARE(indexFault(fixture->db), QString());
    QCOMPARE(fixture->db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT_UNINDEXED")).toInt(), 78);
    {
        ModalDriver driver(20000);
        driver.then(ModalDriver::press(QMessageBox::Ok));
        VERIFY_MODALS(driver);
        QCOMPARE(driver.seen[0].text, indexRebuiltText());
    }
    QCOMPARE(searchDisagrees(filed), QString());
    QVERIFY(waitForIndex());
    QCOMPARE(searchDisagrees(filed), QString());
}

void IndexRepairTest::dailyCheckRebuildsAFaultyIndex()
{
    QVERIFY(overwriteIndexBlock(fixture->folder.dbPath(), largestLeaf(fixture->db), 400));
    startProgram();
    QSignalSpy finished(storeModule()->check(), &StoreCheck::finished);
    QSignalSpy texts(storeModule()->check(), &StoreCheck::textsChecked);
    QVERIFY(finished.wait(20000));   // the start's structure check
    finished.clear();
    {
        ModalDriver driver(60000);
        driver.then(ModalDriver::press(QMessageBox::Ok));
        storeModule()->startWholeCheck();
        QVERIFY(finished.wait(60000));
        QVERIFY(finished.first().at(1).toBool());   // the file is sound
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts.first().first().value<TextIndexFindings>().needsRebuild());
        VERIFY_MODALS(driver);
        QCOMPARE(driver.seen[0].text, indexRebuiltText());
    }
    QVERIFY(!storeHealth()->isDamaged());
    // Not recorded as done: the next start checks again.
    QCOMPARE(fixture->db.scalar(QStringLiteral("SELECT count(*) FROM STORE_CHECK")).toInt(), 0);
    QVERIFY(waitForIndex());
    QCOMPARE(indexFault(fixture->db), QString());
    QCOMPARE(searchDisagrees(filed), QString());

    finished.clear();
    texts.clear();
    storeModule()->startWholeCheck();
    QVERIFY(finished.wait(60000));
    QVERIFY(texts.first().first().value<TextIndexFindings>().inStep());
    QCOMPARE(fixture->db.scalar(QStringLiteral("SELECT count(*) FROM STORE_CHECK")).toInt(), 1);
}

void IndexRepairTest::indexDroppedWhileClosedComesBackAtOpen()
{
    QVERIFY(registerTextTokenizer(fixture->db.database()));
    VERIFY_SQL(fixture->db, exec(QStringLiteral("DROP TABLE ATTACHMENT_TEXT_INDEX")));
    ModalDriver driver(20000);
    driver.then(ModalDriver::press(QMessageBox::Ok));
    startProgram();
    VERIFY_MODALS(driver);
    QCOMPARE(driver.seen[0].text, indexRebuiltText());
    QCOMPARE(searchDisagrees(filed), QString());
    QVERIFY(waitForIndex());
    QCOMPARE(indexFault(fixture->db), QString());
    QCOMPARE(searchDisagrees(filed), QString());
}

GUIJIQI_TEST_MAIN(IndexRepairTest)
#include "tst_indexrepair.moc"
