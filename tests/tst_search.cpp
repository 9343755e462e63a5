// Document search on the main window's search tab: the date range, title
// and abstract fragments, the count, the grid and the double click.

#include "testmain.h"
#include "documentstore.h"
#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "sqlverify.h"
#include "tbiaogeliedaili.h"
#include "textscan.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QtTest>

#include <memory>

// One document as the test stores it.
struct Doc
{
    // An omitted formed argument leaves the date empty, which is how a list asks dated() to fill
    // it in; a list with its own dates can go to insert() directly.
    Doc(const QString &title, const QVariant &abstract, const QString &formed = QString())
        : title(title), abstract(abstract), formed(formed) {}
    QString title;
    QVariant abstract;   // invalid: NULL
    QString formed;      // stored form "yyyy-MM-dd"; empty: see dated()
};
using Docs = QList<Doc>;
// Lets a whole document list travel through a QtTest data column; addColumn<Docs> and QFETCH(Docs,
// ...) depend on it, so it has to stand before their first use.
Q_DECLARE_METATYPE(Docs)

// Gives documents without a formation date consecutive days counting back
// from 2020-06-30, so that the list is in the grid's order.
static Docs dated(Docs docs)
{
    // The day comes from the position in the list, not from the number of dates filled in: index 0
    // gets 2020-06-30, index 1 gets 2020-06-29, index 2 gets 2020-06-28. Dates already set are
    // kept.
    for (int i = 0; i < docs.size(); ++i)
        if (docs[i].formed.isEmpty())
            docs[i].formed = QDate(2020, 6, 30).addDays(-i).toString(Qt::ISODate);
    return docs;
}

// The label's text once the count is known. While the count is pending the label holds a text
// without a number, so comparing with this also tells whether the count has come.
static QString countText(int count)
{
    return QStringLiteral("查询结果共%1条 (双击看明细)").arg(count);
}

// Counts the paint events of a widget.
class PaintCounter : public QObject
{
public:
    // The widget is only watched, not owned. Paints are counted from this moment on, so the place
    // where a test creates the counter decides which paints it sees.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the widget still paints; true would swallow each event and
        // leave the widget blank.
        return false;
    }
};

// QtTest runs init() and cleanup() around every test function and every data row, so each case
// starts with a fixture of its own and insert() can number its keys from 1 again.
class SearchTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void search_data();
    void search();
    void eachSearchStartsAfresh();
    void countCoversRowsNotYetFetched();
    void contentHitsLastAsLongAsTheirRows();
    void countFollowsThePaintedRows_data();
    void countFollowsThePaintedRows();
    void returnInAFieldSearches();
    void gridShowsFourColumnsAsStored();
    void doubleClickWithoutRowOpensNothing();
    void doubleClickOpensTheRowsDocument();
    void gridOpensNoEditor();

private:
    QTableView *view() const { return screen->grid(); }
    // Null as long as the grid has no model, which is the state before the first search; a test
    // that calls through the result needs a search first.
    QSqlQueryModel *model() const { return qobject_cast<QSqlQueryModel *>(view()->model()); }
    bool insert(const Docs &docs);
    QStringList gridTitles() const;

    // Owns the window and the database access of the running case. Pointers to widgets taken from
    // it are valid until cleanup() or until a test puts another fixture in its place.
    std::unique_ptr<MainWindowFixture> screen;
};

void SearchTest::init()
{
    screen = std::make_unique<MainWindowFixture>();
    // A failed check in init() makes QtTest skip the test function, so the tests can rely on a
    // shown window.
    QVERIFY(screen->showWindow());
}

void SearchTest::cleanup()
{
    // Destroys the old fixture before the next init() builds one; the assignment there alone would
    // construct the new fixture while the old one still existed.
    screen.reset();
}

// Keys 1, 2, ... in list order; a fixed import time.
bool SearchTest::insert(const Docs &docs)
{
    // Stops at the first document that can't be stored and leaves the earlier ones in place. The
    // result is a bool for the caller's QVERIFY, because that macro returns without a value and so
    // can't be used in this function.
    for (int i = 0; i < docs.size(); ++i) {
        const Doc &d = docs.at(i);
        if (!screen->addDocument(i + 1, d.title, d.abstract, d.formed, QStringLiteral("2024-01-02 03:04:05"))) {
            qWarning() << screen->lastError();
            return false;
        }
    }
    return true;
}

QStringList SearchTest::gridTitles() const
{
    QStringList titles;
    // Without a model the list is empty, just as for a search without hits. The loop sees only the
    // rows the model has fetched so far, which is enough for the handful of documents these tests
    // store.
    if (QSqlQueryModel *m = model())
        for (int row = 0; row < m->rowCount(); ++row)
            titles << m->data(m->index(row, TitleColumn)).toString();
    return titles;
}

void SearchTest::search_data()
{
    // Each row below must supply its values in this order and with these types; search() fetches
    // them by the names given here.
    QTest::addColumn<Docs>("docs");
    QTest::addColumn<QDate>("from");   // invalid: the window's default
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("abstract");
    QTest::addColumn<QStringList>("expected");   // titles, in grid order

    const QDate none;
    // Listed newest first, so the expected titles keep the order of this list.
    const Docs range{{"after", "x", "2020-03-10"}, {"end", "x", "2020-03-09"}, {"mid", "x", "2020-03-05"},
                     {"start", "x", "2020-03-02"}, {"before", "x", "2020-03-01"}};
    // Of the days 10, 9, 5, 2 and 1 March, the range 2 to 9 March keeps 9, 5 and 2: both limits
    // belong to it, and the neighbouring days fall out.
    QTest::newRow("both ends inclusive") << range << QDate(2020, 3, 2) << QDate(2020, 3, 9) << "" << ""
                                         << QStringList{"end", "mid", "start"};
    QTest::newRow("one day") << range << QDate(2020, 3, 5) << QDate(2020, 3, 5) << "" << "" << QStringList{"mid"};
    // Reversed limits are expected to find nothing; they are not swapped.
    QTest::newRow("start after end") << range << QDate(2020, 3, 9) << QDate(2020, 3, 2) << "" << ""
                                     << QStringList{};
    // The keys are 1, 2, 3 in list order and the expected order is 2, 3, 1, so neither ascending
    // nor descending keys could pass for sorting by date. The default range also has to reach from
    // 2009 to 2021.
    QTest::newRow("newest formation date first")
        << Docs{{"old", "x", "2009-12-31"}, {"newest", "x", "2021-01-15"}, {"newer", "x", "2010-01-01"}}
        << none << none << "" << "" << QStringList{"newest", "newer", "old"};

    const Docs abstracts = dated({{"text", "alpha"}, {"empty", ""}, {"null", QVariant()}});
    // Fields holding only blanks and tabs set no condition, which shows in the document with the
    // NULL abstract being listed.
    QTest::newRow("blank fields: dates only") << abstracts << none << none << "   " << " \t "
                                              << QStringList{"text", "empty", "null"};
    // A plus makes the field non-blank, so a condition on the abstract applies although the
    // fragments around it are empty. An empty abstract meets it, a NULL one does not.
    QTest::newRow("lone plus drops NULL") << abstracts << none << none << "" << "+"
                                          << QStringList{"text", "empty"};
    QTest::newRow("trailing plus") << abstracts << none << none << "" << "alpha+" << QStringList{"text"};
    QTest::newRow("leading plus") << abstracts << none << none << "" << "+alpha" << QStringList{"text"};
    QTest::newRow("double plus") << abstracts << none << none << "" << " ++ " << QStringList{"text", "empty"};

    const Docs pairs = dated({{"both", "alpha and beta"}, {"alpha", "alpha"}, {"beta", "beta"},
                              {"spaced", "alpha  beta"}, {"joined", "alphabeta"}, {"null", QVariant()}});
    // Both fragments must occur, with anything or nothing between them: "alphabeta" counts, while
    // "alpha" and "beta" alone each miss one half.
    QTest::newRow("a+b needs both") << pairs << none << none << "" << "alpha+beta"
                                    << QStringList{"both", "spaced", "joined"};
    QTest::newRow("a++b") << pairs << none << none << "" << "alpha++beta" << QStringList{"both", "spaced", "joined"};
    QTest::newRow("fragments trimmed") << pairs << none << none << "" << " alpha + beta "
                                       << QStringList{"both", "spaced", "joined"};
    // Only the outer blanks go. The remaining "a", two blanks, "b" is found in "alpha  beta",
    // where the first word ends in a and the second begins with b; "alpha and beta" has no double
    // blank.
    QTest::newRow("inner blank kept") << pairs << none << none << "" << " a  b " << QStringList{"spaced"};

    // A pattern bound to the wrong placeholder (:P1 for :P11, say) lets "ten" in.
    QStringList twelve;
    // The fragments are f0 to f11. The document "ten" holds f0 to f10, so f11 is the only fragment
    // that keeps it out, and f1 would be found in it even if searched twice.
    for (int i = 0; i < 12; ++i)
        twelve << QStringLiteral("f%1").arg(i);
    QTest::newRow("twelve fragments")
        << dated({{"all", twelve.join(' ')}, {"ten", twelve.mid(0, 11).join(' ')}}) << none << none << ""
        << twelve.join('+') << QStringList{"all"};

    // Only the ASCII plus separates fragments. If the full-width one did too, "甲 乙" would be found
    // as well, since it holds both characters.
    QTest::newRow("full-width plus is text")
        << dated({{"fw", "甲＋乙"}, {"apart", "甲 乙"}}) << none << none << "" << "甲＋乙" << QStringList{"fw"};
    // The conditions on the two fields add up: "report two" fails on its abstract and "memo" on
    // its title. The blanks around the title are trimmed.
    QTest::newRow("title and abstract")
        << dated({{"report one", "alpha"}, {"report two", "beta"}, {"memo", "alpha"}}) << none << none
        << " report " << "alpha" << QStringList{"report one"};

    // The second document differs only by its missing quotes, so a search that dropped the quote
    // from the input would not find the expected title alone.
    const Docs quoted = dated({{"O'Brien's notes", "it's late"}, {"OBrien", "its late"}});
    QTest::newRow("quote in title") << quoted << none << none << "O'Brien" << "" << QStringList{"O'Brien's notes"};
    QTest::newRow("quote in abstract") << quoted << none << none << "" << "it's" << QStringList{"O'Brien's notes"};
    const Docs hostile = dated({{"x'; DROP TABLE T1; --", "a"}, {"plain", "b"}});
    QTest::newRow("statement in title") << hostile << none << none << "'; DROP TABLE T1; --" << ""
                                        << QStringList{"x'; DROP TABLE T1; --"};
    // As part of the statement, 1=1 would list both documents; as plain text it occurs in neither
    // abstract.
    QTest::newRow("statement in abstract") << hostile << none << none << "" << "') OR 1=1 --" << QStringList{};

    const Docs wild = dated({{"abc", "x"}, {"a1c", "x"}, {"ac", "x"}, {"b", "x"}});
    // The percent sign stands for any run of characters, the empty one included, so "ac" is found;
    // the underscore in the next row needs exactly one character and leaves "ac" out.
    QTest::newRow("percent is a wildcard") << wild << none << none << "a%c" << "" << QStringList{"abc", "a1c", "ac"};
    QTest::newRow("underscore is a wildcard") << wild << none << none << "a_c" << "" << QStringList{"abc", "a1c"};

    const Docs cases = dated({{"Annual Report", "Tax"}, {"年度报告", "税务"}, {"Émile", "x"}});
    // Case is ignored for ASCII letters only, in title and abstract alike. The last row shows the
    // limit: "émile" does not find "Émile".
    QTest::newRow("ASCII any case") << cases << none << none << "rEPORT" << "tAX" << QStringList{"Annual Report"};
    QTest::newRow("Chinese exact") << cases << none << none << "报告" << "税" << QStringList{"年度报告"};
    QTest::newRow("traditional form differs") << cases << none << none << "報告" << "" << QStringList{};
    QTest::newRow("non-ASCII letters exact") << cases << none << none << "émile" << "" << QStringList{};
}

void SearchTest::search()
{
    QFETCH(Docs, docs);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, title);
    QFETCH(QString, abstract);
    QFETCH(QStringList, expected);

    QVERIFY(insert(docs));
    // An invalid date leaves the field as the window set it up, so those rows also test the
    // default range.
    if (from.isValid())
        screen->widget<QDateEdit>("dateEdit_Dt1")->setDate(from);
    if (to.isValid())
        screen->widget<QDateEdit>("dateEdit_Dt2")->setDate(to);
    screen->search(title, abstract);

    // The count arrives after the rows, so the label has to be waited for; the titles can then be
    // compared at once.
    QTRY_COMPARE(screen->widget<QLabel>("label_ChaXunJieGuo")->text(), countText(expected.size()));
    QCOMPARE(gridTitles(), expected);

    // The fragments travel as bound values only.
    const QString statement = model()->query().lastQuery();
    QVERIFY(statement.contains(QLatin1String(" ORDER BY [T1].[XINGCHENGSHIJIAN] DESC ")));
    QStringList fragments = abstract.split(QLatin1Char('+'));
    fragments << title;
    // Fragments shorter than two characters after trimming are passed over, because a single
    // letter may well occur in the statement's own text.
    for (const QString &fragment : qAsConst(fragments))
        QVERIFY2(fragment.trimmed().size() < 2 || !statement.contains(fragment.trimmed()), qPrintable(statement));
    const SecondConnection &db = screen->db;
    // Counts the stored rows directly, without the window: whatever was typed into the fields, the
    // search must leave the table as it was.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM T1")).toInt(), docs.size());
}

void SearchTest::eachSearchStartsAfresh()
{
    QVERIFY(insert(dated({{"alpha", "one"}, {"beta", "two"}, {"gamma", "one two"}})));
    screen->search(QStringLiteral("alpha"), QString());
    QCOMPARE(gridTitles(), (QStringList{"alpha"}));
    // If the title from the first search still applied, "alpha" and "two" together would match
    // nothing; the empty third search shows the same for the abstract.
    screen->search(QString(), QStringLiteral("two"));
    QCOMPARE(gridTitles(), (QStringList{"beta", "gamma"}));
    screen->search(QString(), QString());
    QCOMPARE(gridTitles(), (QStringList{"alpha", "beta", "gamma"}));
    QTRY_COMPARE(screen->widget<QLabel>("label_ChaXunJieGuo")->text(), countText(3));
}

void SearchTest::countCoversRowsNotYetFetched()
{
    const SecondConnection &db = screen->db;
    // Row i is dated i days after 2020-01-01, so the highest number is the newest: "doc 600" falls
    // on 2021-08-23 and has to head the grid.
    VERIFY_SQL(db, exec(QStringLiteral(
        "INSERT INTO T1 (KB02, DAORUSHIJIAN, XINGCHENGSHIJIAN, BIAOTI, ZHAIYAO) "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
        "SELECT i, '2024-01-02 03:04:05', date('2020-01-01', '+' || i || ' days'), 'doc ' || i, 'x' FROM n")));
    screen->search(QString(), QString());
    // The full 600 must be shown while the model holds fewer rows, so the number can't have come
    // from the model's rowCount().
    QTRY_COMPARE(screen->widget<QLabel>("label_ChaXunJieGuo")->text(), countText(600));
    QVERIFY2(model()->rowCount() < 600, "the grid loaded every row; the case needs a partly loaded grid");
    QCOMPARE(model()->data(model()->index(0, TitleColumn)).toString(), QStringLiteral("doc 600"));
}

// A search in the contents gathers its hits before the first row; the grid
// fetches the rest of its rows as they are shown, long after the count, and
// a later search reads hits of its own.
void SearchTest::contentHitsLastAsLongAsTheirRows()
{
    // Filed before the window: no text waits for the extraction.
    screen = std::make_unique<MainWindowFixture>();
    QVERIFY(screen->openStore());
    QList<Filed> documents;
    // Every fourth document gets the other text, so 300 hold the contract text and 100 do not. The
    // 300 exceed the model's first batch of rows, the 100 fit into it.
    for (int i = 0; i < 400; ++i)
        documents << Filed{QStringLiteral("摘要"), {i % 4 ? QStringLiteral("房屋租赁合同%1").arg(i) : QStringLiteral("其他%1").arg(i)}};
    const QMap<qint64, Filed> filed = fileWithTexts(documents);
    QVERIFY(screen->showWindow());
    screen->widget<QCheckBox>("checkBox_FuJianNeiRong")->setChecked(true);

    for (const QString &fragment : {QStringLiteral("合同"), QStringLiteral("租赁合同"), QStringLiteral("房屋"), QStringLiteral("租赁合同+房屋"), QStringLiteral("其他")}) {
        const QSet<qint64> expected = scanned(filed, fragment);
        screen->search(QString(), fragment);
        QCOMPARE(screen->widget<QLabel>("label_ChaXunJieGuo")->text(), countText(expected.size()));
        QVERIFY2(expected.size() < 256 || model()->rowCount() < expected.size(),
                 "the grid loaded every row; the case needs a partly loaded grid");
        QTest::qWait(50);   // past the end of the count's copy of the search
        // Each call appends another batch until the query has no more rows. These late rows still
        // depend on the hits gathered at the start; if those were gone by now, keys would be
        // missing below.
        while (model()->canFetchMore())
            model()->fetchMore();
        const QList<qint64> listed = screen->listedKeys();
        QCOMPARE(QSet<qint64>(listed.cbegin(), listed.cend()), expected);
        // first() needs a non-empty list; the comparison before it ensures that, as each fragment
        // in the loop has hits.
        QCOMPARE(listed.first(), *std::max_element(expected.cbegin(), expected.cend()));   // the newest first
    }
}

void SearchTest::countFollowsThePaintedRows_data()
{
    // A hidden window gets no paint events, so the second row checks that the count arrives even
    // if the rows are never painted.
    QTest::addColumn<bool>("shown");
    QTest::newRow("window shown") << true;
    QTest::newRow("window hidden") << false;
}

// The rows come first and the count after them; a second search before the
// first one's count has come shows neither count beside its rows until its own.
void SearchTest::returnInAFieldSearches()
{
    QVERIFY(insert(dated({{"alpha", "one"}, {"beta", "two"}})));
    for (const char *field : {"lineEdit_BiaoTi", "lineEdit_ZhaiYao"}) {
        auto edit = screen->widget<QLineEdit>(field);
        // Either text selects "beta" alone, so both rounds can expect the same rows.
        edit->setText(QString::fromLatin1(field) == QLatin1String("lineEdit_BiaoTi") ? "beta" : "two");
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(gridTitles(), (QStringList{"beta"}));
        // An empty field makes the second search list both documents, which proves that the
        // keypad's Enter started a search of its own. It also leaves no condition behind for the
        // next field.
        edit->clear();
        QTest::keyClick(edit, Qt::Key_Enter);
        QCOMPARE(gridTitles(), (QStringList{"alpha", "beta"}));
    }
}

void SearchTest::countFollowsThePaintedRows()
{
    QFETCH(bool, shown);
    QVERIFY(insert(dated({{"alpha", "one"}, {"beta", "two"}, {"gamma", "one two"}})));
    if (!shown)
        screen->window->hide();
    auto label = screen->widget<QLabel>("label_ChaXunJieGuo");
    // Installed once the window is up, so only paints from the two searches onwards are counted.
    PaintCounter counter(view()->viewport());

    auto button = screen->widget<QPushButton>("pushButton_ChaXun_ZhiXing_ShouFeiDanChaXun");
    screen->widget<QLineEdit>("lineEdit_BiaoTi")->setText(QStringLiteral("alpha"));
    button->click();
    QCOMPARE(gridTitles(), (QStringList{"alpha"}));
    // Read straight after the click, with no events processed in between: the rows are there,
    // while the label carries no number yet.
    QCOMPARE(label->text(), QStringLiteral("查询结果(双击看明细)"));
    screen->widget<QLineEdit>("lineEdit_BiaoTi")->clear();
    // Starts the second search while the first one's count of 1 is still outstanding; processing
    // events before this click could let that count through and spoil the case.
    button->click();
    QCOMPARE(gridTitles(), (QStringList{"alpha", "beta", "gamma"}));
    QCOMPARE(label->text(), QStringLiteral("查询结果(双击看明细)"));

    QElapsedTimer clock;
    clock.start();
    // Short slices of event processing with a check after each one catch a count of 1 that shows
    // only briefly, which waiting for the final text would miss. After five seconds the loop gives
    // up and the comparison below fails.
    while (label->text() != countText(3) && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QVERIFY2(label->text() != countText(1), "the first search's count beside the second one's rows");
    }
    QCOMPARE(label->text(), countText(3));
    if (shown)
        QVERIFY(counter.paints > 0);
    QTest::qWait(300);   // the first search's call stays dropped
    QCOMPARE(label->text(), countText(3));
}

void SearchTest::gridShowsFourColumnsAsStored()
{
    const SecondConnection &db = screen->db;
    // Without a column list the values must match the table's columns in number and order: key,
    // import time, formation date, title, abstract.
    VERIFY_SQL(db, exec(QStringLiteral("INSERT INTO T1 VALUES (7, '2021-05-06 07:08:09', '2021-05-01', 'title', 'abstract')")));
    screen->search(QString(), QString());
    QTRY_COMPARE(screen->widget<QLabel>("label_ChaXunJieGuo")->text(), countText(1));

    QTableView *v = view();
    QSqlQueryModel *m = model();
    QVERIFY(m);
    QCOMPARE(m->columnCount(), 5);
    const QStringList captions{"KB02", "导入时间", "形成日期", "标题", "摘要"};
    QStringList shown, visible;
    // The model carries the key as column 0 for the program's use, while the view hides it; the
    // captions are therefore gathered twice, once for all columns and once for the visible ones.
    for (int c = 0; c < m->columnCount(); ++c) {
        shown << m->headerData(c, Qt::Horizontal).toString();
        if (!v->isColumnHidden(c))
            visible << shown.last();
    }
    QCOMPARE(shown, captions);
    QCOMPARE(visible, captions.mid(1));

    // Dates reach the grid as text and are shown as stored.
    const QStringList cells{"7", "2021-05-06 07:08:09", "2021-05-01", "title", "abstract"};
    for (int c = 0; c < 5; ++c) {
        const QVariant value = m->data(m->index(0, c));
        auto delegate = qobject_cast<TBiaoGeLieDaiLi *>(v->itemDelegateForColumn(c));
        // Only the two date columns, 1 and 2, have this delegate. Their text is taken from it, as
        // that is what the grid displays; the others are compared as plain values.
        QCOMPARE(delegate != nullptr, c == 1 || c == 2);
        QCOMPARE(delegate ? delegate->cellText(value) : value.toString(), cells.at(c));
    }
}

void SearchTest::doubleClickWithoutRowOpensNothing()
{
    ModalDriver driver;
    QTableView *v = view();
    const auto doubleClick = [v] {
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        // The view doesn't emit this signal for a click beside the rows, so it is sent by hand to
        // confront the connected code with an invalid index.
        emit v->doubleClicked(QModelIndex());
    };
    doubleClick();   // before any search: no model

    QVERIFY(insert(dated({{"only", "x"}})));
    screen->search(QString(), QString());
    QCOMPARE(model()->rowCount(), 1);
    // Gives the grid a selected row before the next search empties it, so a row remembered from
    // the earlier result would show up as an opened dialog.
    v->selectRow(0);
    screen->search(QStringLiteral("nothing like it"), QString());
    QCOMPARE(model()->rowCount(), 0);
    doubleClick();   // empty result

    // Leaves time for a dialog that might open with a delay before the driver's record is checked.
    QTest::qWait(100);
    VERIFY_MODALS(driver);
    QVERIFY(driver.seen.isEmpty());
}

void SearchTest::doubleClickOpensTheRowsDocument()
{
    QVERIFY(insert(dated({{"first", "a"}, {"second", "b"}, {"third", "c"}})));
    screen->search(QString(), QString());
    QTableView *v = view();
    QCOMPARE(model()->rowCount(), 3);

    QString title;
    QWidget *parent = nullptr;
    ModalDriver driver;
    // Has to be set up before the double-click, because a modal dialog holds up the calling code
    // until it is closed. Parent and title are read while the dialog still exists; then it is
    // rejected.
    driver.then(ModalDriver::inspect(
        [&](QWidget *w) {
            parent = w->parentWidget();
            if (auto edit = w->findChild<QLineEdit *>(QStringLiteral("lineEdit_BiaoTi")))
                title = edit->text();
        },
        ModalDriver::rejectDialog()));
    // Row 1 is "second": the dates from dated() keep the list's order. A middle row tells the
    // right document from a fixed first or last one.
    v->selectRow(1);
    // As the platform delivers it: press, release, double-click, release.
    const QPoint at = v->visualRect(model()->index(1, TitleColumn)).center();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, at);
    VERIFY_MODALS(driver);

    // Exactly one dialog for the whole gesture; a second entry would mean that the single click or
    // the release had opened one too.
    QCOMPARE(driver.seen.size(), 1);
    QCOMPARE(driver.seen.at(0).className, QStringLiteral("QShuJuMingXiDlg"));
    QCOMPARE(parent, screen->window.get());
    QCOMPARE(title, QStringLiteral("second"));
}

// Neither a double-click, a click on the selected cell, F2 nor typing opens an
// editor on the grid; the double-click opens the detail dialog instead.
void SearchTest::gridOpensNoEditor()
{
    QVERIFY(insert(dated({{"first", "a"}, {"second", "b"}})));
    screen->search(QString(), QString());
    QTableView *v = view();
    screen->window->activateWindow();
    // Key presses and focus below need an active window; without it the checks could pass merely
    // because no key reached the grid.
    QVERIFY(QTest::qWaitForWindowActive(screen->window.get()));
    const QModelIndex cell = model()->index(0, TitleColumn);
    const QPoint at = v->visualRect(cell).center();

    ModalDriver driver;
    driver.then(ModalDriver::rejectDialog());
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at);
    VERIFY_MODALS(driver);
    QCOMPARE(driver.seen.value(0).className, QStringLiteral("QShuJuMingXiDlg"));

    // Waits out the double-click interval, so that the next press counts as a single click and not
    // as part of the previous gesture.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);   // on the selected cell
    v->setFocus();
    // F2 and typing act on the current cell. If it were not this one, the lack of an editor would
    // prove nothing.
    QCOMPARE(v->currentIndex(), cell);
    QTest::keyClick(v, Qt::Key_F2);
    QTest::keyClicks(v, QStringLiteral("xyz"));
    // Would commit the text if an editor had opened after all, so that the change would show in
    // the grid or in the stored title checked below.
    QTest::keyClick(v, Qt::Key_Return);
    QTest::qWait(100);
    QVERIFY(v->viewport()->findChildren<QWidget *>().isEmpty());   // an editor is a child of the viewport
    QCOMPARE(gridTitles(), (QStringList{"first", "second"}));
    const SecondConnection &db = screen->db;
    // The stored title is read from the table itself, as the grid alone might still show an old
    // value.
    QCOMPARE(db.scalar(QStringLiteral("SELECT BIAOTI FROM T1 WHERE KB02 = 1")).toString(), QStringLiteral("first"));
}

GUIJIQI_TEST_MAIN(SearchTest)
#include "tst_search.moc"
