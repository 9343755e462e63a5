// Column widths of the search grid: sized to their contents, but a pasted
// whole text does not make a column wider than the cap, and the cell keeps
// it all.

#include "testmain.h"
#include "documentstore.h"
#include "mainwindowfixture.h"
#include "resultgrid.h"
#include "sqlverify.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QtTest>

#include <memory>

class ColumnWidthTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void longTextIsCappedAndKeptWhole();
    void ordinaryTextsKeepTheirContentWidth_data();
    void ordinaryTextsKeepTheirContentWidth();

private:
    QTableView *view() const { return fixture->grid(); }
    void fileAndSearch(const QString &title, const QString &abstract);

    std::unique_ptr<MainWindowFixture> fixture;
};

void ColumnWidthTest::init()
{
    fixture = std::make_unique<MainWindowFixture>();
    QVERIFY(fixture->showWindow());
}

void ColumnWidthTest::cleanup()
{
    fixture.reset();
}

void ColumnWidthTest::fileAndSearch(const QString &title, const QString &abstract)
{
    VERIFY_SQL(*fixture, addDocument(1, title, abstract, QStringLiteral("2020-06-30")));
    fixture->widget<QDateEdit>("dateEdit_Dt1")->setDate(QDate(2020, 1, 1));
    fixture->search();
    QVERIFY(view()->model());
    QCOMPARE(view()->model()->rowCount(), 1);
}

void ColumnWidthTest::longTextIsCappedAndKeptWhole()
{
    // About 28,000 characters in paragraphs, as a user pastes a whole text.
    const QString sentence = QStringLiteral("幸福小区房屋租赁合同，付款方式按季度支付，押金两个月。");
    QString text;
    while (text.size() < 28000)
        text += sentence.repeated(6) + QLatin1Char('\n');
    fileAndSearch(QStringLiteral("租赁合同"), text);
    if (QTest::currentTestFailed())
        return;

    QTableView *grid = view();
    QCOMPARE(grid->columnWidth(AbstractColumn), maximumContentWidth);
    QVERIFY(grid->columnWidth(TitleColumn) < maximumContentWidth);   // the title beside it keeps its width
    // The cell, and so the record that the maintenance reads, holds the whole text.
    QCOMPARE(grid->model()->index(0, AbstractColumn).data().toString(), text);

    // The cap is no limit on the user, who may still drag the column wider.
    grid->horizontalHeader()->resizeSection(4, 2 * maximumContentWidth);
    QCOMPARE(grid->columnWidth(AbstractColumn), 2 * maximumContentWidth);
}

void ColumnWidthTest::ordinaryTextsKeepTheirContentWidth_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("abstract");
    QTest::newRow("short texts") << QStringLiteral("张伟2015年体检报告") << QStringLiteral("体检，血压，复查");
    QTest::newRow("abstract near the cap")
        << QStringLiteral("合同") << QStringLiteral("财务，审计，预算，决算，人事，工资，考核，绩效，目标");
    QTest::newRow("longest title") << QString(100, QChar(0x6587)) << QStringLiteral("x");
    QTest::newRow("two lines") << QStringLiteral("通知") << QStringLiteral("安全检查\n消防演练");
}

// Every visible column is as wide as Qt's own sizing to contents makes it,
// up to the cap.
void ColumnWidthTest::ordinaryTextsKeepTheirContentWidth()
{
    QFETCH(QString, title);
    QFETCH(QString, abstract);
    fileAndSearch(title, abstract);
    if (QTest::currentTestFailed())
        return;

    QTableView *grid = view();
    QList<int> widths;
    for (int i = 1; i <= 4; ++i)
        widths << grid->columnWidth(i);

    QAbstractItemDelegate *installed = grid->itemDelegate();
    QStyledItemDelegate plain;
    grid->setItemDelegate(&plain);
    grid->resizeColumnsToContents();
    QList<int> expected;
    for (int i = 1; i <= 4; ++i)
        expected << qMin(grid->columnWidth(i), maximumContentWidth);
    grid->setItemDelegate(installed);
    QCOMPARE(widths, expected);
}

GUIJIQI_TEST_MAIN(ColumnWidthTest)
#include "tst_columnwidth.moc"
