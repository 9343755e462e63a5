// Column widths of the search grid: exactly the widths Qt's own sizing to
// contents gives, with the program's style sheet and font, computed from
// cached advances where that is exact; a pasted whole text stops at the cap;
// a cut text is marked and shows itself whole as the tooltip.

#include "testmain.h"
#include "documentstore.h"
#include "mainwindowfixture.h"
#include "resultgrid.h"
#include "sqlverify.h"
#include "startup.h"
#include "textcelldelegate.h"
#include "textwidth.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

#include <memory>

namespace {

const QChar ellipsis(0x2026);

// About 28,000 characters in paragraphs, as a user pastes a whole text.
QString pastedText()
{
    const QString sentence = QStringLiteral("幸福小区房屋租赁合同，付款方式按季度支付，押金两个月。");
    QString text;
    while (text.size() < 28000)
        text += sentence.repeated(6) + QLatin1Char('\n');
    return text;
}

QString latinTitle(int length)
{
    QString text;
    for (int i = 0; text.size() < length; ++i)
        text += QStringLiteral("@%1______").arg(i * 10, 3, 10, QLatin1Char('0'));
    return text.left(length);
}

} // namespace

class ColumnWidthTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void widthsAreQtsOwn_data();
    void widthsAreQtsOwn();
    void onlyLongTextsAreCapped_data();
    void onlyLongTextsAreCapped();
    void cutTextIsMarked_data();
    void cutTextIsMarked();

private:
    QTableView *view() const { return fixture->grid(); }
    void fileAndSearch(const QString &title, const QString &abstract);
    QList<int> shownWidths() const;
    QList<int> qtWidths() const;
    QStyleOptionViewItem cellOption(int column) const;

    std::unique_ptr<MainWindowFixture> fixture;
};

void ColumnWidthTest::initTestCase()
{
    applyStyleSheet(*qApp);
    applyApplicationFont();
}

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
    QTRY_COMPARE(view()->model()->rowCount(), 1);
}

QList<int> ColumnWidthTest::shownWidths() const
{
    QList<int> widths;
    for (int i = ImportTimeColumn; i <= AbstractColumn; ++i)
        widths << view()->columnWidth(i);
    return widths;
}

// Qt's own sizing of the same grid: Qt's default delegate for the texts,
// the program's delegates of the date columns, the style sheet and font.
QList<int> ColumnWidthTest::qtWidths() const
{
    QTableView *grid = view();
    QAbstractItemDelegate *installed = grid->itemDelegate();
    QStyledItemDelegate plain;
    grid->setItemDelegate(&plain);
    grid->resizeColumnsToContents();
    const QList<int> widths = shownWidths();
    grid->setItemDelegate(installed);
    return widths;
}

QStyleOptionViewItem ColumnWidthTest::cellOption(int column) const
{
    QStyleOptionViewItem option;
    option.initFrom(view());
    option.font = view()->font();
    option.widget = view();
    option.features = QStyleOptionViewItem::HasDisplay;
    if (view()->wordWrap())
        option.features |= QStyleOptionViewItem::WrapText;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    const QModelIndex index = view()->model()->index(0, column);
    option.rect = view()->visualRect(index);
    option.text = index.data().toString().replace(QLatin1Char('\n'), QChar::LineSeparator);
    return option;
}

void ColumnWidthTest::widthsAreQtsOwn_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("abstract");
    // Measured from cached advances, without shaping the whole text.
    QTest::addColumn<bool>("titleFast");
    QTest::addColumn<bool>("abstractFast");

    QTest::newRow("Chinese") << QStringLiteral("幸福小区房屋租赁合同") << QStringLiteral("租赁，付款，押金") << true << true;
    QTest::newRow("Chinese punctuation")
        << QStringLiteral("《关于安全检查的通知》（第二版）") << QStringLiteral("检查、消防；演练：全体！") << true << true;
    QTest::newRow("Latin") << QStringLiteral("Annual Report AVAWAY To") << QStringLiteral("office fi fl, Wave") << true << true;
    QTest::newRow("digits") << QStringLiteral("2015") << QStringLiteral("1234567890 0.5") << true << true;
    QTest::newRow("mixed") << QStringLiteral("张伟2015年体检报告") << QStringLiteral("2013年5月水电费发票 No.A12") << true << true;
    QTest::newRow("mixed, Latin after punctuation")
        << QStringLiteral("ABC，2015年版") << QStringLiteral("2015，Qt版本，v5.15") << true << true;
    QTest::newRow("inner spaces") << QStringLiteral("体检 报告 2015") << QStringLiteral("a  b 合同 x") << true << true;
    QTest::newRow("longest title, abstract of 250")
        << QString(100, QChar(0x6587)) << QStringLiteral("财务审计预算决算人事工资考核").repeated(20).left(250) << true << true;
    QTest::newRow("combining marks") << QStringLiteral("Cafe\u0301 re\u0301sume\u0301") << QStringLiteral("e\u0308a\u0308") << false << false;
    QTest::newRow("emoji") << QStringLiteral("合同\U0001F600") << QStringLiteral("\U0001F4C4 文件") << false << false;
    QTest::newRow("right to left") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD 合同") << QStringLiteral("\u0645\u0631\u062D\u0628\u0627") << false << false;
    QTest::newRow("tabs") << QStringLiteral("合同\t2015") << QStringLiteral("a\tb") << false << false;
    QTest::newRow("trailing spaces") << QStringLiteral("合同  ") << QStringLiteral("2015 ") << false << false;
    QTest::newRow("two lines") << QStringLiteral("通知") << QStringLiteral("安全检查\n消防演练") << true << false;
}

// Every visible column is as wide as Qt's own sizing makes it, and each
// cell asks for the size Qt's default delegate asks for.
void ColumnWidthTest::widthsAreQtsOwn()
{
    QFETCH(QString, title);
    QFETCH(QString, abstract);
    QFETCH(bool, titleFast);
    QFETCH(bool, abstractFast);
    fileAndSearch(title, abstract);
    if (QTest::currentTestFailed())
        return;

    const QList<int> widths = shownWidths();
    QCOMPARE(widths, qtWidths());

    auto delegate = qobject_cast<TextCellDelegate *>(view()->itemDelegate());
    QVERIFY(delegate);
    QStyledItemDelegate plain;
    for (const int column : {TitleColumn, AbstractColumn}) {
        QStyleOptionViewItem option = cellOption(column);
        option.rect = QRect();   // as the view sizes a column
        const QModelIndex index = view()->model()->index(0, column);
        QCOMPARE(delegate->sizeHint(option, index), plain.sizeHint(option, index));
        LineExtent extent;
        QCOMPARE(fastLineExtent(option.text, option.font, &extent), column == TitleColumn ? titleFast : abstractFast);
    }
}

void ColumnWidthTest::onlyLongTextsAreCapped_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("abstract");
    QTest::addColumn<bool>("titleCapped");
    QTest::addColumn<bool>("abstractCapped");

    QTest::newRow("pasted document") << QStringLiteral("租赁合同") << pastedText() << false << true;
    QTest::newRow("title from elsewhere, 300 characters") << latinTitle(300) << QStringLiteral("x") << true << false;
    QTest::newRow("title of 40, abstract of 250")
        << QString(40, QChar(0x6587)) << QStringLiteral("体检血压复查").repeated(50).left(250) << false << false;
}

// A text longer than the import allows asks for at most the cap; every
// other keeps Qt's width, however wide; the cell keeps the whole text, and
// the user can still drag the column wider.
void ColumnWidthTest::onlyLongTextsAreCapped()
{
    QFETCH(QString, title);
    QFETCH(QString, abstract);
    QFETCH(bool, titleCapped);
    QFETCH(bool, abstractCapped);
    fileAndSearch(title, abstract);
    if (QTest::currentTestFailed())
        return;

    const QList<int> widths = shownWidths();
    const QList<int> qt = qtWidths();
    const int title_ = TitleColumn - ImportTimeColumn;
    const int abstract_ = AbstractColumn - ImportTimeColumn;
    QCOMPARE(widths.at(title_), titleCapped ? maximumContentWidth : qt.at(title_));
    QCOMPARE(widths.at(abstract_), abstractCapped ? maximumContentWidth : qt.at(abstract_));
    if (titleCapped)
        QVERIFY(qt.at(title_) > maximumContentWidth);
    if (abstractCapped)
        QVERIFY(qt.at(abstract_) > maximumContentWidth);
    QCOMPARE(view()->model()->index(0, AbstractColumn).data().toString(), abstract);

    view()->horizontalHeader()->resizeSection(AbstractColumn, 2 * maximumContentWidth);
    QCOMPARE(view()->columnWidth(AbstractColumn), 2 * maximumContentWidth);
}

void ColumnWidthTest::cutTextIsMarked_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("width");   // of the title column; 0: as sized
    QTest::addColumn<bool>("cut");

    QTest::newRow("300 characters, 2,200 px") << latinTitle(300) << 2200 << true;
    QTest::newRow("300 characters, as sized") << latinTitle(300) << 0 << true;
    QTest::newRow("300 characters, wide enough") << latinTitle(300) << 4000 << false;
    QTest::newRow("pasted document, 2,200 px") << pastedText() << 2200 << true;
    QTest::newRow("40 characters, as sized") << QString(40, QChar(0x6587)) << 0 << false;
    QTest::newRow("40 characters, narrowed") << QString(40, QChar(0x6587)) << 200 << true;
    QTest::newRow("two lines, as sized") << QStringLiteral("安全检查\n消防演练") << 0 << true;
}

// What the delegate hands the style ends in "…" whenever the cell cannot
// show it all (the style elides a start wider than the cell, and marks it
// so), is the whole text otherwise, and the tooltip of a cut cell is its
// whole text.
void ColumnWidthTest::cutTextIsMarked()
{
    QFETCH(QString, title);
    QFETCH(int, width);
    QFETCH(bool, cut);
    fileAndSearch(title, QStringLiteral("x"));
    if (QTest::currentTestFailed())
        return;
    if (width > 0)
        view()->horizontalHeader()->resizeSection(TitleColumn, width);

    auto delegate = qobject_cast<TextCellDelegate *>(view()->itemDelegate());
    QVERIFY(delegate);
    const QStyleOptionViewItem option = cellOption(TitleColumn);
    QCOMPARE(delegate->isCut(option), cut);
    const QString shown = delegate->shownText(option);
    if (option.text.size() <= longTextLength || !cut) {
        QCOMPARE(shown, option.text);   // Qt's own elision marks a short text
    } else {
        QVERIFY(shown.endsWith(ellipsis));
        QVERIFY(option.text.startsWith(shown.chopped(1)));
        // A start that fits the cell keeps its mark; a wider one the style elides.
        QVERIFY(lineExtent(shown, option.font).width > option.rect.width() || shown.contains(QChar::LineSeparator));
    }

    QToolTip::hideText();
    const QRect cell = view()->visualRect(view()->model()->index(0, TitleColumn));
    const QPoint at = cell.center();
    QHelpEvent event(QEvent::ToolTip, at, view()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view()->viewport(), &event);
    if (cut) {
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), Qt::convertFromPlainText(title));
    } else {
        QVERIFY(!QToolTip::isVisible());
    }
    QToolTip::hideText();
}

GUIJIQI_TEST_MAIN(ColumnWidthTest)
#include "tst_columnwidth.moc"
