// Pictures and scanned pages read by OCR in the helper: each found by the
// words of the text it was made from, read only when OCR is asked for, and
// named as waiting for it when it is not; hostile pictures and PDFs stop at
// their limits. Through the real window: a photographed notice and a
// scanned contract found by their words once the waiting label clears.

#include "testmain.h"
#include "contentindexer.h"
#include "contenttext.h"
#include "extractfiles.h"
#include "extractrun.h"
#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "sqlverify.h"
#include "testfolder.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QtTest>

#include <zlib.h>

using namespace extractfiles;

namespace {

// Text drawn into the notice picture. The entries of noticeWords have to stay substrings of these
// lines, so a line changed here needs its words changed too, or the rows made from it fail however
// well OCR reads.
const QStringList noticeLines{
    QStringLiteral("关于春节期间办公安排的通知"),
    QStringLiteral("各部门请于二月五日前完成年度总结"),
    QStringLiteral("Invoice number 2024 total amount"),
};
const QStringList contractLines{
    QStringLiteral("房屋租赁合同第一条甲方将房屋出租给乙方"),
    QStringLiteral("租赁期限为三年每月租金人民币五千元整"),
};
// Words of four characters from the lines above, and one in English.
const QStringList noticeWords{QStringLiteral("春节期间"), QStringLiteral("办公安排"), QStringLiteral("年度总结"),
                              QStringLiteral("Invoice")};
// The third entry is cut out of the middle of an amount, so it matches only if OCR reads straight
// on across the phrase.
const QStringList contractWords{QStringLiteral("租赁合同"), QStringLiteral("租赁期限"), QStringLiteral("人民币五")};
// Shares none of contractWords, so in the mixed PDF a word found shows whether it came from the
// text layer or from the scanned page.
const QString textPage = QStringLiteral("第二页有文字层抵押贷款银行");

// Returns the words the text lacks, in list order and joined by spaces; case is ignored, which
// matters for the English word. An empty result means all were found, and an empty list gives that
// too. A result equal to the whole list joined means none was found, and readOnlyWithOcr uses both
// readings.
QString missing(const QString &text, const QStringList &words)
{
    QStringList absent;
    for (const QString &word : words)
        if (!text.contains(word, Qt::CaseInsensitive))
            absent << word;
    return absent.join(QLatin1Char(' '));
}

// A PNG of a few pixels whose header claims width x height.
QByteArray pngClaiming(int width, int height)
{
    // Only 4 x 4 pixels are ever encoded, so the file stays tiny whatever size its header is made
    // to claim.
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    // IHDR's data starts at 16 (signature, length, type); its CRC follows
    // the 13 bytes and covers the type too.
    const auto put32 = [&png](int at, quint32 v) {
        // PNG numbers are big-endian, so the highest byte goes first: 20000 is 0x4E20 and is
        // written as 00 00 4E 20.
        for (int i = 0; i < 4; ++i)
            png[at + i] = char(v >> (24 - 8 * i));
    };
    put32(16, quint32(width));
    put32(20, quint32(height));
    // Has to come after both sizes are written, since the checksum covers them. It runs over 17
    // bytes from offset 12, 4 of type and 13 of data, and so ends at 29, where it is stored
    // itself. With a stale checksum a decoder could refuse the header as damaged before its size
    // counted.
    put32(29, quint32(crc32(0, reinterpret_cast<const Bytef *>(png.constData() + 12), 17)));
    return png;
}

} // namespace

// Qt Test runs the private slots as tests in the order declared. A slot ending in _data is not a
// test itself but fills the rows for the slot of the same name, which then runs once per row.
class OcrTest : public QObject
{
    Q_OBJECT
private slots:
    void readOnlyWithOcr_data();
    void readOnlyWithOcr();
    void hostileFilesStopAtTheirLimits_data();
    void hostileFilesStopAtTheirLimits();
    void withoutItsModuleOcrFailsAndSaysWhy();
    void photoAndScanFoundThroughTheWindow();
};

void OcrTest::readOnlyWithOcr_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("textLayerWords");   // found without OCR
    QTest::addColumn<QStringList>("ocrWords");         // found only with it
    const QImage notice = pageOf(noticeLines);
    QTest::newRow("photographed notice") << "jpg" << photographed(notice) << QStringList() << noticeWords;
    QTest::newRow("scanned contract") << "pdf" << scannedPdf({pageOf(contractLines)}) << QStringList() << contractWords;
    // One page of each kind: without OCR this row must already give the text layer's words and
    // still be reported as needing OCR.
    QTest::newRow("mixed PDF") << "pdf" << scannedPdf({pageOf(contractLines)}, {textPage})
                               << QStringList{QStringLiteral("抵押贷款")} << contractWords;
    QTest::newRow("photo turned by its EXIF orientation") << "jpeg" << turnedWithOrientation(notice) << QStringList()
                                                          << noticeWords;
    // The type passed on says JPEG while the bytes are PNG, so the row passes only if the picture
    // is decoded by its content and not by its name.
    QTest::newRow("PNG named as a JPEG") << "jpg" << [&] {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        notice.save(&buffer, "PNG");
        return png;
    }() << QStringList() << noticeWords;
    // The flags go page by page, so only the second is turned. Words of both pages are expected,
    // so stopping after the first page or ignoring its orientation fails the row.
    QTest::newRow("TIFF of two pages, the second turned by its orientation")
        << "tif" << tiffOf({notice, pageOf(contractLines)}, {false, true}) << QStringList() << noticeWords + contractWords;
    QTest::newRow("WebP") << "webp" << webpOf(notice) << QStringList() << noticeWords;
}

void OcrTest::readOnlyWithOcr()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, textLayerWords);
    QFETCH(QStringList, ocrWords);
    const QString path = QDir::temp().filePath(QStringLiteral("attachment.") + type);
    QVERIFY(writeFile(path, bytes));

    // Without OCR: what has a text layer, and the rest named as waiting.
    const ExtractionResult first = extractFile(path, type);
    QCOMPARE(outcomeName(first.outcome), "NeedsOcr");
    QVERIFY2(missing(first.text, textLayerWords).isEmpty(), qPrintable(first.text));
    // The words OCR should find must all be absent here. A single one found already would shorten
    // the result and break the equality, showing that the row does not depend on OCR.
    QVERIFY2(missing(first.text, ocrWords) == ocrWords.join(QLatin1Char(' ')), qPrintable(first.text));

    // The last argument asks for OCR; the call above leaves it out, and the file is the same for
    // both.
    const ExtractionResult read = extractFile(path, type, {}, QStringLiteral(EXTRACT_HELPER), true);
    QVERIFY2(read.outcome == ExtractionResult::Text, qPrintable(QStringLiteral("%1: %2").arg(outcomeName(read.outcome), read.reason)));
    QVERIFY2(read.reason.startsWith(QLatin1String("ocr: ")), qPrintable(read.reason));
    // The text layer's words are checked again, so that OCR adds to the text and does not replace
    // it.
    QVERIFY2(missing(read.text, textLayerWords + ocrWords).isEmpty(),
             qPrintable(missing(read.text, textLayerWords + ocrWords) + QStringLiteral(" not in: ") + read.text));
    // Chinese as one run, not a character at a time.
    QVERIFY2(!read.text.contains(QRegularExpression(QStringLiteral("[\\x{4E00}-\\x{9FFF}] [\\x{4E00}-\\x{9FFF}]"))),
             qPrintable(read.text));
}

void OcrTest::hostileFilesStopAtTheirLimits_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("reason");
    // 20000 x 10000 is 200 million pixels, claimed by the header alone; the limit has to act on
    // the claimed size, as the pixel data is only 4 x 4.
    QTest::newRow("picture of 200 megapixels") << "png" << pngClaiming(20000, 10000) << "Limit"
                                               << "more than 120 megapixels";
    QTest::newRow("TIFF of 200 megapixels") << "tif" << [] {
        // Here the size is real. At one bit a pixel a line takes 2500 bytes, so the image needs
        // about 25 MB and not the 800 MB of a 32-bit one. A new QImage is uninitialised, hence the
        // fill.
        QImage blank(20000, 10000, QImage::Format_Mono);
        blank.fill(0);
        return tiffOf({blank});
    }() << "Limit" << "more than 120 megapixels";
    QTest::newRow("PDF of 10,000 pages without text") << "pdf" << pdfWithPages(10000) << "Limit"
                                                      << "OCR of the first 50 pages without text, of 10000";
    // Pages of 200 x 200 inches: drawn small enough to fit, blank.
    QList<QByteArray> huge{"<< /Type /Catalog /Pages 2 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R 3 0 R 3 0 R] /Count 3 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 14400 14400] >>"};
    // A PDF unit is 1/72 inch, so 14400 makes 200 inches. The page tree names the same page object
    // three times, which gives three pages. The expected outcome is Unreadable and not Limit: the
    // pages are drawn, but hold no words.
    QTest::newRow("PDF of huge blank pages") << "pdf" << pdfOf(huge) << "Unreadable" << "none read by OCR";
    QTest::newRow("not a picture") << "png" << QByteArray("just text") << "Unreadable" << "not a picture";
}

void OcrTest::hostileFilesStopAtTheirLimits()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, outcome);
    QFETCH(QString, reason);
    const QString path = QDir::temp().filePath(QStringLiteral("hostile.") + type);
    QVERIFY(writeFile(path, bytes));
    const ExtractionResult result = extractFile(path, type, {}, QStringLiteral(EXTRACT_HELPER), true);
    // QCOMPARE needs both sides of one type, and the column holds a QString, so the name is
    // converted first.
    QCOMPARE(QString::fromLatin1(outcomeName(result.outcome)), outcome);
    // The row gives only a part of the reason, so the message may say more around it.
    QVERIFY2(result.reason.contains(reason), qPrintable(result.reason));
}

// The helper loads tesseract from its module beside it only to read a page:
// a folder without the module still reads text layers, and OCR fails with
// the reason, never a crash.
void OcrTest::withoutItsModuleOcrFailsAndSaysWhy()
{
    const QDir program = QFileInfo(QStringLiteral(EXTRACT_HELPER)).dir();
    const QDir copy(QDir::temp().filePath(QStringLiteral("without-module")));
    QVERIFY(QDir().mkpath(copy.path()));
    for (const QFileInfo &file : program.entryInfoList(QDir::Files)) {
        // The prefix test leaves the module out whatever its file ending. QFile::copy never
        // overwrites, so the target folder must not hold these files already, or the check fails.
        if (!file.fileName().startsWith(QLatin1String("guijiqi-ocr")) && file.fileName() != QLatin1String("shuju.db3"))
            QVERIFY(QFile::copy(file.filePath(), copy.filePath(file.fileName())));
    }
    const QString helper = copy.filePath(QFileInfo(QStringLiteral(EXTRACT_HELPER)).fileName());
    QFile::setPermissions(helper, QFile::permissions(QStringLiteral(EXTRACT_HELPER)));
    const QString picture = QDir::temp().filePath(QStringLiteral("blank.png"));
    // The claimed size is the real one, so this is a valid picture and cannot itself be the cause
    // of the failure expected below.
    QVERIFY(writeFile(picture, pngClaiming(4, 4)));
    const QString text = QDir::temp().filePath(QStringLiteral("note.txt"));
    QVERIFY(writeFile(text, QStringLiteral("便条").toUtf8()));

    // Read first, to show that the copied helper starts and works; the failure after it then comes
    // from the missing module and not from a broken copy.
    const ExtractionResult read = extractFile(text, QStringLiteral("txt"), {}, helper);
    QCOMPARE(outcomeName(read.outcome), "Text");
    QCOMPARE(read.text, QStringLiteral("便条"));
    const ExtractionResult ocr = extractFile(picture, QStringLiteral("png"), {}, helper, true);
    QCOMPARE(outcomeName(ocr.outcome), "Unreadable");
    QVERIFY2(ocr.reason.contains(QLatin1String("the OCR engine cannot be loaded")), qPrintable(ocr.reason));
}

// Filed as a user files them; once the label says nothing waits, found by
// their words with the content option, the store saying that OCR read them.
void OcrTest::photoAndScanFoundThroughTheWindow()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.makeWindow());
    // Set between making and showing the window, so that the helper is in place before any
    // attachment is filed.
    fixture.window->contentIndexer()->extractionJob()->setHelperProgram(QStringLiteral(EXTRACT_HELPER));
    fixture.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));

    const QString photo = fixture.folder.filePath(QStringLiteral("通知.jpg"));
    const QString scan = fixture.folder.filePath(QStringLiteral("合同.pdf"));
    const QString text = fixture.folder.filePath(QStringLiteral("说明.txt"));
    QVERIFY(writeFile(photo, photographed(pageOf(noticeLines))));
    QVERIFY(writeFile(scan, scannedPdf({pageOf(contractLines)})));
    QVERIFY(writeFile(text, QStringLiteral("一份普通的说明文字").toUtf8()));
    for (const QString &path : {photo, scan, text}) {
        fixture.window->addAttachmentFile(path);
        // The title is the file name without its ending, "通知" for the photo, and the search at the
        // end looks up each document's key by it.
        fixture.widget<QLineEdit>("lineEdit_LuRuBiaoTi")->setText(QFileInfo(path).completeBaseName());
        // Filing raises two message boxes, answered in this order: Yes, then Ok.
        const ModalRun run = fixture.click("pushButton_DaoRuShuJu",
                                           {ModalDriver::press(QMessageBox::Yes), ModalDriver::press(QMessageBox::Ok)});
        VERIFY_MODALS(run);
    }
    QLabel *label = fixture.widget<QLabel>("label_FuJianDaiTiQu");
    // Both conditions are needed: the indexer at rest and no text left in the label. OCR takes
    // time, so the wait is up to 120 seconds, and on failure the message shows the state of each
    // stored row.
    QTRY_VERIFY2_WITH_TIMEOUT(!fixture.window->contentIndexer()->isRunning() && label->text().isEmpty(),
                              qPrintable(label->text() + QStringLiteral(", rows: ")
                                         + QString::number(fixture.db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT")).toInt())
                                         + QStringLiteral(", for OCR: ")
                                         + QString::number(fixture.db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT_OCR")).toInt())
                                         + fixture.db.scalar(QStringLiteral("SELECT group_concat(WENJIANMING || '=' || STATUS || ':' || ifnull(REASON, '-'), ' | ') FROM ATTACHMENT_TEXT")).toString()),
                              120000);
    QCOMPARE(fixture.db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT_OCR")).toInt(), 0);
    // Ordered by T2ROWID, so the rows are expected as filed: photo, scan, text file.
    const auto rows = fixture.db.rows(QStringLiteral("SELECT WENJIANMING, STATUS, REASON FROM ATTACHMENT_TEXT ORDER BY T2ROWID"));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0][1].toString(), QStringLiteral("text"));
    QVERIFY2(rows[0][2].toString().startsWith(QLatin1String("ocr: ")), qPrintable(rows[0][2].toString()));
    QVERIFY2(rows[1][2].toString().startsWith(QLatin1String("ocr: ")), qPrintable(rows[1][2].toString()));
    // The plain text file needed no OCR, so its reason is null; that is what sets it apart from
    // the two above.
    QVERIFY(rows[2][2].isNull());

    fixture.widget<QCheckBox>("checkBox_FuJianNeiRong")->setChecked(true);
    // None of these words occurs in the short titles, so a hit has to come from the text of the
    // attachment.
    const QList<QPair<QString, QStringList>> found{{QStringLiteral("通知"), noticeWords}, {QStringLiteral("合同"), contractWords}};
    for (const auto &[title, words] : found) {
        const qint64 key = fixture.db.scalar(QStringLiteral("SELECT KB02 FROM T1 WHERE BIAOTI = ?"), {title}).toLongLong();
        for (const QString &word : words) {
            fixture.search(QString(), word);
            // Compares the whole list, so the search must give this one document and neither of
            // the other two.
            QVERIFY2(fixture.listedKeys() == QList<qint64>{key}, qPrintable(title + QLatin1Char(' ') + word));
        }
    }
}

GUIJIQI_TEST_MAIN(OcrTest)
#include "tst_ocr.moc"
