// The search in the attachments' contents through the real window: files of
// each kind filed by the import, their text extracted in the background by
// the helper, and found by a word that only they hold, with the check box
// checked and not without it. A hostile file leaves the window working.

#include "testmain.h"
#include "contentindexer.h"
#include "contenttext.h"
#include "documentstore.h"
#include "extractfiles.h"
#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "qshujumingxidlg.h"
#include "sqlverify.h"
#include "textrecording.h"
#include "texttokenizer.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTextCodec>
#include <QThread>

#include <QtTest>

using namespace extractfiles;

namespace {

// Files one document with the one attachment at path through the import tab.
bool fileThroughWindow(MainWindowFixture &fixture, const QString &title, const QString &path)
{
    fixture.window->addAttachmentFile(path);
    fixture.widget<QLineEdit>("lineEdit_LuRuBiaoTi")->setText(title);
    const ModalRun driver = fixture.click("pushButton_DaoRuShuJu",
                                        {ModalDriver::press(QMessageBox::Yes), ModalDriver::press(QMessageBox::Ok)});
    if (!(driver.waitDone() && driver.ok())) {
        qWarning() << driver.report();
        return false;
    }
    return true;
}

} // namespace

class ContentWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void eachTypeFoundByAWordInside();
    void waitingAttachmentsAreCounted();
    void textsOfAnOlderExtractionAreMadeAgain();
    void helperStoppedFromOutsideRecordsNothing();
    void helpersRunSideBySide();
};

void ContentWindowTest::eachTypeFoundByAWordInside()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.makeWindow());
    fixture.window->contentIndexer()->extractionJob()->setHelperProgram(QStringLiteral(EXTRACT_HELPER));
    fixture.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));

    struct Sample { const char *file; QString word; };
    const QList<Sample> samples = {
        {"报告.pdf", QStringLiteral("凤凰")},
        {"合同.docx", QStringLiteral("麒麟")},
        {"账目.xlsx", QStringLiteral("锦绣")},
        {"笔记.txt", QStringLiteral("翡翠")},
    };
    for (const Sample &sample : samples) {
        // ASCII on disk: minizip opens its file by its ANSI name on Windows.
        const QString suffix = QString::fromUtf8(sample.file).section(QLatin1Char('.'), -1);
        const QString path = fixture.folder.filePath(QStringLiteral("sample.") + suffix);
        const QString line = QStringLiteral("前文 %1 后文").arg(sample.word);
        bool written = false;
        if (path.endsWith(QLatin1String(".pdf")))
            written = writeFile(path, pdfWithTextLayer(line));
        else if (path.endsWith(QLatin1String(".docx")))
            written = writeZip(path, docxParts(line));
        else if (path.endsWith(QLatin1String(".xlsx")))
            written = writeZip(path, xlsxParts(line, QStringLiteral("inline")));
        else
            written = writeFile(path, QTextCodec::codecForName("GB18030")->fromUnicode(line));
        QVERIFY(written);
        QVERIFY(fileThroughWindow(fixture, QString::fromUtf8(sample.file), path));
    }
    // 100 MB of text in one part, over the limit of a part.
    const QString bomb = fixture.folder.filePath(QStringLiteral("bomb.docx"));
    QVERIFY(writeZipWithLargePart(bomb, "word/document.xml", "<w:document><w:body><w:p><w:r><w:t>",
                                  QByteArray(1 << 20, 'A'), 100, "</w:t></w:r></w:p></w:body></w:document>"));
    QVERIFY(fileThroughWindow(fixture, QStringLiteral("炸弹"), bomb));
    // A scan: pages without a text layer.
    const QString scan = fixture.folder.filePath(QStringLiteral("scan.pdf"));
    QVERIFY(writeFile(scan, pdfWithPages(2)));
    QVERIFY(fileThroughWindow(fixture, QStringLiteral("扫描件"), scan));

    QTRY_COMPARE_WITH_TIMEOUT(fixture.db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT")).toInt(), 6,
                              120000);
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.window->contentIndexer()->isRunning(), 10000);
    // Nothing waits, and the user is told what cannot be searched.
    QTRY_COMPARE_WITH_TIMEOUT(fixture.widget<QLabel>("label_FuJianDaiTiQu")->text(), QStringLiteral("2个附件的内容无法检索"),
                              10000);
    const qint64 scanKey = fixture.db.scalar(QStringLiteral("SELECT KB02 FROM T1 WHERE BIAOTI = '扫描件'")).toLongLong();
    QCOMPARE(fixture.db.scalar(QStringLiteral("SELECT STATUS FROM ATTACHMENT_TEXT WHERE KB02 = ?"), {scanKey}).toString(),
             QStringLiteral("none"));
    {
        QShuJuMingXiDlg *detail = fixture.openDetail(scanKey);
        const QAbstractItemModel *attachments = detail->findChild<QTableView *>(QStringLiteral("tableView_MingXi"))->model();
        QVERIFY2(attachments->index(0, FileNameColumn).data(Qt::ToolTipRole).toString().contains(QStringLiteral("没有文字层")),
                 qPrintable(attachments->index(0, FileNameColumn).data(Qt::ToolTipRole).toString()));
        fixture.detail.reset();
    }
    const auto bombRow = fixture.db.rows(QStringLiteral(
        "SELECT X.STATUS, X.REASON FROM ATTACHMENT_TEXT X JOIN T1 ON T1.KB02 = X.KB02 WHERE T1.BIAOTI = '炸弹'"));
    QCOMPARE(bombRow.size(), 1);
    QCOMPARE(bombRow[0][0].toString(), QStringLiteral("none"));
    QVERIFY(!bombRow[0][1].toString().isEmpty());

    QCheckBox *inContents = fixture.widget<QCheckBox>("checkBox_FuJianNeiRong");
    QVERIFY(!inContents->isChecked());
    for (const Sample &sample : samples) {
        const qint64 key = fixture.db.scalar(QStringLiteral("SELECT KB02 FROM T1 WHERE BIAOTI = ?"),
                                             {QString::fromUtf8(sample.file)}).toLongLong();
        inContents->setChecked(false);
        fixture.search(QString(), sample.word);
        QCOMPARE(fixture.listedKeys(), QList<qint64>());
        inContents->setChecked(true);
        fixture.search(QString(), sample.word);
        QCOMPARE(fixture.listedKeys(), QList<qint64>({key}));
    }
}

void ContentWindowTest::waitingAttachmentsAreCounted()
{
    MainWindowFixture fixture;
    // Filed before this version: no text row.
    QVERIFY2(fixture.addDocument(1, QStringLiteral("旧"), QStringLiteral("摘要"), QStringLiteral("2020-01-01")),
             qPrintable(fixture.lastError()));
    QVERIFY2(fixture.addAttachment(1, QStringLiteral("旧.txt"), QByteArray("甲乙"), 4), qPrintable(fixture.lastError()));
    QVERIFY(fixture.makeWindow());
    // Without the helper nothing is extracted, and nothing is recorded.
    fixture.window->contentIndexer()->extractionJob()->setHelperProgram(fixture.folder.filePath("none"));
    fixture.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
    QTRY_COMPARE_WITH_TIMEOUT(fixture.widget<QLabel>("label_FuJianDaiTiQu")->text(),
                              QStringLiteral("1个附件的内容尚待提取"), 30000);
    QCOMPARE(fixture.db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT")).toInt(), 0);

    // A store without the text tables (one that no version since could
    // write): the search in the contents finds by the abstract, and fails
    // nothing. Dropping the index needs its tokenizer.
    QVERIFY(registerTextTokenizer(fixture.db.database()));
    for (const QString &statement : textTablesDropped())
        VERIFY_SQL(fixture.db, exec(statement));
    fixture.widget<QLabel>("label_FuJianDaiTiQu")->clear();
    fixture.widget<QCheckBox>("checkBox_FuJianNeiRong")->setChecked(true);
    fixture.search(QString(), QStringLiteral("摘"));
    QCOMPARE(fixture.listedKeys(), QList<qint64>({1}));
    QTRY_COMPARE_WITH_TIMEOUT(fixture.widget<QLabel>("label_FuJianDaiTiQu")->text(),
                              QStringLiteral("1个附件的内容尚待提取"), 10000);
}

void ContentWindowTest::textsOfAnOlderExtractionAreMadeAgain()
{
    MainWindowFixture fixture;
    // UTF-16 without a mark, which an older version read as GB18030, and
    // full-width letters: its text as that version recorded it, in a store
    // without the extraction's version.
    QByteArray utf16;
    for (const QChar c : QStringLiteral("前文 琥珀 ＡＢＣ 后文\n"))
        utf16.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    QVERIFY2(fixture.addDocument(1, QStringLiteral("宽"), QStringLiteral("摘要"), QStringLiteral("2020-01-01")),
             qPrintable(fixture.lastError()));
    QVERIFY2(fixture.addAttachment(1, QStringLiteral("宽.txt"), utf16, utf16.size()), qPrintable(fixture.lastError()));
    const qint64 rowId = fixture.db.scalar(QStringLiteral("SELECT rowid FROM T2")).toLongLong();
    VERIFY_SQL(fixture.db, exec(QStringLiteral("INSERT INTO ATTACHMENT_TEXT (T2ROWID, KB02, WENJIANMING, STATUS, CONTENT)"
                                               " VALUES (%1, 1, '宽.txt', 'text', '乱码 旧文本')").arg(rowId)));
    VERIFY_SQL(fixture.db, exec(QStringLiteral("INSERT INTO ATTACHMENT_TEXT_UNINDEXED (T2ROWID) VALUES (%1)").arg(rowId)));
    VERIFY_SQL(fixture.db, exec(QStringLiteral("ALTER TABLE ATTACHMENT_TEXT DROP COLUMN EXTRACTOR")));

    QVERIFY(fixture.makeWindow());
    fixture.window->contentIndexer()->extractionJob()->setHelperProgram(QStringLiteral(EXTRACT_HELPER));
    fixture.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
    fixture.widget<QCheckBox>("checkBox_FuJianNeiRong")->setChecked(true);
    // Searchable throughout: the old text until the new one replaces it.
    fixture.search(QString(), QStringLiteral("旧文本"));
    QCOMPARE(fixture.listedKeys(), QList<qint64>({1}));
    QTRY_COMPARE_WITH_TIMEOUT(
        fixture.db.scalar(QStringLiteral("SELECT EXTRACTOR FROM ATTACHMENT_TEXT WHERE T2ROWID = ?"), {rowId}).toInt(),
        textExtractorVersion, 60000);
    // The text made again is no waiting one: the label never counted it.
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.window->contentIndexer()->isRunning(), 10000);
    QCOMPARE(fixture.widget<QLabel>("label_FuJianDaiTiQu")->text(), QString());
    // Found by its words, in either width; the old text is gone.
    for (const QString &fragment : {QStringLiteral("琥珀"), QStringLiteral("abc"), QStringLiteral("ａｂｃ")}) {
        fixture.search(QString(), fragment);
        QCOMPARE(fixture.listedKeys(), QList<qint64>({1}));
    }
    fixture.search(QString(), QStringLiteral("旧文本"));
    QCOMPARE(fixture.listedKeys(), QList<qint64>());
}

void ContentWindowTest::helperStoppedFromOutsideRecordsNothing()
{
    MainWindowFixture fixture;
    // The stand-in helper takes the suffix for what to do: it is stopped as
    // by the user or the system, for each of the two.
    QVERIFY2(fixture.addDocument(1, QStringLiteral("停"), QStringLiteral("摘要"), QStringLiteral("2020-01-01")),
             qPrintable(fixture.lastError()));
    for (const QString &name : {QStringLiteral("一.stopped"), QStringLiteral("二.stopped")})
        QVERIFY2(fixture.addAttachment(1, name, QByteArray("bytes"), 5), qPrintable(fixture.lastError()));
    QVERIFY(fixture.makeWindow());
    ContentIndexer *indexer = fixture.window->contentIndexer();
    indexer->extractionJob()->setHelperProgram(QStringLiteral(EXTRACT_STUB));
    fixture.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
    QSignalSpy extracted(indexer, &ContentIndexer::extractionFinished);
    indexer->resume();
    QTRY_COMPARE_WITH_TIMEOUT(extracted.size(), 2, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!indexer->isRunning(), 10000);
    // Both tried, neither recorded: they wait for a later start, and say so.
    QCOMPARE(fixture.db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT")).toInt(), 0);
    QCOMPARE(fixture.widget<QLabel>("label_FuJianDaiTiQu")->text(), QStringLiteral("2个附件的内容尚待提取"));
}

// A backlog runs min(4, cores - 1) helpers at once (one on two cores), and
// never more: the stand-in helper of these attachments never ends.
void ContentWindowTest::helpersRunSideBySide()
{
    MainWindowFixture fixture;
    QVERIFY2(fixture.addDocument(1, QStringLiteral("慢"), QStringLiteral("摘要"), QStringLiteral("2020-01-01")),
             qPrintable(fixture.lastError()));
    for (int i = 0; i < 8; ++i)
        QVERIFY2(fixture.addAttachment(1, QStringLiteral("%1.sleep").arg(i), QByteArray("bytes"), 5),
                 qPrintable(fixture.lastError()));
    QVERIFY(fixture.makeWindow());
    ContentIndexer *indexer = fixture.window->contentIndexer();
    indexer->extractionJob()->setHelperProgram(QStringLiteral(EXTRACT_STUB));
    fixture.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
    indexer->resume();
    const int cores = QThread::idealThreadCount();
    const int expected = cores > 2 ? qMin(4, cores - 1) : 1;
    QTRY_COMPARE_WITH_TIMEOUT(indexer->runningHelpers(), expected, 10000);
    QTest::qWait(500);
    QCOMPARE(indexer->runningHelpers(), expected);
    // The window stays free while they run.
    fixture.search(QString(), QStringLiteral("摘要"));
    QCOMPARE(fixture.listedKeys(), QList<qint64>({1}));
}

GUIJIQI_TEST_MAIN(ContentWindowTest)
#include "tst_contentwindow.moc"
