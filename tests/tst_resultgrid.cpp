// The result-grid helpers and the column delegate: cell texts, painting,
// column set-up, the current record and finding a row.

#include "testmain.h"
#include "sqlverify.h"
#include "resultgrid.h"
#include "tbiaogeliedaili.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace {

// The tests use a named connection, so the program's default connection is never touched and
// initTestCase, database() and cleanupTestCase must agree on this name.
const QString connection = QStringLiteral("tst_resultgrid");

// Looks the connection up by name on each call instead of keeping a handle. A QSqlDatabase still
// held when cleanupTestCase removes the connection would make Qt warn that it is in use.
QSqlDatabase database()
{
    return QSqlDatabase::database(connection);
}

// A query model that can be made to report no rows without a reset, so that
// the view keeps a current index that no longer names a row.
class EmptiedModel : public QSqlQueryModel
{
public:
    using QSqlQueryModel::QSqlQueryModel;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return emptied ? 0 : QSqlQueryModel::rowCount(parent);
    }
    // Set directly, with no reset or row-removal signals around it. That silence is what leaves
    // the view's current index pointing at a row that rowCount() no longer admits.
    bool emptied = false;
};

// The extent of the dark (text) pixels of an image painted on white.
QRect darkPixels(const QImage &image)
{
    // Starts as a null rectangle, which a union ignores, so the first dark pixel sets the extent.
    // Dark pixels at (3, 5) and (7, 2) give x 3 to 7 and y 2 to 5. An image without dark pixels
    // returns an invalid rectangle, which callers test with isValid().
    QRect found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                found |= QRect(x, y, 1, 1);
    return found;
}

// Builds the option a view would pass, but leaves its widget null. The delegate therefore has to
// paint without a view unless the test sets one, as paintCheckBox does.
QStyleOptionViewItem cellOption(const QRect &rect, QStyle::State state = QStyle::State_Enabled)
{
    QStyleOptionViewItem option;
    option.rect = rect;
    option.state = state;
    option.palette = QApplication::palette();
    option.font = QApplication::font();
    return option;
}

// Paints model cell (0, 0) with the delegate into a white image.
QImage paintCell(const TBiaoGeLieDaiLi &delegate, const QVariant &value, const QStyleOptionViewItem &option)
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), value);
    // The image has the size of the cell but starts at (0, 0), so option.rect must start there too
    // or the painting would fall outside it.
    QImage image(option.rect.size(), QImage::Format_RGB32);
    // White stands for what the view has already painted. Pixels the delegate leaves alone stay
    // white, and the tests rely on this to tell background from ink.
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0, 0));
    // The painter must let go of the image before it is returned.
    painter.end();
    return image;
}

// Row numbers of the fully selected rows, in ascending order. The selection model counts a row
// only when its whole width is selected, so callers set SelectRows first.
QList<int> selectedRows(QTableView &view)
{
    QList<int> rows;
    for (const QModelIndex &index : view.selectionModel()->selectedRows())
        rows << index.row();
    // The selection model promises no row order, and the callers compare whole lists.
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

// Qt Test runs the private slots in the order declared, with initTestCase first and
// cleanupTestCase last, and feeds each _data slot's rows to the slot of the same name. The test
// slots only read the tables made at the start and build their own views and models, so they do
// not depend on one another.
class ResultGridTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void cellText_data();
    void cellText();
    void paintAlignment_data();
    void paintAlignment();
    void paintSelection();
    void paintCheckBox();
    void sizeHintOfText();

    void setupAppliesColumns();
    void setupReplacesDelegates();
    void setupWithoutViewOrModel();

    void currentRecordWithoutQueryModel();
    void currentRecordOfCurrentRow();
    void emptiedModelWithStaleCurrentIndex();
    void findRow_data();
    void findRow();
    void findRowStaysInFetchedRows();

private:
    QSqlQueryModel *documents(QObject *parent);
};

void ResultGridTest::initTestCase()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    // An in-memory database lives only as long as its connection, so the connection must stay open
    // until cleanupTestCase.
    db.setDatabaseName(QStringLiteral(":memory:"));
    // A failure here makes Qt Test skip the test slots, so none of them runs against missing
    // tables.
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    QSqlQuery q(db);
    VERIFY_SQL(q, exec(QStringLiteral("CREATE TABLE T (KB02 INTEGER, STAMP TEXT, SIZE REAL, FLAG INTEGER, NAME TEXT)")));
    // Key 7 appears at rows 1 and 3, so a search has to choose between two matches. Row 2 holds
    // NULL in SIZE and FLAG. Tests refer to these rows by number, so changing or reordering them
    // means changing the expected values too.
    VERIFY_SQL(q, exec(QStringLiteral("INSERT INTO T VALUES (5, '2020-01-01', 1.5, 1, 'a'), (7, '2020-01-02', 2.5, 0, 'b'), "
                                  "(9, '2020-01-03', NULL, NULL, 'c'), (7, '2020-01-04', 4.5, 1, 'd')")));
    VERIFY_SQL(q, exec(QStringLiteral("CREATE TABLE MANY (KB02 INTEGER)")));
    // Counts from 0 while i is below 999 and so adds 1000 rows, more than QSqlQueryModel fetches
    // at first. findRowStaysInFetchedRows needs that surplus.
    VERIFY_SQL(q, exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
                                  "INSERT INTO MANY SELECT i FROM n")));
}

void ResultGridTest::cleanupTestCase()
{
    // The temporary handle ends with this statement, so no handle from here is left when the
    // connection is removed by name.
    QSqlDatabase::database(connection).close();
    QSqlDatabase::removeDatabase(connection);
}

// Returns the rows of T in insertion order, with KB02, STAMP, SIZE, FLAG and NAME as columns 0 to
// 4. The parent owns the model; callers pass their view, so both go together.
QSqlQueryModel *ResultGridTest::documents(QObject *parent)
{
    auto model = new QSqlQueryModel(parent);
    model->setQuery(QStringLiteral("SELECT KB02, STAMP, SIZE, FLAG, NAME FROM T ORDER BY rowid"), database());
    return model;
}

void ResultGridTest::cellText_data()
{
    QTest::addColumn<int>("kind");
    // The format is a QVariant rather than a QString so that rows can tell an invalid format from
    // an empty one.
    QTest::addColumn<QVariant>("format");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    const QVariant null(QVariant::String);   // SQL NULL as the SQLite driver delivers it
    const QDate date(2024, 3, 5);
    const QTime time(13, 4, 5);

    QTest::newRow("plain int") << int(Plain) << QVariant() << QVariant(42) << "42";
    QTest::newRow("plain ignores format") << int(Plain) << QVariant("%0.2f") << QVariant(2.5) << "2.5";
    QTest::newRow("plain null") << int(Plain) << QVariant() << null << "";

    QTest::newRow("yes/no true") << int(YesNo) << QVariant("是|否") << QVariant(1) << "是";
    QTest::newRow("yes/no false") << int(YesNo) << QVariant("是|否") << QVariant(0) << "否";
    // NULL counts as false and shows the false part, not an empty cell.
    QTest::newRow("yes/no null") << int(YesNo) << QVariant("是|否") << null << "否";
    // Parts after the second are ignored.
    QTest::newRow("yes/no extra parts") << int(YesNo) << QVariant("是|否|也许") << QVariant(false) << "否";
    QTest::newRow("yes/no true only, true") << int(YesNo) << QVariant("是") << QVariant(true) << "是";
    // Without a bar the whole format is the true text and false has no text of its own.
    QTest::newRow("yes/no true only, false") << int(YesNo) << QVariant("是") << QVariant(false) << "";
    QTest::newRow("yes/no empty false part") << int(YesNo) << QVariant("是|") << QVariant(false) << "";
    QTest::newRow("yes/no empty true part") << int(YesNo) << QVariant("|否") << QVariant(false) << "否";
    // The format has no text to offer here, so the cell text is empty even for true. What is drawn
    // in its place is checked in paintCheckBox.
    QTest::newRow("yes/no empty") << int(YesNo) << QVariant("") << QVariant(true) << "";
    QTest::newRow("yes/no invalid format") << int(YesNo) << QVariant() << QVariant(true) << "";
    QTest::newRow("yes/no bar only") << int(YesNo) << QVariant("|") << QVariant(true) << "";
    QTest::newRow("yes/no date pattern") << int(YesNo) << QVariant("yyyy-MM-dd") << QVariant(true) << "yyyy-MM-dd";

    QTest::newRow("date") << int(DateTime) << QVariant("yyyy-MM-dd") << QVariant(date) << "2024-03-05";
    QTest::newRow("time") << int(DateTime) << QVariant("HH:mm") << QVariant(time) << "13:04";
    QTest::newRow("date-time") << int(DateTime) << QVariant("yyyy-MM-dd HH:mm") << QVariant(QDateTime(date, time))
                               << "2024-03-05 13:04";
    // The expected text is computed by Qt in the same run, so no spelling of day or month names is
    // fixed here.
    QTest::newRow("date, no pattern") << int(DateTime) << QVariant() << QVariant(date)
                                      << date.toString(Qt::TextDate);
    QTest::newRow("date-time, no pattern") << int(DateTime) << QVariant("") << QVariant(QDateTime(date, time))
                                           << QDateTime(date, time).toString(Qt::TextDate);
    // Text is not parsed as a date: the pattern dd.MM.yyyy has no effect and the stored string
    // comes back whole.
    QTest::newRow("stored text unchanged") << int(DateTime) << QVariant("dd.MM.yyyy")
                                           << QVariant("2024-03-05 13:04:05") << "2024-03-05 13:04:05";
    QTest::newRow("date null") << int(DateTime) << QVariant("yyyy-MM-dd") << null << "";
    QTest::newRow("date invalid") << int(DateTime) << QVariant("yyyy-MM-dd") << QVariant() << "";
    // This variant is valid and of type QDate but holds a null date, a different case from the two
    // rows above.
    QTest::newRow("date null date") << int(DateTime) << QVariant("yyyy-MM-dd") << QVariant(QDate()) << "";

    QTest::newRow("number, no format") << int(Number) << QVariant("") << QVariant(2.5) << "2.500";
    QTest::newRow("number %0.2f") << int(Number) << QVariant("%0.2f") << QVariant(2.5) << "2.50";
    // NULL is shown as zero in number columns, unlike date columns, where it is blank.
    QTest::newRow("number null") << int(Number) << QVariant("%0.2f") << null << "0.00";
    QTest::newRow("number null, no format") << int(Number) << QVariant() << null << "0.000";
    QTest::newRow("number from text") << int(Number) << QVariant("%0.2f") << QVariant("3.75") << "3.75";
    // The value passes through single precision. The float nearest 0.1 is about 0.10000000149,
    // which gives 0.1000000015 at ten decimals; a double would give 0.1000000000.
    QTest::newRow("number single precision") << int(Number) << QVariant("%.10f") << QVariant(0.1) << "0.1000000015";
    // Width 5 pads 2.5 to two spaces and three characters, and %% prints one percent sign. The l
    // in %lf is accepted, while the L in %Lf below is not.
    QTest::newRow("number with text and %%") << int(Number) << QVariant("约%5.1lf%%") << QVariant(2.5) << "约  2.5%";
    QTest::newRow("number %e") << int(Number) << QVariant("%.1e") << QVariant(2500) << "2.5e+03";
    // Formats that do not take exactly one double fall back to the fixed form.
    QTest::newRow("number %s") << int(Number) << QVariant("%s") << QVariant(2.5) << "2.500";
    // With one double as the only argument, %n would need a pointer, %d an int, the star an extra
    // int and %Lf a long double. Such a mismatch is undefined behaviour in printf, so these
    // formats must not reach it.
    QTest::newRow("number %n") << int(Number) << QVariant("%0.2f%n") << QVariant(2.5) << "2.500";
    QTest::newRow("number %d") << int(Number) << QVariant("%d") << QVariant(2.5) << "2.500";
    QTest::newRow("number two conversions") << int(Number) << QVariant("%f %f") << QVariant(2.5) << "2.500";
    QTest::newRow("number star width") << int(Number) << QVariant("%*f") << QVariant(2.5) << "2.500";
    QTest::newRow("number long double") << int(Number) << QVariant("%Lf") << QVariant(2.5) << "2.500";
    QTest::newRow("number trailing %") << int(Number) << QVariant("%0.2f %") << QVariant(2.5) << "2.500";
    QTest::newRow("number no conversion") << int(Number) << QVariant("yyyy-MM-dd") << QVariant(2.5) << "2.500";

    // 7 is not one of the four kinds used here. The text stays empty although the format and value
    // would suit YesNo.
    QTest::newRow("unknown kind") << 7 << QVariant("是|否") << QVariant(true) << "";
}

void ResultGridTest::cellText()
{
    QFETCH(int, kind);
    QFETCH(QVariant, format);
    QFETCH(QVariant, value);
    QFETCH(QString, text);

    TBiaoGeLieDaiLi delegate(nullptr, kind, format);
    QCOMPARE(delegate.cellText(value), text);
}

void ResultGridTest::paintAlignment_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("number") << int(Number) << "%0.2f" << QVariant(2.5);
    QTest::newRow("date") << int(DateTime) << "yyyy-MM-dd" << QVariant(QDate(2024, 3, 5));
    QTest::newRow("yes/no") << int(YesNo) << "是|否" << QVariant(true);
}

// Numbers sit at the top right of the cell, the other kinds in its centre.
void ResultGridTest::paintAlignment()
{
    QFETCH(int, kind);
    QFETCH(QString, format);
    QFETCH(QVariant, value);

    TBiaoGeLieDaiLi delegate(nullptr, kind, format);
    // Much larger than the text, so that corner and centre placement cannot be confused.
    const QRect cell(0, 0, 300, 80);
    const QRect ink = darkPixels(paintCell(delegate, value, cellOption(cell)));
    QVERIFY2(ink.isValid(), "no text drawn");
    // Text keeps a two-pixel margin on each side, the same margin that makes up the 4 by 4 in
    // sizeHintOfText.
    QVERIFY(cell.adjusted(2, 2, -2, -2).contains(ink));
    if (kind == Number) {
        // QRect::right() is 299 for a width of 300, so the ink must reach at least x = 293: two
        // pixels of margin and four of tolerance for the blank space beside a glyph. The next two
        // checks keep it right of x = 149 and above y = 39.
        QVERIFY2(ink.right() >= cell.right() - 2 - 4, qPrintable(QString::number(ink.right())));
        QVERIFY2(ink.left() > cell.center().x(), qPrintable(QString::number(ink.left())));
        QVERIFY2(ink.bottom() < cell.center().y(), qPrintable(QString::number(ink.bottom())));
    } else {
        // The ink is only the visible part of the glyphs, which need not sit in the middle of the
        // text line, so the centre may be off by a few pixels, more in height than in width.
        QVERIFY(qAbs(ink.center().x() - cell.center().x()) <= 3);
        QVERIFY(qAbs(ink.center().y() - cell.center().y()) <= 5);
    }
}

void ResultGridTest::paintSelection()
{
    TBiaoGeLieDaiLi delegate(nullptr, Number, QStringLiteral("%0.2f"));
    QPalette palette = QApplication::palette();
    // The colours are far apart, so one pixel tells which palette role was used.
    palette.setColor(QPalette::Highlight, QColor(0, 0, 200));
    palette.setColor(QPalette::HighlightedText, QColor(255, 255, 0));
    palette.setColor(QPalette::AlternateBase, QColor(0, 200, 0));
    palette.setColor(QPalette::Text, Qt::black);
    const QRect cell(0, 0, 120, 30);

    QStyleOptionViewItem option = cellOption(cell, QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_Active);
    option.palette = palette;
    QImage image = paintCell(delegate, 2.5, option);
    // Pixel (0, 29) is the bottom left corner, away from the number at the top right, so it shows
    // pure background. A selected cell in an active window takes Highlight.
    QCOMPARE(QColor(image.pixel(0, 29)), QColor(0, 0, 200));
    bool highlightedText = false;
    for (int x = 0; x < image.width() && !highlightedText; ++x)
        for (int y = 0; y < image.height() && !highlightedText; ++y)
            highlightedText = qRed(image.pixel(x, y)) > 128 && qBlue(image.pixel(x, y)) < 100;
    QVERIFY2(highlightedText, "selected text not in the highlighted-text colour");

    // Without State_Active the selected cell takes AlternateBase instead of Highlight.
    option.state = QStyle::State_Enabled | QStyle::State_Selected;
    image = paintCell(delegate, 2.5, option);
    QCOMPARE(QColor(image.pixel(0, 29)), QColor(0, 200, 0));
    QVERIFY(darkPixels(image).isValid());

    // Not selected: the background stays as the view painted it.
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    image = paintCell(delegate, 2.5, option);
    QCOMPARE(QColor(image.pixel(0, 29)), QColor(Qt::white));
    QVERIFY(darkPixels(image).isValid());
}

void ResultGridTest::paintCheckBox()
{
    QTableView view;
    QStandardItemModel model(1, 1);
    view.setModel(&model);
    const QRect cell(0, 0, 40, 30);
    QImage blank(cell.size(), QImage::Format_RGB32);
    blank.fill(Qt::white);

    // None of these formats has a true or a false text, which is when the delegate draws a tick
    // box.
    for (const QVariant &format : {QVariant(), QVariant(""), QVariant("|")}) {
        TBiaoGeLieDaiLi delegate(nullptr, YesNo, format);
        QStyleOptionViewItem option = cellOption(cell);
        const QImage off = paintCell(delegate, false, option);
        const QImage on = paintCell(delegate, true, option);
        // paintCell starts from the same white image, so a difference shows that an unticked box
        // is drawn too and the cell is not left bare.
        QVERIFY(off != blank);
        QVERIFY2(on != off, "a ticked box looks like an empty one");
        // Taken from the view when there is one; the drawing is the same.
        option.widget = &view;
        QCOMPARE(paintCell(delegate, true, option), on);
        // NULL looks like false: an unticked box.
        QCOMPARE(paintCell(delegate, QVariant(QVariant::String), option), off);
    }
}

void ResultGridTest::sizeHintOfText()
{
    const QStyleOptionViewItem option = cellOption(QRect(0, 0, 100, 20));
    QStandardItemModel model(1, 1);
    const QModelIndex cell = model.index(0, 0);

    TBiaoGeLieDaiLi dates(nullptr, DateTime, QStringLiteral("yyyy-MM-dd"));
    // This must come before the cell gets a value below. The hint is the empty text plus two
    // pixels on each side.
    QCOMPARE(dates.sizeHint(option, cell), QSize(4, 4));              // no value: empty text
    QCOMPARE(dates.sizeHint(option, QModelIndex()), QSize(4, 4));     // no model
    TBiaoGeLieDaiLi box(nullptr, YesNo, QString());
    model.setData(cell, true);
    // A tick-box column has no text, so its hint is just the margins and makes no allowance for
    // the box.
    QCOMPARE(box.sizeHint(option, cell), QSize(4, 4));

    TBiaoGeLieDaiLi numbers(nullptr, Number, QString());
    model.setData(cell, 2.5);
    const QRect bounds = QFontMetrics(option.font).boundingRect(QStringLiteral("2.500"));
    QVERIFY(bounds.width() > 0);
    // The delegate must measure with the font of the option. If 2.500 measured 40 by 14, the hint
    // would be 44 by 18.
    QCOMPARE(numbers.sizeHint(option, cell), bounds.size() + QSize(4, 4));

    TBiaoGeLieDaiLi plain(nullptr, Plain, QString());
    QStyledItemDelegate base;
    // Plain adds nothing of its own and gives the size of the stock Qt delegate.
    QCOMPARE(plain.sizeHint(option, cell), base.sizeHint(option, cell));
}

void ResultGridTest::setupAppliesColumns()
{
    QTableView view;
    view.setModel(documents(&view));
    // Six specifications for a model of five columns: the last one has no column to apply to and
    // must be ignored without adding one.
    setupResultTable(&view, {
                                {QStringLiteral("键"), 0, true, Plain, QStringLiteral("%0.2f")},
                                {QStringLiteral("日期"), 120, false, DateTime, QStringLiteral("yyyy-MM-dd")},
                                {QStringLiteral("大小"), -5, false, Number, QStringLiteral("%0.2f")},
                                {QStringLiteral("有否"), 0, false, YesNo, QStringLiteral("有|无")},
                                {QStringLiteral("名称"), 0, false, Plain, QString()},
                                {QStringLiteral("多余"), 50, true, Number, QString()},
                            });

    const QStringList captions = {"键", "日期", "大小", "有否", "名称"};
    QAbstractItemModel *model = view.model();
    QCOMPARE(model->columnCount(), captions.size());
    for (int i = 0; i < captions.size(); ++i)
        QCOMPARE(model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), captions.at(i));

    QVERIFY(view.isColumnHidden(0));
    for (int i = 1; i < captions.size(); ++i)
        QVERIFY(!view.isColumnHidden(i));
    QCOMPARE(view.columnWidth(1), 120);
    // A width that is not positive leaves the column at the header's default size.
    QCOMPARE(view.columnWidth(2), view.horizontalHeader()->defaultSectionSize());

    // Plain columns get no delegate of their own, even when a format is given, and the view's
    // default one serves them.
    QCOMPARE(view.itemDelegateForColumn(0), nullptr);
    QCOMPARE(view.itemDelegateForColumn(4), nullptr);
    auto dates = qobject_cast<TBiaoGeLieDaiLi *>(view.itemDelegateForColumn(1));
    auto sizes = qobject_cast<TBiaoGeLieDaiLi *>(view.itemDelegateForColumn(2));
    auto flags = qobject_cast<TBiaoGeLieDaiLi *>(view.itemDelegateForColumn(3));
    QVERIFY(dates && sizes && flags);
    // The view owns the delegates, so they last as long as the columns that use them.
    QCOMPARE(dates->parent(), &view);
    QCOMPARE(dates->cellText(QDate(2024, 3, 5)), QStringLiteral("2024-03-05"));
    // Row 1 holds SIZE 2.5 and FLAG 0, row 0 holds FLAG 1. The delegates get the raw model values
    // and do the formatting themselves.
    QCOMPARE(sizes->cellText(model->index(1, 2).data()), QStringLiteral("2.50"));
    QCOMPARE(flags->cellText(model->index(1, 3).data()), QStringLiteral("无"));
    QCOMPARE(flags->cellText(model->index(0, 3).data()), QStringLiteral("有"));

    // The grid paints through the delegates without trouble.
    view.resize(600, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.grab();
}

void ResultGridTest::setupReplacesDelegates()
{
    QTableView view;
    view.setModel(documents(&view));
    const QList<ColumnSpec> columns = {
        {QStringLiteral("KB02"), 0, true, Plain, QString()},
        {QStringLiteral("日期"), 0, false, DateTime, QStringLiteral("yyyy-MM-dd")},
    };
    setupResultTable(&view, columns);
    // A QPointer turns null when its object is destroyed, which lets the test watch the old
    // delegate go.
    QPointer<QAbstractItemDelegate> first = view.itemDelegateForColumn(1);
    QVERIFY(first);

    setupResultTable(&view, columns);
    QAbstractItemDelegate *second = view.itemDelegateForColumn(1);
    QVERIFY(second && second != first.data());
    // Deferred deletions wait for the event loop, which this test does not return to in between,
    // so they are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(first.isNull(), "a replaced delegate stays behind");
    // Exactly one delegate may remain as a child of the view, or repeated set-up would pile them
    // up.
    QCOMPARE(view.findChildren<TBiaoGeLieDaiLi *>().size(), 1);
    QCOMPARE(view.itemDelegateForColumn(1), second);
}

void ResultGridTest::setupWithoutViewOrModel()
{
    const QList<ColumnSpec> columns = {{QStringLiteral("日期"), 80, true, DateTime, QStringLiteral("yyyy")}};
    setupResultTable(nullptr, columns);

    QTableView view;
    // With no model there are no columns to set up, so no delegate may be created either.
    setupResultTable(&view, columns);
    QCOMPARE(view.itemDelegateForColumn(0), nullptr);
    QVERIFY(view.findChildren<TBiaoGeLieDaiLi *>().isEmpty());
}

void ResultGridTest::currentRecordWithoutQueryModel()
{
    QTableView view;
    QVERIFY(currentRecord(&view).isEmpty());
    QCOMPARE(findRowByKey(&view, QStringLiteral("KB02"), 5, true), -1);
    QVERIFY(currentRecord(nullptr).isEmpty());
    QCOMPARE(findRowByKey(nullptr, QStringLiteral("KB02"), 5, true), -1);

    QStandardItemModel model(3, 1);
    model.setHorizontalHeaderLabels({QStringLiteral("KB02")});
    // Every row would match the key, so a result of -1 can only come from the model not being a
    // QSqlQueryModel.
    for (int row = 0; row < 3; ++row)
        model.setData(model.index(row, 0), 5);
    view.setModel(&model);
    view.setCurrentIndex(model.index(1, 0));
    QVERIFY(view.currentIndex().isValid());
    QVERIFY(currentRecord(&view).isEmpty());
    QCOMPARE(findRowByKey(&view, QStringLiteral("KB02"), 5, true), -1);
    // The failed search must leave the current row where it was.
    QCOMPARE(view.currentIndex().row(), 1);
}

void ResultGridTest::currentRecordOfCurrentRow()
{
    QTableView view;
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    QSqlQueryModel *model = documents(&view);
    view.setModel(model);
    setupResultTable(&view, {{QStringLiteral("KB02"), 0, true, Plain, QString()}});

    view.setCurrentIndex(QModelIndex());
    QVERIFY(currentRecord(&view).isEmpty());

    // The current cell is in column 4, yet the record covers the whole row, including the KB02
    // column hidden above.
    view.setCurrentIndex(model->index(2, 4));
    const QSqlRecord record = currentRecord(&view);
    QCOMPARE(record.count(), 5);
    QCOMPARE(record.value(QStringLiteral("KB02")).toInt(), 9);   // hidden column included
    QCOMPARE(record.value(QStringLiteral("NAME")).toString(), QStringLiteral("c"));
    QVERIFY(record.value(QStringLiteral("SIZE")).isNull());
}

void ResultGridTest::emptiedModelWithStaleCurrentIndex()
{
    QTableView view;
    auto model = new EmptiedModel(&view);
    model->setQuery(QStringLiteral("SELECT KB02, NAME FROM T ORDER BY rowid"), database());
    view.setModel(model);
    view.setCurrentIndex(model->index(1, 0));
    QVERIFY(!currentRecord(&view).isEmpty());

    model->emptied = true;
    // The view still names row 1 while the model reports none. A valid index is therefore not
    // enough: the row must also be checked against rowCount().
    QCOMPARE(view.currentIndex().row(), 1);
    QVERIFY(currentRecord(&view).isEmpty());
    // Key 7 was at row 1 before, but the scan is bounded by the reported row count and finds
    // nothing.
    QCOMPARE(findRowByKey(&view, QStringLiteral("KB02"), 7, true), -1);
}

void ResultGridTest::findRow_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("select");
    QTest::addColumn<int>("row");

    // Keys are compared as integers, and the scan goes from the top, so key 7 gives row 1 and not
    // row 3.
    QTest::newRow("first of two matches") << "KB02" << 7 << true << 1;
    QTest::newRow("last row") << "KB02" << 9 << true << 2;
    QTest::newRow("no selection wanted") << "KB02" << 9 << false << 2;
    QTest::newRow("no such key") << "KB02" << 42 << true << -1;
    QTest::newRow("no such column") << "NOPE" << 7 << true << -1;
    QTest::newRow("text column") << "NAME" << 0 << true << 0;   // "a" converts to 0
}

void ResultGridTest::findRow()
{
    QFETCH(QString, column);
    QFETCH(int, key);
    QFETCH(bool, select);
    QFETCH(int, row);

    QTableView view;
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    QSqlQueryModel *model = documents(&view);
    view.setModel(model);
    // Row 3 is never an expected result, so a moved selection shows. It also holds key 7, so a
    // search that began at the current row would give a different answer.
    view.selectRow(3);
    QCOMPARE(selectedRows(view), QList<int>{3});

    QCOMPARE(findRowByKey(&view, column, key, select), row);
    if (row >= 0 && select) {
        QCOMPARE(selectedRows(view), QList<int>{row});
        QCOMPARE(view.currentIndex().row(), row);
        QCOMPARE(currentRecord(&view).value(QStringLiteral("KB02")), model->record(row).value(QStringLiteral("KB02")));
    } else {
        // When nothing is found, or no selection is wanted, both the selection and the current row
        // stay as they were.
        QCOMPARE(selectedRows(view), QList<int>{3});
        QCOMPARE(view.currentIndex().row(), 3);
    }
}

// The scan covers the rows the model holds and does not fetch the rest.
void ResultGridTest::findRowStaysInFetchedRows()
{
    QTableView view;
    QSqlQueryModel model;
    model.setQuery(QStringLiteral("SELECT KB02 FROM MANY ORDER BY KB02"), database());
    view.setModel(&model);
    // For a database that does not report the size of a result, rowCount() gives the rows fetched
    // so far, not the 1000 in the table.
    const int fetched = model.rowCount();
    QVERIFY2(fetched > 0 && fetched < 1000 && model.canFetchMore(), qPrintable(QString::number(fetched)));

    // Keys run from 0 in order, so key and row number are equal, and the last fetched row is the
    // furthest one the scan can reach.
    QCOMPARE(findRowByKey(&view, QStringLiteral("KB02"), fetched - 1, false), fetched - 1);
    // Key 999 is in the table but not yet in the model, so it counts as not found.
    QCOMPARE(findRowByKey(&view, QStringLiteral("KB02"), 999, true), -1);
    QCOMPARE(model.rowCount(), fetched);

    // fetchMore() brings one batch per call, so it is repeated until the model has them all; the
    // same search then succeeds.
    while (model.canFetchMore())
        model.fetchMore();
    QCOMPARE(findRowByKey(&view, QStringLiteral("KB02"), 999, true), 999);
}

GUIJIQI_TEST_MAIN(ResultGridTest)
#include "tst_resultgrid.moc"
