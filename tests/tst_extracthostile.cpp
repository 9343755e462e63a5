// Hostile attachments and misbehaving helpers: each ends as a recorded
// reason within the limits, and the caller (this test) lives on. The
// helper's own limits stop bombs, depth and page counts; the job's time,
// memory and text limits stop what the helper does not stop itself.

#include "extractfiles.h"
#include "extractrun.h"
#include "platform.h"
#include "testfolder.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QtTest>
#include <QUrl>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace extractfiles;

namespace {

// Opens the document and body elements and leaves both open, so whoever appends content also
// appends the end tags; the deeply nested case leaves them out.
const QByteArray wordHead = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";

// Changes the time limit alone; the memory and text limits keep the defaults of
// ExtractionJob::Limits.
ExtractionJob::Limits shortTime(int ms)
{
    ExtractionJob::Limits limits;
    limits.timeMs = ms;
    return limits;
}

} // namespace

class ExtractHostileTest : public QObject
{
    Q_OBJECT
private slots:
    void hostileFilesEndAsReasons_data();
    void hostileFilesEndAsReasons();
    void htmlLoadsNothingItPointsTo();
    void helperThatNeverEndsIsKilledAtTheTimeLimit();
    void misbehavingHelpers_data();
    void misbehavingHelpers();
    void memoryLimitStopsTheHelper();
    void cancelAndDestroyKillTheHelper();
    void helperDiesWithItsCaller();
    void helperRunsAtTheLowestPriority();
};

void ExtractHostileTest::hostileFilesEndAsReasons_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("outcomes"); // any of these
    QTest::newRow("truncated pdf") << "pdf" << QStringList{"Unreadable"};
    QTest::newRow("pdf cut after its header") << "pdf" << QStringList{"Unreadable"};
    // poppler believes no page count above the number of objects.
    QTest::newRow("pdf of a million pages") << "pdf" << QStringList{"Unreadable"};
    // Unlike the million, these pages are really in the file, so the count is believed and the
    // helper's own page limit has to answer.
    QTest::newRow("pdf of 25000 pages") << "pdf" << QStringList{"Limit"};
    // Nothing but the time limit stops poppler inflating a content stream.
    QTest::newRow("pdf deflate bomb") << "pdf" << QStringList{"Limit"};
    QTest::newRow("zip bomb as docx") << "docx" << QStringList{"Limit"};
    QTest::newRow("zip bomb of many parts") << "docx" << QStringList{"Limit"};
    QTest::newRow("zip of too many entries") << "xlsx" << QStringList{"Limit"};
    QTest::newRow("64 MB of HTML") << "html" << QStringList{"Limit"};
    QTest::newRow("HTML tables nested 120000 deep") << "html" << QStringList{"Limit"};
    // Must succeed: in HTML a new paragraph ends the one before it, so these are 20000 siblings
    // and not 20000 levels.
    QTest::newRow("HTML of 20000 paragraphs without end tags") << "html" << QStringList{"Text"};
    // Each part looked up by its name again would make this quadratic.
    QTest::newRow("docx of 19000 text parts") << "docx" << QStringList{"Text"};
    QTest::newRow("deeply nested xml") << "docx" << QStringList{"Limit"};
    QTest::newRow("xml with entities") << "docx" << QStringList{"Unreadable"};
    QTest::newRow("damaged deflate stream") << "docx" << QStringList{"Unreadable"};
    // Must succeed too: the overlong names belong to extra parts, and a complete document follows
    // them in the same archive.
    QTest::newRow("part names longer than minizip's buffer") << "docx" << QStringList{"Text"};
}

void ExtractHostileTest::hostileFilesEndAsReasons()
{
    QFETCH(QString, type);
    QFETCH(QStringList, outcomes);
    // The row's tag picks the branch below by exact comparison, so a tag must be changed in both
    // places. A tag that matches no branch writes no file.
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    const QString path = QDir::temp().filePath(QStringLiteral("hostile.") + type);
    if (name == "truncated pdf") {
        // A PDF keeps its cross-reference table and trailer at the end, so the first third has
        // lost both.
        const QByteArray pdf = pdfWithTextLayer(QStringLiteral("截断"));
        QVERIFY(writeFile(path, pdf.left(pdf.size() / 3)));
    } else if (name == "pdf cut after its header") {
        QVERIFY(writeFile(path, pdfWithTextLayer(QStringLiteral("截断")).left(40)));
    } else if (name == "pdf of a million pages") {
        // Shared nodes multiply: ten to the sixth power is a million pages, while the size check
        // below shows that the file itself has no room for that many page objects.
        const QByteArray pdf = pdfWithSharedPageTree(10, 6);
        QVERIFY(pdf.size() < 4096);
        QVERIFY(writeFile(path, pdf));
    } else if (name == "pdf of 25000 pages") {
        QVERIFY(writeFile(path, pdfWithPages(25000)));
    } else if (name == "pdf deflate bomb") {
        // 16 GiB of spaces; poppler reads some 150 MB a second of them.
        const QByteArray pdf = pdfWithDeflateBomb(16LL << 30);
        // Deflate shrinks by little more than 1000 to 1, so 16 GiB becomes roughly 16 MiB. At 150
        // MB a second reading it all would take almost two minutes, far beyond the 5 seconds given
        // below.
        QVERIFY(pdf.size() < 32 << 20);
        QVERIFY(writeFile(path, pdf));
    } else if (name == "zip bomb as docx") {
        // 1 GiB of text in one part.
        QVERIFY(writeZipWithLargePart(path, "word/document.xml", wordHead + "<w:p><w:r><w:t>",
                                      QByteArray(1 << 20, 'A'), 1024, "</w:t></w:r></w:p></w:body></w:document>"));
        // 1024 blocks of 1 MiB make the 1 GiB, yet the archive stays under 4 MiB: what trips the
        // limit is the inflated size and not the size of the file.
        QVERIFY(QFileInfo(path).size() < 4 << 20);
    } else if (name == "zip bomb of many parts") {
        // Each part under the per-part limit, all together over the total;
        // comments, so that the text limit is not what stops it.
        const QByteArray filler = "<!--" + QByteArray(1 << 20, 'B') + "-->";
        // One filler is 1 MiB plus 7 bytes of comment marks. Sixty of them make a part of about 60
        // MiB, and six parts about 360 MiB.
        QList<QPair<QString, QByteArray>> parts;
        for (int i = 1; i <= 6; ++i)
            parts.append({QStringLiteral("word/header%1.xml").arg(i), wordHead + filler.repeated(60) + "</w:body></w:document>"});
        QVERIFY(writeZip(path, parts));
    } else if (name == "zip of too many entries") {
        QList<QPair<QString, QByteArray>> parts;
        // The entries are empty, so their number is the only thing about this archive that can be
        // too much.
        for (int i = 0; i < 25000; ++i)
            parts.append({QStringLiteral("xl/media/%1.bin").arg(i), QByteArray()});
        QVERIFY(writeZip(path, parts));
    } else if (name == "HTML tables nested 120000 deep") {
        // Each level costs 16 bytes to open and 18 to close, about 4 MB in all. That is far less
        // than the 64 MB case, so the depth is what ends this one.
        QVERIFY(writeFile(path, "<html><body>" + QByteArray("<table><tr><td>x").repeated(120000)
                                    + QByteArray("</td></tr></table>").repeated(120000) + "</body></html>"));
    } else if (name == "HTML of 20000 paragraphs without end tags") {
        QVERIFY(writeFile(path, "<html><body><div>" + QByteArray("<p>段落<br>行<img src=x>").repeated(20000) + "</div></body></html>"));
    } else if (name == "64 MB of HTML") {
        QVERIFY(writeFile(path, "<html><body>" + QByteArray("<p>段落 text</p>").repeated((64 << 20) / 19) + "</body></html>"));
    } else if (name == "docx of 19000 text parts") {
        // Starts from a complete document and adds 19000 headers, which stays below the entry
        // limit that the 25000 entries of the xlsx case exceed.
        QList<QPair<QString, QByteArray>> parts = docxParts(QStringLiteral("多部分"));
        for (int i = 0; i < 19000; ++i)
            parts.append({QStringLiteral("word/header%1.xml").arg(i), wordHead + QByteArray("<w:p><w:r><w:t>h</w:t></w:r></w:p></w:body></w:document>")});
        QVERIFY(writeZip(path, parts));
    } else if (name == "deeply nested xml") {
        // No paragraph is closed. The expected outcome is Limit and not Unreadable, so the depth
        // has to be noticed before the parser reaches the missing end tags.
        QVERIFY(writeZip(path, {{"word/document.xml", wordHead + QByteArray("<w:p>").repeated(100000)}}));
    } else if (name == "xml with entities") {
        QByteArray dtd = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\">";
        // Each entity is ten references to the one before it. From 10 characters for a, b gives
        // 100, and k, ten steps on, would give 10 to the 11th. The file must be refused as
        // unreadable, not expanded until a limit stops it.
        for (char c = 'b'; c <= 'k'; ++c)
            dtd += "<!ENTITY " + QByteArray(1, c) + " \"" + ("&" + QByteArray(1, char(c - 1)) + ";").repeated(10) + "\">";
        QVERIFY(writeZip(path, {{"word/document.xml", dtd + "]><d><t>&k;</t></d>"}}));
    } else if (name == "damaged deflate stream") {
        QVERIFY(writeZip(path, docxParts(QStringLiteral("损坏"))));
        QByteArray zip = contentOf(path);
        // The first match is the name in front of the part's data. 17 is the length of that name,
        // and 10 more bytes step past the start of what follows it.
        const int at = zip.indexOf("word/document.xml") + 17 + 10;
        // XOR with a nonzero mask changes every byte it touches. The zip's directory, at the end
        // of the file, stays intact, so the archive still opens and the fault shows on reading the
        // part.
        for (int i = at; i < at + 20 && i < zip.size(); ++i)
            zip[i] = char(zip[i] ^ 0x5a);
        QVERIFY(writeFile(path, zip));
    } else if (name == "part names longer than minizip's buffer") {
        // The names come to 3009 and 2015 characters. The second also has the form of a header
        // part, so it passes for one that holds text.
        QList<QPair<QString, QByteArray>> parts{
            {"word/" + QString(3000, QLatin1Char('x')) + ".xml", "<x/>"},
            {"word/header" + QString(2000, QLatin1Char('1')) + ".xml", "<x/>"}};
        QVERIFY(writeZip(path, parts + docxParts(QStringLiteral("长名"))));
    }

    QElapsedTimer clock;
    // Started after the file is built, since making the larger files takes time that is not the
    // helper's.
    clock.start();
    const ExtractionResult result = extractFile(path, type, shortTime(5000));
    QVERIFY2(outcomes.contains(QString::fromLatin1(outcomeName(result.outcome))),
             qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(outcomeName(result.outcome)), result.reason)));
    // Whatever is not plain success must say why.
    QVERIFY(result.outcome == ExtractionResult::Text || !result.reason.isEmpty());
    // The 10 seconds above the time limit are room for starting and killing the helper on a slow
    // machine.
    QVERIFY(clock.elapsed() < 15000);
    qInfo("%s: %s after %lld ms: %s", qPrintable(name), outcomeName(result.outcome), clock.elapsed(), qPrintable(result.reason));
}

void ExtractHostileTest::htmlLoadsNothingItPointsTo()
{
    // A local file whose words must not reach the text, and, where there
    // are pipes, a named pipe without a writer: whoever opens it to read
    // waits for ever, so a helper that opened it would meet its time limit.
    const QString secret = QDir::temp().filePath(QStringLiteral("secret.css"));
    // The word stands both in a CSS content rule and as bare text, so it would show whether the
    // file were applied as a stylesheet or pasted in as a document.
    QVERIFY(writeFile(secret, "p:before { content: \"秘密\" } 秘密"));
    QString pipe = QStringLiteral("/dev/zero");
#ifndef Q_OS_WIN
    pipe = QDir::temp().filePath(QStringLiteral("pipe.css"));
    // mkfifo fails if the path already exists, so the temporary folder must not hold a pipe of
    // this name beforehand.
    QVERIFY(mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
#endif
    const QByteArray secretUrl = QUrl::fromLocalFile(secret).toEncoded();
    // The addresses are percent-encoded, so a space or quote in the folder's name cannot end an
    // attribute or url() early. Style imports, links, images, an object and a frame each get a
    // chance to load something.
    const QByteArray html = "<html><head><style>@import url(" + QUrl::fromLocalFile(pipe).toEncoded() + "); @import url(\""
                            + secretUrl + "\");</style><link rel=\"stylesheet\" href=\"" + secretUrl + "\">"
                            "<link rel=\"stylesheet\" href=\"" + QUrl::fromLocalFile(pipe).toEncoded() + "\"></head>"
                            "<body><p>可见的文字</p><img src=\"" + QUrl::fromLocalFile(pipe).toEncoded() + "\" width=\"10\">"
                            "<img src=\"" + secretUrl + "\"><object data=\"" + secretUrl + "\"></object>"
                            "<iframe src=\"" + secretUrl + "\"></iframe></body></html>";
    const QString path = QDir::temp().filePath(QStringLiteral("resources.html"));
    QVERIFY(writeFile(path, html));
    QElapsedTimer clock;
    clock.start();
    const ExtractionResult result = extractFile(path, QStringLiteral("html"), shortTime(10000));
    // A helper blocked on the pipe would end as Limit after 10 seconds, so this check covers the
    // pipe as well.
    QCOMPARE(outcomeName(result.outcome), "Text");
    // Without this a helper that returned nothing would pass the next check.
    QVERIFY2(result.text.contains(QStringLiteral("可见的文字")), qPrintable(result.text));
    QVERIFY2(!result.text.contains(QStringLiteral("秘密")), qPrintable(result.text));
    QVERIFY(clock.elapsed() < 10000);
}

void ExtractHostileTest::helperThatNeverEndsIsKilledAtTheTimeLimit()
{
    QElapsedTimer clock;
    clock.start();
    // The stub needs no file here; the mode travels in the type argument.
    const ExtractionResult result = extractFile(QString(), QStringLiteral("sleep"), shortTime(1000), QStringLiteral(EXTRACT_STUB));
    QCOMPARE(outcomeName(result.outcome), "Limit");
    QVERIFY2(result.reason.contains(QStringLiteral("1000 ms")), qPrintable(result.reason));
    // The lower bound shows that the helper really was waited for and did not simply fail to
    // start. The 100 ms of slack allow for a timer that fires a little early.
    QVERIFY(clock.elapsed() >= 900);
    QVERIFY(clock.elapsed() < 15000);
}

void ExtractHostileTest::misbehavingHelpers_data()
{
    QTest::addColumn<QString>("program");
    // Argument and mode are handed over where a real call has the file's path and its type.
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("reason");
    const QString stub = QStringLiteral(EXTRACT_STUB);
    QTest::newRow("crash") << stub << "" << "crash" << "Crashed" << "";
    QTest::newRow("stopped from outside") << stub << "" << "stopped" << "Interrupted" << "stopped from outside";
    QTest::newRow("endless output") << stub << "" << "flood" << "Limit" << "bytes of text";
    // The argument is the exit code the stub is to end with; a code without a meaning of its own
    // counts as a crash.
    QTest::newRow("unknown exit code") << stub << "7" << "exit" << "Crashed" << "exit code 7";
    QTest::newRow("missing helper") << QDir::temp().filePath("no-such-helper") << "" << "" << "NotStarted" << "";
    // What the system answers for a helper it cannot load: never the file's fault.
#ifdef Q_OS_WIN
    QTest::newRow("helper that cannot be loaded") << stub << QString::number(int(0xC0000135u)) << "exit" << "NotStarted"
                                                  << "could not be loaded";
#else
    // 127 is what the dynamic loader and the shell return for a program that cannot be run, so it
    // is told apart from other unknown codes such as 7.
    QTest::newRow("helper that cannot be loaded") << stub << "127" << "exit" << "NotStarted" << "could not be loaded";
#endif
}

void ExtractHostileTest::misbehavingHelpers()
{
    QFETCH(QString, program);
    QFETCH(QString, argument);
    QFETCH(QString, mode);
    QFETCH(QString, outcome);
    QFETCH(QString, reason);
    const ExtractionResult result = extractFile(argument, mode, shortTime(20000), program);
    QCOMPARE(QString::fromLatin1(outcomeName(result.outcome)), outcome);
    QVERIFY(!result.reason.isEmpty());
    QVERIFY2(result.reason.contains(reason), qPrintable(result.reason));
    // No text comes back even from the flooding stub, which had already sent plenty.
    QVERIFY(result.text.isEmpty());
}

void ExtractHostileTest::memoryLimitStopsTheHelper()
{
#ifdef GUIJIQI_SANITIZE
    QSKIP("the sanitizers reserve more address space than any memory limit allows: the job sets none there");
#endif
    if (runningUnderWine())
        QSKIP("Wine accepts a job object's memory limit but does not enforce it");
    // A timeout would also be reported as Limit, so the time is set high enough to leave the
    // decision to memory.
    ExtractionJob::Limits limits = shortTime(60000);
    limits.memoryBytes = 256LL << 20;
    const ExtractionResult limited = extractFile(QStringLiteral("1024"), QStringLiteral("allocate"), limits,
                                                 QStringLiteral(EXTRACT_STUB));
    QCOMPARE(outcomeName(limited.outcome), "Limit");
    // The same helper under a limit it stays within.
    limits.memoryBytes = 512LL << 20;
    // The control run: the stub finishes when its allocation fits, so the failure above came from
    // the limit and not from the stub.
    const ExtractionResult within = extractFile(QStringLiteral("64"), QStringLiteral("allocate"), limits,
                                                QStringLiteral(EXTRACT_STUB));
    QCOMPARE(outcomeName(within.outcome), "Text");
    QCOMPARE(within.text, QStringLiteral("allocated"));
}

// The stub keeps adding to a file while it lives, so a file that no longer grows stands for a dead
// process.
void ExtractHostileTest::cancelAndDestroyKillTheHelper()
{
    for (const bool destroy : {false, true}) {
        // Each round has its own file; otherwise the second would take the first one's ticks for a
        // running helper.
        const QString ticks = QDir::temp().filePath(destroy ? QStringLiteral("destroyed") : QStringLiteral("cancelled"));
        auto *job = new ExtractionJob;
        job->setHelperProgram(QStringLiteral(EXTRACT_STUB));
        QSignalSpy spy(job, &ExtractionJob::finished);
        job->start(ticks, QStringLiteral("tick"));
        // Waits for ticks, so that a running helper is stopped and not one still starting.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(ticks).size() > 2, 20000);
        if (destroy) {
            delete job;
            // The spy outlives the job and shows that destroying it emitted no finished signal.
            // Cancelling, by contrast, does report a result.
            QCOMPARE(spy.count(), 0);
        } else {
            QElapsedTimer clock;
            clock.start();
            job->cancel();
            const ExtractionResult result = waitForResult(spy, 20000);
            QCOMPARE(outcomeName(result.outcome), "Cancelled");
            QVERIFY(clock.elapsed() < 10000);
            delete job;
        }
        // Gone: the file stops growing.
        QTest::qWait(200);
        // Measured after a short pause, so that a last write under way at the kill is not taken
        // for growth.
        const qint64 size = QFileInfo(ticks).size();
        QTest::qWait(500);
        QCOMPARE(QFileInfo(ticks).size(), size);
    }
}

void ExtractHostileTest::helperDiesWithItsCaller()
{
    // Linux: the parent's death signal; Windows: the job object, killed when
    // the caller's handle to it closes.
    const QString ticks = QDir::temp().filePath(QStringLiteral("orphan"));
    // Three processes take part: this test, the caller it starts, and the helper that the caller
    // starts.
    QProcess caller;
    caller.setProcessChannelMode(QProcess::ForwardedChannels);
    caller.start(QStringLiteral(EXTRACT_CALLER), {QStringLiteral(EXTRACT_STUB), ticks, QStringLiteral("tick")});
    QVERIFY(caller.waitForStarted(20000));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(ticks).size() > 2, 20000);
    // A forced kill gives the caller no chance to clean up, so only the operating system can end
    // the helper.
    caller.kill();
    QVERIFY(caller.waitForFinished(20000));
    QTest::qWait(500);
    const qint64 size = QFileInfo(ticks).size();
    QTest::qWait(500);
    QCOMPARE(QFileInfo(ticks).size(), size);
}

void ExtractHostileTest::helperRunsAtTheLowestPriority()
{
#ifdef Q_OS_WIN
    QSKIP("read from the process record in /proc: Linux only");
#else
    // The process's own record: its nice value is the 19th field, after the
    // name in parentheses.
    LimitedProcess process(1LL << 30);
    // /proc/self is whichever process reads it, so cat prints its own record.
    process.start(QStringLiteral("/bin/cat"), {QStringLiteral("/proc/self/stat")});
    QVERIFY(process.waitForStarted(10000));
    QVERIFY(process.releaseUnderLimits());
    QVERIFY(process.waitForFinished(10000));
    const QByteArray stat = process.readAllStandardOutput();
    // The name may itself hold spaces or parentheses, so counting starts after the last closing
    // one. Skipping it and the space makes field 3 index 0, and field 19 therefore index 16.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    QVERIFY2(fields.size() > 16, stat.constData());
    // 19 is the highest nice value on Linux and so the lowest priority.
    QCOMPARE(fields.at(16).toInt(), 19);
#endif
}

// Supplies main() and the application object whose event loop delivers the jobs' signals. The moc
// output is included because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(ExtractHostileTest)
#include "tst_extracthostile.moc"
