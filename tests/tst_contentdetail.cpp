// The detail dialog opened from a search in the attachments' contents marks
// the attachments whose recorded text holds a searched fragment: the name
// in bold, the fragments it holds as its tooltip. Without the check box, or
// without fragments, nothing is marked; the texts are read without the
// attachments' bytes.

#include "testmain.h"
#include "textrecording.h"
#include "contentindexer.h"
#include "contenttext.h"
#include "documentstore.h"
#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "qshujumingxidlg.h"
#include "sqlverify.h"
#include "texttokenizer.h"
#include "tinicfgdatamodule.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSqlDriver>
#include <QTableView>
#include <QTextDocument>
#include <QtTest>

#include <sqlite3.h>

namespace {

using Marks = QMap<QString, QString>;   // file name -> the fragments it holds, as the tooltip lists them

const QString contract = QStringLiteral("甲-合同正文-二〇二四年修订版.txt");
const QString appendix = QStringLiteral("乙-附录.txt");
const QString scan = QStringLiteral("丙-扫描件.pdf");

// T2's row id of the attachment of document 1 named name.
qint64 rowIdOf(const MainWindowFixture &fixture, const QString &name)
{
    return fixture.db.scalar(QStringLiteral("SELECT rowid FROM T2 WHERE KB02 = 1 AND WENJIANMING = ?"), {name})
        .toLongLong();
}

bool recordText(const MainWindowFixture &fixture, const QString &name, const QString &text)
{
    WaitingAttachment attachment;
    attachment.rowId = rowIdOf(fixture, name);
    attachment.key = 1;
    attachment.fileName = name;
    QString error;
    if (::recordText(attachment, true, text, &error))
        return true;
    qWarning() << error;
    return false;
}

// Document 1 with three attachments: the contract's text and the
// appendix's are recorded, the scan waits for its text. The scan's row id
// also has a stale text row, left by an attachment that another program
// renumbered: it holds every fragment, and is not the scan's.
bool fileDocument(MainWindowFixture &fixture)
{
    if (!fixture.openStore() || !fixture.addDocument(1, QStringLiteral("合同"), QStringLiteral("凤凰 摘要"),
                                                     QStringLiteral("2020-05-06")))
        return false;
    for (const QString &name : {contract, appendix, scan})
        if (!fixture.addAttachment(1, name, QByteArray("bytes"), 5))
            return false;
    return recordText(fixture, contract, QStringLiteral("前文 凤凰 Phoenix <b> 后文"))
           && recordText(fixture, appendix, QStringLiteral("附录的内容"))
           && fixture.db.exec(QStringLiteral("INSERT INTO ATTACHMENT_TEXT (T2ROWID, KB02, WENJIANMING, STATUS, CONTENT)"
                                             " VALUES (?, 1, '旧名.pdf', 'text', '凤凰 Phoenix 内容 前后')"),
                              {rowIdOf(fixture, scan)});
}

QString markText(const QString &fragments)
{
    return Qt::convertFromPlainText(QStringLiteral("附件内容含有: ") + fragments);
}

// The marks of a shown attachment list, checked to be whole: a bold name
// with its tooltip, nothing on other rows and columns, the columns as they
// are without marks and wide enough for a bold name.
Marks marksOf(const QTableView *view, QStringList *problems)
{
    Marks marks;
    const QAbstractItemModel *model = view->model();
    if (model->columnCount() != AttachmentColumnCount)
        *problems << QStringLiteral("%1 columns").arg(model->columnCount());
    for (int column = 0; column < AttachmentColumnCount; ++column)
        if (view->isColumnHidden(column) != (column != AttachmentSizeColumn && column != FileNameColumn))
            *problems << QStringLiteral("column %1 shown or hidden wrongly").arg(column);
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex name = model->index(row, FileNameColumn);
        const QString text = name.data().toString();
        for (int column = 0; column < AttachmentColumnCount; ++column)
            if (column != FileNameColumn
                && (model->index(row, column).data(Qt::FontRole).isValid()
                    || model->index(row, column).data(Qt::ToolTipRole).isValid()))
                *problems << QStringLiteral("%1 marked in column %2").arg(text).arg(column);
        const QVariant font = name.data(Qt::FontRole);
        const QVariant tip = name.data(Qt::ToolTipRole);
        if (font.isValid() != tip.isValid()) {
            *problems << QStringLiteral("%1 has only a font or only a tooltip").arg(text);
            continue;
        }
        if (!font.isValid())
            continue;
        if (!qvariant_cast<QFont>(font).bold())
            *problems << QStringLiteral("%1 marked but not bold").arg(text);
        // Sized with its marks: as wide as its cells ask for now.
        const int asked = static_cast<const QAbstractItemView *>(view)->sizeHintForColumn(FileNameColumn);
        if (view->columnWidth(FileNameColumn) < asked)
            *problems << QStringLiteral("%1 wider in bold than its column").arg(text);
        marks.insert(text, tip.toString());
    }
    return marks;
}

} // namespace

class ContentDetailTest : public QObject
{
    Q_OBJECT
private slots:
    void marksTheAttachmentsHoldingAFragment_data();
    void marksTheAttachmentsHoldingAFragment();
    void unreadableTexts_data();
    void unreadableTexts();
    void marksReadNoAttachmentBytes();
};

void ContentDetailTest::marksTheAttachmentsHoldingAFragment_data()
{
    QTest::addColumn<bool>("inContents");
    QTest::addColumn<QString>("abstract");
    QTest::addColumn<Marks>("marks");

    QTest::newRow("one fragment") << true << QStringLiteral("凤凰") << Marks{{contract, markText("凤凰")}};
    QTest::newRow("one in the abstract only, trimmed")
        << true << QStringLiteral(" 凤凰 + 摘要 ") << Marks{{contract, markText("凤凰")}};
    QTest::newRow("one in each text")
        << true << QStringLiteral("凤凰+内容") << Marks{{contract, markText("凤凰")}, {appendix, markText("内容")}};
    QTest::newRow("two in one text, in their order")
        << true << QStringLiteral("后文+凤凰") << Marks{{contract, markText("后文、凤凰")}};
    QTest::newRow("underscore as LIKE's") << true << QStringLiteral("凤_") << Marks{{contract, markText("凤_")}};
    QTest::newRow("percent as LIKE's") << true << QStringLiteral("前%后") << Marks{{contract, markText("前%后")}};
    QTest::newRow("ASCII case") << true << QStringLiteral("PHOENIX") << Marks{{contract, markText("PHOENIX")}};
    QTest::newRow("markup shown as typed")
        << true << QStringLiteral("凤凰+<b>") << Marks{{contract, markText("凤凰、<b>")}};
    QTest::newRow("unchecked") << false << QStringLiteral("凤凰") << Marks{};
    QTest::newRow("no abstract") << true << QString() << Marks{};
    QTest::newRow("empty fragments only") << true << QStringLiteral("+") << Marks{};
    QTest::newRow("abstract only") << true << QStringLiteral("摘要") << Marks{};
}

// Through the window: the search, the double-click, the dialog it opens.
void ContentDetailTest::marksTheAttachmentsHoldingAFragment()
{
    QFETCH(bool, inContents);
    QFETCH(QString, abstract);
    QFETCH(Marks, marks);

    MainWindowFixture fixture;
    QVERIFY2(fileDocument(fixture), qPrintable(fixture.lastError()));
    QVERIFY(fixture.makeWindow());
    // The scan stays waiting: no helper extracts it.
    fixture.window->contentIndexer()->extractionJob()->setHelperProgram(fixture.folder.filePath("none"));
    fixture.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));

    fixture.widget<QCheckBox>("checkBox_FuJianNeiRong")->setChecked(inContents);
    fixture.search(QString(), abstract);
    QCOMPARE(fixture.listedKeys(), QList<qint64>{1});
    // The marks are the search's, whatever the fields say by the double-click.
    fixture.widget<QCheckBox>("checkBox_FuJianNeiRong")->setChecked(!inContents);
    fixture.widget<QLineEdit>("lineEdit_ZhaiYao")->setText(QStringLiteral("附录"));

    Marks seen;
    QStringList problems;
    ModalDriver driver;
    driver.then(ModalDriver::inspect(
        [&](QWidget *w) {
            const auto view = requireChild<QTableView>(w, "tableView_MingXi");
            seen = marksOf(view, &problems);
            if (view->model()->rowCount() != 3)
                problems << QStringLiteral("%1 attachments listed").arg(view->model()->rowCount());
        },
        ModalDriver::rejectDialog()));
    QTableView *grid = fixture.grid();
    const QPoint at = grid->visualRect(grid->model()->index(0, TitleColumn)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    VERIFY_MODALS(driver);
    QCOMPARE(driver.seen.value(0).className, QStringLiteral("QShuJuMingXiDlg"));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    QCOMPARE(seen, marks);
}

void ContentDetailTest::unreadableTexts_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("readable");
    // A store that an older copy made, opened where it could not be upgraded.
    QTest::newRow("no text table") << textTablesDropped().join(QLatin1Char(';')) << true;
    QTest::newRow("a text table without the text")
        << textTablesDropped().join(QLatin1Char(';'))
               + QStringLiteral("; CREATE TABLE ATTACHMENT_TEXT (T2ROWID INTEGER PRIMARY KEY, KB02 INTEGER)")
        << false;
}

// No table: no marks and no error. A table that cannot be read: the
// dialog says why, as for a document it cannot read, rather than show an
// unmarked list as if no text held the fragments.
void ContentDetailTest::unreadableTexts()
{
    QFETCH(QString, change);
    QFETCH(bool, readable);

    MainWindowFixture fixture;
    QVERIFY2(fileDocument(fixture), qPrintable(fixture.lastError()));
    // Dropping the index needs its tokenizer.
    QVERIFY(registerTextTokenizer(fixture.db.database()));
    for (const QString &statement : change.split(QLatin1Char(';')))
        VERIFY_SQL(fixture.db, exec(statement.trimmed()));

    QShuJuMingXiDlg dialog(1, nullptr, {QStringLiteral("凤凰")});
    const auto view = requireChild<QTableView>(&dialog, "tableView_MingXi");
    if (readable) {
        QCOMPARE(dialog.readError(), QString());
        QCOMPARE(view->model()->rowCount(), 3);
        QStringList problems;
        QCOMPARE(marksOf(view, &problems), Marks{});
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    } else {
        QVERIFY2(dialog.readError().contains(QStringLiteral("no such column")), qPrintable(dialog.readError()));
    }
}

// The dialog with marks reads the document's text rows and the names and
// sizes of its attachments: pages of the store that SQLite's page cache
// counts as misses, far fewer than a 20 MB attachment's.
void ContentDetailTest::marksReadNoAttachmentBytes()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.openStore());
    VERIFY_SQL(fixture, addDocument(1, QStringLiteral("大"), QString(), QStringLiteral("2020-05-06")));
    const int size = 20 << 20;
    VERIFY_SQL(fixture, addAttachment(1, contract, randomBytes(size), size));
    QVERIFY(recordText(fixture, contract, QStringLiteral("前文 凤凰 后文")));

    const QVariant handle = storeConnection().driver()->handle();
    QVERIFY(handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0);
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.data());
    int misses = 0;
    int highest = 0;
    QCOMPARE(sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 1), SQLITE_OK);

    QShuJuMingXiDlg dialog(1, nullptr, {QStringLiteral("凤凰")});
    QCOMPARE(dialog.readError(), QString());
    QStringList problems;
    QCOMPARE(marksOf(requireChild<QTableView>(&dialog, "tableView_MingXi"), &problems),
             (Marks{{contract, markText("凤凰")}}));

    QCOMPARE(sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 0), SQLITE_OK);
    const int pageSize = fixture.db.scalar(QStringLiteral("PRAGMA page_size")).toInt();
    QVERIFY2(qint64(misses) * pageSize < size / 16,
             qPrintable(QStringLiteral("%1 pages of %2 bytes read").arg(misses).arg(pageSize)));
}

GUIJIQI_TEST_MAIN(ContentDetailTest)
#include "tst_contentdetail.moc"
