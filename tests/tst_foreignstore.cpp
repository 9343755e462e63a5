// A store from elsewhere, and other writers: 64-bit and unusable keys, rows
// gone since the search, a long abstract, a key sequence without its row or
// behind the data. The real window and dialogs; the file checked through a
// second connection.

#include "testmain.h"
#include "documentstore.h"
#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "qshujumingxidlg.h"
#include "sqlverify.h"

#include <QDateEdit>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

#include <memory>
#include <tuple>

namespace {

const qint64 bigKey = 4294967297;   // 2^32 + 1: document 1 when cut to 32 bits
const QString goneText = QStringLiteral("这个文档已不在数据库中");

// T1 as a file from another tool may have it: no key type, no uniqueness.
const QString looseT1 = QStringLiteral(
    "CREATE TABLE T1 (KB02, DAORUSHIJIAN TEXT, XINGCHENGSHIJIAN TEXT, BIAOTI TEXT, ZHAIYAO TEXT)");

// The main window on a store whose keys may be anything another tool wrote;
// rows are found by their titles, since a key may be text or NULL.
class Screen : public MainWindowFixture
{
public:
    explicit Screen(bool looseKeys = false)
    {
        // The table is replaced before the window is shown, so the window works on the loose T1
        // from its start.
        if (looseKeys) {
            db.exec(QStringLiteral("DROP TABLE T1"));
            db.exec(looseT1);
        }
        // The outcome is kept for the test to check with QVERIFY before it uses any widget.
        opened = showWindow();
    }

    // The abstract is the title and " 摘要"; attachments "<title>-0.txt", ...
    bool addDocument(const QVariant &key, const QString &title, int attachments = 0)
    {
        // The class name is needed because this addDocument hides the inherited one. The fixed
        // dates keep the rows alike except for key, title and abstract.
        bool ok = MainWindowFixture::addDocument(key, title, title + QStringLiteral(" 摘要"),
                                                 QStringLiteral("2020-06-01"), QStringLiteral("2020-01-01 08:00:00"));
        // Once one insert has failed, ok stays false and the remaining attachments are skipped.
        // The size 3 matches the bytes of "abc".
        for (int i = 0; i < attachments; ++i)
            ok = ok && addAttachment(key, QStringLiteral("%1-%2.txt").arg(title).arg(i), QStringLiteral("abc"), 3);
        return ok;
    }

    // Gives the first row with this title, or -1 when the title is missing or the grid has no
    // model yet.
    int rowOf(const QString &title) const
    {
        QAbstractItemModel *model = grid()->model();
        for (int row = 0; model && row < model->rowCount(); ++row)
            if (model->index(row, TitleColumn).data().toString() == title)
                return row;
        return -1;
    }
    bool select(const QString &title) const
    {
        const int row = rowOf(title);
        if (row < 0)
            return false;
        grid()->selectRow(row);
        // The selection is read back, so a row that the grid did not make current counts as a
        // failure.
        return grid()->currentIndex().row() == row;
    }
    QString selectedTitle() const
    {
        // An empty string means that no row or more than one is selected, so a comparison with a
        // title also proves a single selection.
        const QModelIndexList rows = grid()->selectionModel()->selectedRows(TitleColumn);
        return rows.size() == 1 ? rows.first().data().toString() : QString();
    }

    // Title, abstract, date and attachment count of every document, by title.
    QList<QVariantList> stored() const
    {
        // Tests read these columns by position: 0 key, 1 title, 2 abstract, 3 date, 4 attachment
        // count. The count goes by key, so two documents sharing a key each count the attachments
        // of both, and a NULL key counts 0 because NULL equals nothing in SQL. Ordering by title
        // means that a renamed document may change its place.
        return db.rows(QStringLiteral("SELECT KB02, BIAOTI, ZHAIYAO, XINGCHENGSHIJIAN, "
                                      "(SELECT count(*) FROM T2 WHERE T2.KB02 = T1.KB02) FROM T1 ORDER BY BIAOTI"));
    }

    bool opened = false;
};

ModalDriver::Answer enterDate(const QDate &date)
{
    // The date is captured by value, since the answer runs after enterDate() has returned.
    return [date](QWidget *w) {
        auto *dialog = qobject_cast<QDialog *>(w);
        auto *edit = w->findChild<QDateEdit *>(QStringLiteral("dateEdit_RiQi"));
        if (edit)
            edit->setDate(date);
        // A dialog without the date field is rejected, so it closes instead of staying open and
        // blocking the test.
        if (dialog)
            edit ? dialog->accept() : dialog->reject();
    };
}

const char *buttonOf(const QString &action)
{
    if (action == QLatin1String("title"))
        return "pushButton_XiuGaiBiaoTi";
    if (action == QLatin1String("abstract"))
        return "pushButton_XiuGaiZhaiYao";
    if (action == QLatin1String("date"))
        return "pushButton_XiuGaiFaWenRiQi";
    // This is the button for "delete", and also for a name that matches none of the cases above.
    return "pushButton_ShanChu";
}

// Queues the question an action asks: the new value, or yes to the delete.
void answerQuestion(ModalDriver &driver, const QString &action)
{
    // The date set here and the text below are the values that largeKeyActsOnItsOwnDocument()
    // later looks for in the store, the date as "2021-07-08".
    if (action == QLatin1String("date"))
        driver.then(enterDate(QDate(2021, 7, 8)));
    else if (action == QLatin1String("delete"))
        driver.then(ModalDriver::press(QMessageBox::Yes));
    else
        driver.then(ModalDriver::enterText(QStringLiteral("新值")));
}

// Presses the action's button, answers its question and the box that follows.
bool act(const Screen &screen, const QString &action, ModalDriver &driver)
{
    // Both answers are queued before the click, in the order in which the windows appear: first
    // the question, then the box with the outcome. That box may report success or an error; the
    // caller checks which.
    answerQuestion(driver, action);
    driver.then(ModalDriver::press(QMessageBox::Ok));
    screen.widget<QPushButton>(buttonOf(action))->click();
    // waitDone() comes first, so ok() is asked only once the driver has finished.
    return driver.waitDone() && driver.ok();
}

void addActions()
{
    // The column name has to match the QFETCH in the tests that share these rows.
    QTest::addColumn<QString>("action");
    for (const char *action : {"title", "abstract", "date", "delete"})
        QTest::newRow(action) << QString::fromLatin1(action);
}

} // namespace

// Each test fills a store of its own, searches, and acts through the real buttons or a
// double-click while a ModalDriver answers the windows that open. Most compare stored() before and
// after, so that a refused action is shown to change nothing and an accepted one to touch only its
// own document. Rows a test wants are added before the search, because the grid shows what the
// search found.
class ForeignStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void largeKeyActsOnItsOwnDocument_data() { addActions(); }
    void largeKeyActsOnItsOwnDocument();
    void largeKeyOpensItsOwnDocument();
    void unusableKeyIsRefused_data();
    void unusableKeyIsRefused();
    void duplicateKeyIsRefused_data() { addActions(); }
    void duplicateKeyIsRefused();
    void documentGoneSinceTheSearch_data() { addActions(); }
    void documentGoneSinceTheSearch();
    void longAbstractKeepsEveryCharacter_data();
    void longAbstractKeepsEveryCharacter();
    void importFilesPastTheKeysInUse_data();
    void importFilesPastTheKeysInUse();
};

void ForeignStoreTest::largeKeyActsOnItsOwnDocument()
{
    QFETCH(QString, action);
    Screen screen;
    QVERIFY(screen.opened);
    VERIFY_SQL(screen, addDocument(1, QStringLiteral("一号"), 1));
    // Two attachments against one for document 1, so a mix-up of the keys would also show in the
    // counts.
    VERIFY_SQL(screen, addDocument(bigKey, QStringLiteral("大号"), 2));
    screen.search();
    QVERIFY(screen.select(QStringLiteral("大号")));
    const QList<QVariantList> before = screen.stored();

    ModalDriver driver;
    QVERIFY2(act(screen, action, driver), qPrintable(driver.report()));
    // Only the last box is checked, since deleting asks its question in a message box too.
    QVERIFY2(driver.messageBoxes().last().endsWith(QStringLiteral("成功!")), qPrintable(driver.report()));

    // Document 1 as it was; the large key's row changed or gone with its attachments.
    const QList<QVariantList> after = screen.stored();
    // Looks the row up by its key, because a deletion or a new title can shift positions. An empty
    // list means there is no such row.
    const auto documentOne = [](const QList<QVariantList> &rows) {
        for (const QVariantList &row : rows)
            if (row[0].toLongLong() == 1)
                return row;
        return QVariantList();
    };
    // Without this check, two empty lists would compare equal and the next line would prove
    // nothing.
    QVERIFY(!documentOne(before).isEmpty());
    QCOMPARE(documentOne(after), documentOne(before));
    if (action == QLatin1String("delete")) {
        QCOMPARE(after.size(), 1);
        QCOMPARE(screen.db.scalar(QStringLiteral("SELECT count(*) FROM T2 WHERE KB02 = ?"), {bigKey}).toInt(), 0);
        return;
    }
    QCOMPARE(after.size(), 2);
    // The order of the two rows depends on the titles, so the large key's row is picked by key.
    const QVariantList big = after[0][0].toLongLong() == bigKey ? after[0] : after[1];
    QCOMPARE(big[0].toLongLong(), bigKey);
    // Positions in a row of stored(): 3 is the date, 1 the title and 2 the abstract.
    const int column = action == QLatin1String("date") ? 3 : action == QLatin1String("title") ? 1 : 2;
    QCOMPARE(big[column].toString(),
             action == QLatin1String("date") ? QStringLiteral("2021-07-08") : QStringLiteral("新值"));
    // Changing a field must leave the document's two attachments attached to it.
    QCOMPARE(big[4].toInt(), 2);
    // Selected again after the refresh: the large key found in the grid.
    QCOMPARE(screen.selectedTitle(), action == QLatin1String("title") ? QStringLiteral("新值") : QStringLiteral("大号"));
}

void ForeignStoreTest::largeKeyOpensItsOwnDocument()
{
    Screen screen;
    QVERIFY(screen.opened);
    VERIFY_SQL(screen, addDocument(1, QStringLiteral("一号"), 1));
    VERIFY_SQL(screen, addDocument(bigKey, QStringLiteral("大号"), 2));
    screen.search();
    const int row = screen.rowOf(QStringLiteral("大号"));
    QVERIFY(row >= 0);

    // These are declared before the driver, so they outlive the answer that writes to them by
    // reference.
    QString title;
    QStringList attachments;
    ModalDriver driver;
    driver.then([&](QWidget *w) {
        // If a widget is not found, its variable stays empty and the comparisons at the end fail.
        if (auto *edit = w->findChild<QLineEdit *>(QStringLiteral("lineEdit_BiaoTi")))
            title = edit->text();
        if (auto *view = w->findChild<QTableView *>(QStringLiteral("tableView_MingXi")))
            for (int r = 0; r < view->model()->rowCount(); ++r)
                attachments << view->model()->index(r, FileNameColumn).data().toString();
        // The dialog has to be closed here, or the double-click that opened it would not return.
        w->close();
    });
    const QPoint cell = screen.grid()->visualRect(screen.grid()->model()->index(row, TitleColumn)).center();
    QTest::mouseClick(screen.grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QTest::mouseDClick(screen.grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    VERIFY_MODALS(driver);
    // value(0) yields an empty entry when nothing opened, so the comparison fails cleanly instead
    // of reading past the list.
    QCOMPARE(driver.seen.value(0).className, QStringLiteral("QShuJuMingXiDlg"));
    QCOMPARE(title, QStringLiteral("大号"));
    QCOMPARE(attachments, (QStringList{QStringLiteral("大号-0.txt"), QStringLiteral("大号-1.txt")}));
}

void ForeignStoreTest::unusableKeyIsRefused_data()
{
    QTest::addColumn<QVariant>("key");
    QTest::addColumn<QString>("shown");   // how the error box names it
    QTest::addColumn<QString>("action");  // a button, or "open" for the double-click
    // Most of these could pass for document 1 when converted: "1abc" and "1" read as the integer 1
    // in SQLite, and 1.5 is cut to 1. The quotes in the expected text tell the string '1' from the
    // number 1.
    const QList<std::tuple<const char *, QVariant, QString>> keys{
        {"text", QStringLiteral("1abc"), QStringLiteral("'1abc'")},
        {"text of a number", QStringLiteral("1"), QStringLiteral("'1'")},
        {"real", 1.5, QStringLiteral("1.5")},
        {"NULL", QVariant(QVariant::LongLong), QStringLiteral("NULL")},
    };
    // Four keys with five actions each give twenty rows, named like "real key, delete".
    for (const auto &k : keys)
        for (const char *action : {"title", "abstract", "date", "delete", "open"})
            QTest::addRow("%s key, %s", std::get<0>(k), action) << std::get<1>(k) << std::get<2>(k)
                                                               << QString::fromLatin1(action);
}

// A key that is no integer names no document: refused before anything is
// asked, never taken for document 1 (what a cut to an integer would give).
void ForeignStoreTest::unusableKeyIsRefused()
{
    QFETCH(QVariant, key);
    QFETCH(QString, shown);
    QFETCH(QString, action);
    // KB02 has no declared type in the loose table, so SQLite stores the keys unconverted: '1'
    // stays text and 1.5 stays a real. NULL is accepted too.
    Screen screen(true);
    QVERIFY(screen.opened);
    // Document 1 is the one a converted key would hit, so it has to exist for a wrong change to
    // show.
    VERIFY_SQL(screen, addDocument(1, QStringLiteral("一号"), 1));
    VERIFY_SQL(screen, addDocument(key, QStringLiteral("坏号"), key.isNull() ? 0 : 1));   // T2 takes no NULL key
    screen.search();
    QVERIFY(screen.select(QStringLiteral("坏号")));
    const QList<QVariantList> before = screen.stored();

    ModalDriver driver;
    // A single answer is queued, because the refusal should be the only window.
    driver.then(ModalDriver::press(QMessageBox::Ok));
    if (action == QLatin1String("open")) {
        const QModelIndex current = screen.grid()->currentIndex();
        // The double-click lands on column 3 of the selected row, a cell other than the title.
        const QPoint cell = screen.grid()->visualRect(current.sibling(current.row(), 3)).center();
        QTest::mouseClick(screen.grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QTest::mouseDClick(screen.grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    } else {
        screen.widget<QPushButton>(buttonOf(action))->click();
    }
    VERIFY_MODALS(driver);
    QCOMPARE(driver.seen.size(), 1);   // no question, no dialog: the refusal
    const QString box = driver.messageBoxes().value(0);
    // Entries have the form "title|text". For the key 1.5 the text must contain "1.5 不是整数".
    QVERIFY2(box.startsWith(QStringLiteral("错误|")) && box.contains(shown + QStringLiteral(" 不是整数")), qPrintable(box));
    QCOMPARE(screen.stored(), before);
}

// A crafted file holds the key twice: a change would touch both rows.
void ForeignStoreTest::duplicateKeyIsRefused()
{
    QFETCH(QString, action);
    Screen screen(true);
    QVERIFY(screen.opened);
    // Both rows with key 7 get one attachment each, so stored() counts 2 for either of them.
    VERIFY_SQL(screen, addDocument(7, QStringLiteral("甲"), 1));
    VERIFY_SQL(screen, addDocument(7, QStringLiteral("乙"), 1));
    // A document with a key of its own, to show that the refusal leaves unrelated rows alone as
    // well.
    VERIFY_SQL(screen, addDocument(8, QStringLiteral("丙"), 1));
    screen.search();
    QVERIFY(screen.select(QStringLiteral("甲")));
    const QList<QVariantList> before = screen.stored();

    ModalDriver driver;
    // Unlike an unusable key, a duplicate is refused only after the question has been answered, so
    // act() finds both windows it expects.
    QVERIFY2(act(screen, action, driver), qPrintable(driver.report()));
    const QStringList seen = driver.messageBoxes();
    QVERIFY2(seen.last().startsWith(QStringLiteral("错误|数据库中有2个文档的编号都是7")), qPrintable(driver.report()));
    // All boxes are searched, not just the last, so a success message shown before the error would
    // fail the test.
    QVERIFY2(!seen.join(QLatin1Char('\n')).contains(QStringLiteral("成功")), qPrintable(driver.report()));
    QCOMPARE(screen.stored(), before);
}

// Another writer deleted the document after the search.
void ForeignStoreTest::documentGoneSinceTheSearch()
{
    QFETCH(QString, action);
    Screen screen;
    QVERIFY(screen.opened);
    VERIFY_SQL(screen, addDocument(1, QStringLiteral("甲"), 1));
    VERIFY_SQL(screen, addDocument(2, QStringLiteral("乙"), 1));
    screen.search();
    // The row is selected while the document still exists. The deletion that follows is not yet
    // visible in the grid.
    QVERIFY(screen.select(QStringLiteral("乙")));
    VERIFY_SQL(screen.db, exec(QStringLiteral("DELETE FROM T1 WHERE KB02 = 2")));
    // Taken after the other writer's deletion, so a later difference could only come from the
    // action itself.
    const QList<QVariantList> before = screen.stored();

    ModalDriver driver;
    QVERIFY2(act(screen, action, driver), qPrintable(driver.report()));
    const QStringList seen = driver.messageBoxes();
    QVERIFY2(seen.last().startsWith(QStringLiteral("错误|") + goneText), qPrintable(driver.report()));
    QVERIFY2(!seen.join(QLatin1Char('\n')).contains(QStringLiteral("成功")), qPrintable(driver.report()));
    QCOMPARE(screen.stored(), before);
    // The attachment left behind by the other writer stays: nothing was deleted.
    QCOMPARE(screen.db.scalar(QStringLiteral("SELECT count(*) FROM T2 WHERE KB02 = 2")).toInt(), 1);
    // The grid shows the store again.
    QCOMPARE(screen.rowOf(QStringLiteral("乙")), -1);
    // rowOf() also gives -1 for an empty grid, so finding the remaining document proves that the
    // list was really reloaded.
    QVERIFY(screen.rowOf(QStringLiteral("甲")) >= 0);
}

void ForeignStoreTest::longAbstractKeepsEveryCharacter_data()
{
    QTest::addColumn<bool>("retype");
    QTest::newRow("confirmed as shown") << false;
    QTest::newRow("typed anew") << true;
}

// An abstract longer than a line edit holds, with line breaks, as the import
// accepts it.
void ForeignStoreTest::longAbstractKeepsEveryCharacter()
{
    QFETCH(bool, retype);
    QString original;
    QString typed;
    // A line edit holds 32767 characters by default, so 40000 is enough to show a cut. The loop
    // runs until both texts are long enough; the one with longer lines simply grows further.
    for (int i = 0; original.size() < 40000 || typed.size() < 40000; ++i) {
        original += QStringLiteral("第%1行 关键字 keyword\n").arg(i);
        typed += QStringLiteral("新的第%1行\t内容\n").arg(i);
    }
    // The ending occurs nowhere else in the text, so a lost tail cannot go unnoticed.
    original += QStringLiteral("末尾");
    typed += QStringLiteral("末尾");
    QVERIFY(original.size() > 40000 && typed.size() > 40000);

    Screen screen;
    QVERIFY(screen.opened);
    VERIFY_SQL(screen, addDocument(3, QStringLiteral("长摘要")));
    // addDocument() writes a short abstract made from the title, so the long one is put in
    // afterwards. It is bound as a value, which keeps its line breaks as they are.
    VERIFY_SQL(screen.db, exec(QStringLiteral("UPDATE T1 SET ZHAIYAO = ? WHERE KB02 = 3"), {original}));
    screen.search();
    QVERIFY(screen.select(QStringLiteral("长摘要")));

    QString preset;
    ModalDriver driver;
    // The preset text is read before the answer is given, because typing anew replaces it.
    driver.then(ModalDriver::inspect(
        [&](QWidget *w) {
            if (auto *input = qobject_cast<QInputDialog *>(w))
                preset = input->textValue();
        },
        retype ? ModalDriver::enterText(typed) : ModalDriver::acceptDialog()));
    driver.then(ModalDriver::press(QMessageBox::Ok));
    screen.widget<QPushButton>("pushButton_XiuGaiZhaiYao")->click();
    VERIFY_MODALS(driver);

    // The dialog must offer the whole abstract: confirming a shortened preset would store the
    // shortened text.
    QCOMPARE(preset, original);
    // Confirming the text unchanged also counts as a successful change, with a single message box.
    QCOMPARE(driver.messageBoxes(), QStringList{QStringLiteral("提示|修改成功!")});
    QCOMPARE(screen.db.scalar(QStringLiteral("SELECT ZHAIYAO FROM T1 WHERE KB02 = 3")).toString(),
             retype ? typed : original);
}

void ForeignStoreTest::importFilesPastTheKeysInUse_data()
{
    QTest::addColumn<QString>("sequence");   // run on the store before
    QTest::addColumn<QVariantList>("keys");  // documents already in T1
    // The expected key is one past the larger of the sequence's F1 and the highest KB02 in T1.
    QTest::addColumn<qint64>("filedUnder");
    // Without a sequence row only the data counts: the highest key is 9, so the document gets 10.
    // The gap between 5 and 9 is not filled.
    QTest::newRow("sequence without its row") << QStringLiteral("DELETE FROM SEQ_KB02") << QVariantList{5, 9}
                                              << qint64(10);
    // F1 + 1 would be 3, a key already in use. The highest key, 5, decides and gives 6.
    QTest::newRow("sequence behind the data") << QStringLiteral("UPDATE SEQ_KB02 SET F1 = 2")
                                              << QVariantList{1, 2, 3, 4, 5} << qint64(6);
    // The new key is 4294967298, which a 32-bit integer could not hold.
    QTest::newRow("behind a 64-bit key") << QStringLiteral("UPDATE SEQ_KB02 SET F1 = 1") << QVariantList{1, bigKey}
                                         << bigKey + 1;
    // Here the sequence is ahead: 20 is larger than the highest key, 2, so the document gets 21.
    QTest::newRow("ahead of the data") << QStringLiteral("UPDATE SEQ_KB02 SET F1 = 20") << QVariantList{1, 2}
                                       << qint64(21);
}

// One import files the document; the sequence moves to its key.
void ForeignStoreTest::importFilesPastTheKeysInUse()
{
    QFETCH(QString, sequence);
    QFETCH(QVariantList, keys);
    QFETCH(qint64, filedUnder);
    Screen screen;
    QVERIFY(screen.opened);
    VERIFY_SQL(screen.db, exec(sequence));
    // These titles start with 旧, so the lookup of 新文档 below finds the imported document alone.
    for (const QVariant &key : keys)
        VERIFY_SQL(screen, addDocument(key, QStringLiteral("旧%1").arg(key.toLongLong())));

    screen.widget<QLineEdit>("lineEdit_LuRuBiaoTi")->setText(QStringLiteral("新文档"));
    // The first answer confirms the import, the second closes the box that reports it.
    const ModalRun driver = screen.click("pushButton_DaoRuShuJu", {
        ModalDriver::press(QMessageBox::Yes),
        ModalDriver::press(QMessageBox::Ok)
    });
    VERIFY_MODALS(driver);
    QCOMPARE(driver.messageBoxes().last(), QStringLiteral("提示|导入完毕，下次即可查询到这个内容!"));
    QCOMPARE(screen.db.scalar(QStringLiteral("SELECT KB02 FROM T1 WHERE BIAOTI = '新文档'")).toLongLong(), filedUnder);
    // The comparison wants exactly one row, so a missing sequence row must have been created again
    // and an existing one updated, not doubled.
    QCOMPARE(screen.db.rows(QStringLiteral("SELECT F1 FROM SEQ_KB02")), (QList<QVariantList>{{filedUnder}}));
    // One document more than before: the import added a row and replaced none.
    QCOMPARE(screen.db.scalar(QStringLiteral("SELECT count(*) FROM T1")).toInt(), keys.size() + 1);
}

GUIJIQI_TEST_MAIN(ForeignStoreTest)
#include "tst_foreignstore.moc"
