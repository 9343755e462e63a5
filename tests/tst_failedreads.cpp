// Reads that fail are reported with the database's reason and never shown as
// a result: the search's count and grid, and the detail dialog.

#include "testmain.h"
#include "documentstore.h"
#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "sqlverify.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace {

// Neither test commits or rolls back, so a lock taken by this statement outlasts it and is still
// held when the window reads the store.
const QString lock = QStringLiteral("BEGIN EXCLUSIVE");

// The abstract input for about a thousand fragments, one conjunct each.
QString thousandFragments()
{
    // SQLite limits the depth of an expression to 1000 by default. A thousand conditions joined in
    // one WHERE clause, with the rest of the query's conditions on top, go past that.
    QStringList parts;
    for (int i = 0; i < 1000; ++i)
        parts << QStringLiteral("a");
    return parts.join(QLatin1Char('+'));
}

} // namespace

// Each data row starts from a store with one document that a first search has already put on
// screen. The test then breaks the store through the second connection, or searches for text
// SQLite refuses, and repeats the search or double-clicks the row. One error box with the reason
// must follow, with no stale result and no detail dialog.
class FailedReadsTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void failedSearchIsReportedNotShownAsEmpty_data();
    void failedSearchIsReportedNotShownAsEmpty();
    void unreadableDocumentIsReportedNotOpened_data();
    void unreadableDocumentIsReportedNotOpened();

private:
    QTableView *grid() const { return screen->grid(); }
    // Zero stands both for a grid without a model and for a model without rows, so either state
    // passes as an empty result.
    int gridRows() const { return grid()->model() ? grid()->model()->rowCount() : 0; }
    QString countText() const { return screen->widget<QLabel>("label_ChaXunJieGuo")->text(); }

    std::unique_ptr<MainWindowFixture> screen;
};

// Qt Test runs this before each data row, so a dropped table or a held lock from one row cannot
// reach the next.
void FailedReadsTest::init()
{
    screen = std::make_unique<MainWindowFixture>();
    QVERIFY(screen->openStore());
    VERIFY_SQL(*screen, addDocument(1, QStringLiteral("报告"), QStringLiteral("a b c"), QStringLiteral("2020-05-06")));
    VERIFY_SQL(*screen, addAttachment(1, QStringLiteral("a.txt"), QByteArray("abc"), 3));
    QVERIFY(screen->showWindow());
    // A result on screen first, so that a failure cannot leave it standing.
    screen->search();
    QCOMPARE(gridRows(), 1);
    QTRY_COMPARE(countText(), QStringLiteral("查询结果共1条 (双击看明细)"));
}

void FailedReadsTest::cleanup()
{
    // Runs after a failed row as well, so a lock is released even when the test stopped halfway.
    screen.reset();   // ends the lock case's transaction too
}

void FailedReadsTest::failedSearchIsReportedNotShownAsEmpty_data()
{
    QTest::addColumn<QString>("fault");      // run on the second connection
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("abstract");
    QTest::addColumn<QString>("reason");     // part of the database's reason

    QTest::newRow("store locked") << lock << QString() << QString() << QStringLiteral("locked");
    QTest::newRow("document table missing") << QStringLiteral("DROP TABLE T1") << QString() << QString()
                                            << QStringLiteral("no such table: T1");
    // The fault column is empty here and in the next row: the store stays intact and the search
    // text alone makes the query fail.
    QTest::newRow("expression tree too large") << QString() << QString() << thousandFragments()
                                               << QStringLiteral("Expression tree is too large");
    // 17,000 three-byte characters: a pattern beyond SQLite's 50,000 bytes.
    QTest::newRow("pattern too complex") << QString() << QString(17000, QChar(0x6587)) << QString()
                                         << QStringLiteral("LIKE or GLOB pattern too complex");
    // The count works, the result query does not.
    QTest::newRow("result query fails")
        << QStringLiteral("ALTER TABLE T1 RENAME COLUMN DAORUSHIJIAN TO OTHER") << QString() << QString()
        << QStringLiteral("no such column");
}

void FailedReadsTest::failedSearchIsReportedNotShownAsEmpty()
{
    QFETCH(QString, fault);
    QFETCH(QString, title);
    QFETCH(QString, abstract);
    QFETCH(QString, reason);

    if (!fault.isEmpty())
        VERIFY_SQL(screen->db, exec(fault));

    ModalDriver driver(20000);   // a locked file holds each statement for the busy timeout
    // The answer is queued before the search starts, so it is ready when the box opens.
    driver.then(ModalDriver::press(QMessageBox::Ok));
    screen->search(title, abstract);
    VERIFY_MODALS(driver);

    // Both the count and the result query can fail on the same fault, yet the user sees a single
    // box.
    QCOMPARE(driver.seen.size(), 1);
    QCOMPARE(driver.seen[0].title, QStringLiteral("错误"));
    QVERIFY2(driver.seen[0].text.startsWith(QStringLiteral("查询未能完成，数据库报告:\n")), qPrintable(driver.seen[0].text));
    QVERIFY2(driver.seen[0].text.contains(reason), qPrintable(driver.seen[0].text));
    // The label still read one result after init(), so this shows that the old count was replaced.
    QCOMPARE(countText(), QStringLiteral("查询未能完成"));
    QCOMPARE(gridRows(), 0);
    // No current row may remain for a later action to pick up.
    QVERIFY(!grid()->currentIndex().isValid());
}

void FailedReadsTest::unreadableDocumentIsReportedNotOpened_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("store locked") << lock << QStringLiteral("locked");
    QTest::newRow("document table missing") << QStringLiteral("DROP TABLE T1") << QStringLiteral("no such table: T1");
    // T1 is still readable here, so the document's own row can be found and only its attachments
    // fail.
    QTest::newRow("attachment table missing") << QStringLiteral("DROP TABLE T2")
                                              << QStringLiteral("no such table: T2");
    // No SQL statement fails in this case. The read finds no row, so the reason is the program's
    // own text instead of a database error.
    QTest::newRow("deleted meanwhile") << QStringLiteral("DELETE FROM T1") << QStringLiteral("这个文档已不在数据库中");
}

void FailedReadsTest::unreadableDocumentIsReportedNotOpened()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    // The fault comes after the search in init(), so the grid still shows the row that can no
    // longer be read.
    VERIFY_SQL(screen->db, exec(fault));

    ModalDriver driver(20000);
    driver.then(ModalDriver::press(QMessageBox::Ok));
    // Row 0 is the only row, as init() has checked.
    const QPoint at = grid()->visualRect(grid()->model()->index(0, TitleColumn)).center();
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, at);
    VERIFY_MODALS(driver);

    QCOMPARE(driver.seen.size(), 1);   // the box only: no dialog, empty or not
    // The class name tells a plain message box from a detail dialog that opened despite the error.
    QCOMPARE(driver.seen[0].className, QStringLiteral("QMessageBox"));
    QCOMPARE(driver.seen[0].title, QStringLiteral("错误"));
    QVERIFY2(driver.seen[0].text.startsWith(QStringLiteral("文档明细未能读取:\n")), qPrintable(driver.seen[0].text));
    QVERIFY2(driver.seen[0].text.contains(reason), qPrintable(driver.seen[0].text));
}

GUIJIQI_TEST_MAIN(FailedReadsTest)
#include "tst_failedreads.moc"
