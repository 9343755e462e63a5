// The helper's text of each extracted type, through the extraction job:
// each file holds one two-character Chinese word that no other file holds,
// and the text of a file holds its own word and no other. Also the types
// that are not extracted, and files that are not what their type says.

#include "extractfiles.h"
#include "extractprotocol.h"
#include "extractrun.h"
#include "testfolder.h"

#include <QTextCodec>
#include <QtTest>

using namespace extractfiles;

namespace {

// One row of the table below. The name ties everything together: it is the test row's tag, the key
// for wordOf() and the case that makeSample() builds.
struct Sample
{
    const char *name;
    // Passed to the extraction as it stands. One sample says ".TXT", so a leading dot and capitals
    // have to be accepted.
    QString type;
    // Must differ from the words of all other samples, or the search for foreign words in
    // eachTypeYieldsItsOwnWord() proves nothing.
    QString word;
};

// Every sample's word, for checking that no text holds another's.
const QList<Sample> samples = {
    {"pdf-text-layer", "pdf", QStringLiteral("鲲鹏")},
    {"pdf-without-tounicode", "pdf", QStringLiteral("麒麟")},
    {"docx", "docx", QStringLiteral("琵琶")},
    {"xlsx-shared-string", "xlsx", QStringLiteral("葡萄")},
    {"xlsx-inline-string", "xlsx", QStringLiteral("枇杷")},
    {"pptx", "pptx", QStringLiteral("翡翠")},
    {"odt", "odt", QStringLiteral("玫瑰")},
    {"ods", "ods", QStringLiteral("蝴蝶")},
    {"odp", "odp", QStringLiteral("蜻蜓")},
    {"gb18030-txt", "txt", QStringLiteral("凤凰")},
    {"utf8-csv", "csv", QStringLiteral("芙蓉")},
    {"utf8-bom-md", "md", QStringLiteral("鸳鸯")},
    {"utf16-bom-txt", ".TXT", QStringLiteral("琥珀")},
    {"html", "html", QStringLiteral("珊瑚")},
    {"gb18030-htm", "htm", QStringLiteral("锦绣")},
};

// Looks a sample up by name, so that the tests and makeSample() take the word from one place.
QString wordOf(const char *name)
{
    for (const Sample &s : samples) {
        if (qstrcmp(s.name, name) == 0)
            return s.word;
    }
    // An unknown name yields an empty string, which any text contains, so a check built on it
    // would pass. Names given here must be in the table.
    return {};
}

// The sample's file, written to path.
bool makeSample(const QString &name, const QString &path)
{
    const QString word = wordOf(name.toUtf8().constData());
    // The word stands between other Chinese text, Latin letters and digits, so a wrong decoding
    // has more than the word to spoil.
    const QString line = QStringLiteral("前文 %1 后文 Latin 42").arg(word);
    // The codec belongs to Qt and is not deleted here.
    QTextCodec *gb18030 = QTextCodec::codecForName("GB18030");
    if (name == "pdf-text-layer")
        return writeFile(path, pdfWithTextLayer(line));
    // This builder gets the bare word and not the whole line.
    if (name == "pdf-without-tounicode")
        return writeFile(path, pdfWithoutToUnicode(word));
    if (name == "docx")
        return writeZip(path, docxParts(line));
    // The workbook has a shared and an inline string. Here the line is the shared one and the
    // inline one is filler; the next case swaps them.
    if (name == "xlsx-shared-string")
        return writeZip(path, xlsxParts(line, QStringLiteral("inline")));
    if (name == "xlsx-inline-string")
        return writeZip(path, xlsxParts(QStringLiteral("shared"), line));
    if (name == "pptx")
        return writeZip(path, pptxParts(line));
    if (name == "odt")
        return writeZip(path, odfParts(QStringLiteral("application/vnd.oasis.opendocument.text"), line));
    if (name == "ods")
        return writeZip(path, odfParts(QStringLiteral("application/vnd.oasis.opendocument.spreadsheet"), line));
    if (name == "odp")
        return writeZip(path, odfParts(QStringLiteral("application/vnd.oasis.opendocument.presentation"), line));
    // Adds the euro sign and U+1F600, which lies beyond the BMP and takes four bytes in GB18030.
    // markupAndLayoutAreNotText() looks for both.
    if (name == "gb18030-txt")
        return writeFile(path, gb18030->fromUnicode(line + QStringLiteral("\n\u20ac\U0001F600\n")));
    // No byte order mark here, so the helper has to recognise UTF-8 from the bytes alone.
    if (name == "utf8-csv")
        return writeFile(path, "a,b\n" + line.toUtf8() + ",\"x\"\n");
    // The three escaped bytes are the UTF-8 mark. The hex escape ends at the #, which is not a hex
    // digit; a letter from a to f there would be swallowed by it.
    if (name == "utf8-bom-md")
        return writeFile(path, "\xef\xbb\xbf# " + line.toUtf8());
    if (name == "utf16-bom-txt") {
        // The mark FF FE announces the low byte first, and the loop writes it so: the digit 4,
        // U+0034, becomes 34 00.
        QByteArray bytes("\xff\xfe");
        for (const QChar c : line)
            bytes.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
        return writeFile(path, bytes);
    }
    // Title, style, script, an attribute and an entity surround the line, as material for the
    // checks of what must not show up as text.
    if (name == "html")
        return writeFile(path, "<html><head><title>t</title><style>p { color: red }</style><script>var s = 1;</script>"
                               "</head><body><p class=\"x\">" + line.toUtf8() + "</p><p>a &amp; b</p></body></html>");
    // Declares no charset, so the encoding has to be found from the bytes.
    if (name == "gb18030-htm")
        return writeFile(path, gb18030->fromUnicode("<p>" + line + "</p>"));
    // A name without a case fails the caller's QVERIFY instead of leaving an old file to be read.
    return false;
}

} // namespace

// Most tests write a file to the temporary folder, pass it with a type to extractFile() and check
// outcome and text. Two drive an ExtractionJob themselves, for undecoded text and for input by
// bytes, which they need extra calls for.
class ExtractTextTest : public QObject
{
    Q_OBJECT
private slots:
    void eachTypeYieldsItsOwnWord_data();
    void eachTypeYieldsItsOwnWord();
    void markupAndLayoutAreNotText();
    void readAsAReaderSeesIt_data();
    void readAsAReaderSeesIt();
    void overTheLimitTheTextIsKept();
    void standardInputIsReadAsAFile();
    void helperInAFolderOfAnyName();
    void everyListedTypeIsExtracted();
    void typesNotExtracted_data();
    void typesNotExtracted();
    void filesNotOfTheirType_data();
    void filesNotOfTheirType();
};

// The tag carries the sample's name; the test reads it back to build the file and to find the
// word.
void ExtractTextTest::eachTypeYieldsItsOwnWord_data()
{
    QTest::addColumn<QString>("type");
    for (const Sample &s : samples)
        QTest::newRow(s.name) << s.type;
}

void ExtractTextTest::eachTypeYieldsItsOwnWord()
{
    QFETCH(QString, type);
    const QString name = QString::fromUtf8(QTest::currentDataTag());
    // Only the file name gets the tidied type, such as txt for ".TXT"; the extraction below is
    // given the original.
    const QString path = QDir::temp().filePath(name + QStringLiteral(".") + type.toLower().remove(QLatin1Char('.')));
    QVERIFY(makeSample(name, path));

    const ExtractionResult result = extractFile(path, type);
    QVERIFY2(result.outcome == ExtractionResult::Text, qPrintable(QStringLiteral("%1: %2")
             .arg(QString::fromLatin1(outcomeName(result.outcome)), result.reason)));
    QVERIFY2(result.text.contains(wordOf(QTest::currentDataTag())), qPrintable(result.text));
    // Skips the sample's own word and requires the rest to be absent, so text left over from
    // another file would be noticed.
    for (const Sample &other : samples) {
        if (other.word != wordOf(QTest::currentDataTag()))
            QVERIFY2(!result.text.contains(other.word), qPrintable(result.text));
    }
}

void ExtractTextTest::markupAndLayoutAreNotText()
{
    // Strings that the extracted text must hold and must not hold, for a file that makeSample()
    // builds under the given name.
    struct Case
    {
        QString name;
        QString type;
        QStringList present;
        QStringList absent;
    };
    const QList<Case> cases = {
        {"html", "html", {"a & b", "珊瑚"}, {"<p", "class", "color", "var s", "&amp;"}},
        {"docx", "docx", {"two runs"}, {"xmlns", "Override"}},
        // The index of a shared string is no text; a number is.
        {"xlsx-inline-string", "xlsx", {"shared", "4711"}, {"\t0\t", "sst"}},
        {"odt", "odt", {"a b\tc"}, {"not text", "opendocument"}},
        {"gb18030-txt", "txt", {"\u20ac"}, {}},
        {"gb18030-txt", "txt", {"\U0001F600"}, {}},
        // (QString(const char *) would drop a leading mark itself.)
        {"utf16-bom-txt", "txt", {"前文"}, {QString(QChar(0xfeff))}},
        {"utf8-bom-md", "md", {"# 前文"}, {QString(QChar(0xfeff))}},
    };
    for (const Case &c : cases) {
        // The suffix keeps these files apart from those of eachTypeYieldsItsOwnWord(), which uses
        // the same names.
        const QString path = QDir::temp().filePath(c.name + QStringLiteral("-markup.") + c.type);
        QVERIFY(makeSample(c.name, path));
        const ExtractionResult result = extractFile(path, c.type);
        QCOMPARE(outcomeName(result.outcome), "Text");
        for (const QString &p : c.present) {
            QVERIFY2(result.text.contains(p), qPrintable(c.name + QStringLiteral(" lacks ") + p + QStringLiteral(": ") + result.text));
        }
        for (const QString &a : c.absent)
            QVERIFY2(!result.text.contains(a), qPrintable(c.name + QStringLiteral(" holds ") + a + QStringLiteral(": ") + result.text));
    }
}

void ExtractTextTest::readAsAReaderSeesIt_data()
{
    QTest::addColumn<QString>("type");
    // For docx and pptx these are only the paragraphs; the test wraps them in a whole archive.
    // Other types get them as the file's content.
    QTest::addColumn<QByteArray>("bytes");        // a zip's parts are made from docx or pptx XML
    QTest::addColumn<QStringList>("present");
    // Holds the typical wrong readings. In the row beyond the BMP it is U+0BB7, which is what
    // remains of U+20BB7 when it is cut to 16 bits.
    QTest::addColumn<QStringList>("absent");

    const QString line = QStringLiteral("前文 琥珀 after 42\n下一行");
    QByteArray le, be;
    // Writes the same line in both byte orders: the letter a becomes 61 00 in one and 00 61 in the
    // other. With no mark in front, the helper has to tell them apart by content.
    for (const QChar c : line) {
        le.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    }
    QTest::newRow("UTF-16 LE without a mark") << "txt" << le << QStringList{"琥珀", "after 42"} << QStringList{};
    QTest::newRow("UTF-16 BE without a mark") << "txt" << be << QStringList{"琥珀", "after 42"} << QStringList{};
    // The length is given because construction from a plain literal would stop at the first NUL. 6
    // + 1 + 6 + 6 bytes make 19, and the twentieth is the literal's own closing NUL.
    QTest::newRow("a NUL inside") << "txt" << QByteArray("before\0after 琥珀", 20) << QStringList{"琥珀", "after"}
                                  << QStringList{};
    // GBK bytes of 锦绣 under a declared charset that is not the default.
    QTest::newRow("HTML declaring GBK")
        << "html" << QByteArray("<html><head><meta charset=\"gbk\"></head><body><p>\xbd\xf5\xd0\xe5</p></body></html>")
        << QStringList{"锦绣"} << QStringList{};
    // The bytes of GB18030's four-byte sequences beyond the BMP (made by
    // Python's codec): 𠮷 U+20BB7, U+20000, U+2A6D6, 😀 U+1F600, U+1D11E, U+10FFFF.
    QTest::newRow("GB18030 beyond the BMP")
        << "txt" << QByteArray::fromHex("9534b235d2b0bcd2209532823620" "9835f336209439fc36209432be3420e3329a35")
        << QStringList{"\U00020BB7野家", "\U00020000", "\U0002A6D6", "\U0001F600", "\U0001D11E", "\U0010FFFF"}
        << QStringList{"\u0BB7"};
    // A line break between Chinese characters vanishes, and between Latin words it becomes a
    // space. After a hyphen both readings must be found, "agreement" and "agree-ment". The tab
    // stop in the paragraph's properties is layout, so no tab may precede its text.
    QTest::newRow("tabs and breaks in DOCX")
        << "docx"
        << QByteArray("<w:p><w:r><w:t>甲</w:t><w:tab/><w:t>乙</w:t></w:r></w:p>"
                      "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr>"
                      "<w:r><w:t>中华</w:t><w:br/><w:t>人民</w:t><w:br/><w:t>abc</w:t><w:br/><w:t>def agree-</w:t><w:br/>"
                      "<w:t>ment</w:t></w:r></w:p>")
        << QStringList{"甲\t乙", "中华人民", "abc def", "agreement", "agree-ment"} << QStringList{"甲乙", "\t中", "abcdef"};
    // The same joining rules for slides, where the break stands between runs and not inside one.
    QTest::newRow("breaks in PPTX")
        << "pptx"
        << QByteArray("<a:p><a:r><a:t>翡</a:t></a:r><a:br/><a:r><a:t>翠</a:t></a:r><a:br/><a:r><a:t>one</a:t></a:r>"
                      "<a:br/><a:r><a:t>two</a:t></a:r></a:p>")
        << QStringList{"翡翠", "one two"} << QStringList{"onetwo"};
    // In a PDF the lines are only positions on the page, so the joins have to be worked out from
    // the layout. The comma at "年，中华" must also survive within its line.
    QTest::newRow("a PDF paragraph wrapped inside words")
        << "pdf" << extractfiles::pdfWithLines({QStringLiteral("合同的签订日期为二〇二六年，中华"), QStringLiteral("人民共和国 the agree-"),
                                                QStringLiteral("ment was signed")})
        << QStringList{"中华人民", "agreement was", "年，中华"} << QStringList{"华\n人", "agree-\n"};
}

void ExtractTextTest::readAsAReaderSeesIt()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    const QString path = QDir::temp().filePath(QStringLiteral("reader.") + type);
    // Office types have the fragment packed into the parts of a minimal archive first.
    if (type == QLatin1String("docx"))
        QVERIFY(writeZip(path, docxPartsOf(bytes)));
    else if (type == QLatin1String("pptx"))
        QVERIFY(writeZip(path, pptxPartsOf(bytes)));
    else
        QVERIFY(writeFile(path, bytes));
    const ExtractionResult result = extractFile(path, type);
    QVERIFY2(result.outcome == ExtractionResult::Text, qPrintable(result.reason));
    // The code points, which a console of another code page would not show.
    QStringList points;
    // toUcs4() joins surrogate pairs, so a character beyond the BMP is listed as one number.
    for (const uint c : result.text.toUcs4())
        points << QString::number(c, 16);
    for (const QString &p : present)
        QVERIFY2(result.text.contains(p), qPrintable(QStringLiteral("lacks %1: %2").arg(p, points.join(QLatin1Char(' ')))));
    for (const QString &a : absent)
        QVERIFY2(!result.text.contains(a), qPrintable(QStringLiteral("holds %1: %2").arg(a, result.text)));
}

void ExtractTextTest::overTheLimitTheTextIsKept()
{
    // 40 MB of text: the first 32 MB are kept, cut at a character.
    const QByteArray unit = QStringLiteral("开头的文字 abc ").toUtf8();
    QByteArray text;
    text.reserve(40 << 20);
    while (text.size() < (40 << 20))
        text += unit;
    const QString path = QDir::temp().filePath(QStringLiteral("long.txt"));
    QVERIFY(writeFile(path, text));
    ExtractionJob job;
    job.setHelperProgram(QStringLiteral(EXTRACT_HELPER));
    // Keeps the bytes as the helper sent them in result.utf8, so that the cut itself can be
    // examined; decoding would hide a split character.
    job.setTextUndecoded(true);
    QSignalSpy spy(&job, &ExtractionJob::finished);
    job.start(path, QStringLiteral("txt"));
    const ExtractionResult result = waitForResult(spy, 120000);
    // Partial and not Limit: here the text up to the cut is delivered together with a reason.
    QCOMPARE(outcomeName(result.outcome), "Partial");
    // 32 times 1024 times 1024, the limit in bytes as the reason states it.
    QVERIFY2(result.reason.contains(QStringLiteral("33554432")), qPrintable(result.reason));
    QVERIFY(result.utf8.size() <= 32 << 20);
    // Together with the line above: at most the limit, and less than one 20-byte unit below it.
    QVERIFY(result.utf8.size() > (32 << 20) - unit.size());
    QVERIFY(text.startsWith(result.utf8));
    // Half a character would decode to the replacement character and encode to other bytes than
    // before.
    QCOMPARE(QString::fromUtf8(result.utf8).toUtf8(), result.utf8);   // whole characters
}

void ExtractTextTest::standardInputIsReadAsAFile()
{
    // Small, and larger than what a pipe hands over in one read: a zip's
    // directory is at its end, so a short read leaves no archive.
    QByteArray noise(24 << 20, Qt::Uninitialized);
    // A fixed start gives the same bytes on each run. The noise hardly compresses, so the archive
    // stays near 24 MiB and cannot fit into one pipe read.
    quint32 state = 1;
    for (char &c : noise)
        c = char((state = state * 1664525u + 1013904223u) >> 24);
    const QList<QList<QPair<QString, QByteArray>>> archives{
        docxParts(QStringLiteral("管道")),
        docxParts(QStringLiteral("管道")) << qMakePair(QStringLiteral("word/media/noise.bin"), noise)};
    for (const auto &parts : archives) {
        // The file serves only to build the archive; the job is given its bytes and no path.
        const QString path = QDir::temp().filePath(QStringLiteral("stdin.docx"));
        QVERIFY(writeZip(path, parts));
        ExtractionJob job;
        job.setHelperProgram(QStringLiteral(EXTRACT_HELPER));
        // Created before the start, so that no finished signal can be missed.
        QSignalSpy spy(&job, &ExtractionJob::finished);
        job.startWithBytes(contentOf(path), QStringLiteral("docx"));
        const ExtractionResult result = waitForResult(spy, 60000);
        QVERIFY2(result.outcome == ExtractionResult::Text, qPrintable(result.reason));
        QVERIFY2(result.text.contains(QStringLiteral("管道")), qPrintable(result.text));
    }
}

void ExtractTextTest::helperInAFolderOfAnyName()
{
    // The program folder copied to a path of Chinese characters and spaces:
    // the helper still finds the CMaps (on Windows in its own folder).
    const QFileInfo helper(QStringLiteral(EXTRACT_HELPER));
    const QString folder = QDir::temp().filePath(QStringLiteral("归集 程序"));
    // Copies the whole folder and not just the program, as the helper may need what lies beside
    // it.
    QVERIFY(copyTree(helper.absolutePath(), folder));
    const QString path = QDir::temp().filePath(QStringLiteral("文件 名.pdf"));
    // This sample has no ToUnicode table, so its text cannot be recovered without the CMaps that
    // the copied helper has to find.
    QVERIFY(makeSample(QStringLiteral("pdf-without-tounicode"), path));
    // The empty braces leave the limits at their defaults; they are there only to reach the
    // program argument.
    const ExtractionResult result = extractFile(path, QStringLiteral("pdf"), {}, QDir(folder).filePath(helper.fileName()));
    QCOMPARE(outcomeName(result.outcome), "Text");
    QVERIFY2(result.text.contains(wordOf("pdf-without-tounicode")), qPrintable(result.text));
}

void ExtractTextTest::everyListedTypeIsExtracted()
{
    // The list the user is told is the one the helper goes by.
    for (const QString &type : extractprotocol::extractedTypes()) {
        const QString path = QDir::temp().filePath(QStringLiteral("empty.") + type);
        QVERIFY(writeFile(path, QByteArray()));
        // The upper-case type checks that the match ignores case.
        const ExtractionResult result = extractFile(path, type.toUpper());
        // An empty file may be empty text or a broken document depending on its type. Either shows
        // that the type was accepted, while Unsupported would mean that list and helper disagree.
        QVERIFY2(result.outcome == ExtractionResult::Text || result.outcome == ExtractionResult::Unreadable,
                 qPrintable(type + QStringLiteral(": ") + QString::fromLatin1(outcomeName(result.outcome))));
    }
}

void ExtractTextTest::typesNotExtracted_data()
{
    QTest::addColumn<QString>("type");
    // Older office formats, a plain archive and an image. A zip is refused by its type although
    // docx and its kin are zips inside.
    for (const char *type : {"doc", "xls", "wps", "ppt", "zip", "heic", ""})
        QTest::newRow(type) << QString::fromLatin1(type);
}

void ExtractTextTest::typesNotExtracted()
{
    QFETCH(QString, type);
    // Even with text inside, the type decides.
    const QString path = QDir::temp().filePath(QStringLiteral("file.") + type);
    // The content would read well as txt, so a refusal can only come from the type.
    QVERIFY(writeFile(path, QStringLiteral("凤凰").toUtf8()));
    const ExtractionResult result = extractFile(path, type);
    QCOMPARE(outcomeName(result.outcome), "Unsupported");
    QVERIFY(result.text.isEmpty());
    QVERIFY(!result.reason.isEmpty());
}

void ExtractTextTest::filesNotOfTheirType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("bytes");
    // Needed beside the bytes because an empty file that exists and a file that does not exist are
    // different cases.
    QTest::addColumn<bool>("missing");
    QTest::newRow("text named pdf") << "pdf" << QByteArray("just text") << false;
    QTest::newRow("text named docx") << "docx" << QByteArray("just text") << false;
    QTest::newRow("empty pdf") << "pdf" << QByteArray() << false;
    QTest::newRow("empty xlsx") << "xlsx" << QByteArray() << false;
    QTest::newRow("missing file") << "txt" << QByteArray() << true;
}

void ExtractTextTest::filesNotOfTheirType()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, missing);
    const QString path = QDir::temp().filePath(QStringLiteral("wrong.") + type);
    // The missing row is the only one of type txt here, so no other row leaves a wrong.txt behind
    // for it to find.
    if (!missing)
        QVERIFY(writeFile(path, bytes));
    const ExtractionResult result = extractFile(path, type);
    // Wrong content, no content and no file all end in the same outcome; the reason is what tells
    // them apart to the user.
    QCOMPARE(outcomeName(result.outcome), "Unreadable");
    QVERIFY(!result.reason.isEmpty());
}

// Runs the slots in the order of their declaration, each with its data rows.
QTEST_MAIN(ExtractTextTest)
#include "tst_extracttext.moc"
