// guijiqi-bench-content: the search in the attachments' contents on a store
// of BENCH_CONTENT_DOCUMENTS documents (default 100,000), each with one
// attachment of about 10 KB of text, beside a plain substring scan of the
// same texts and the search without the check box; the extraction of a
// 50 MB text PDF by the helper alone and in the shown window's background,
// with the event loop's largest stall; the import of that PDF with the
// content indexer on and off; and what the texts and their index add to the
// store. Every run is a process of its own, one at a time.
//
//   guijiqi-bench-content run --build DIR --work DIR --report FILE [--runs N]
//       generates what is missing, runs every scenario and writes the report.
//   guijiqi-bench-content search|import|extract ARGS...
//       one measured run; prints one line "BENCH key=value ...".

#include "benchdata.h"
#include "childprocess.h"
#include "childrun.h"
#include "contentchild.h"
#include "contentdata.h"
#include "contentreport.h"
#include "scenarios.h"
#include "yardsticks.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace bench {

namespace {

// Also the floor for BENCH_CONTENT_DOCUMENTS, and the base of the import's check: the imported
// document is looked up as KB02 = 1001 and has to be the one row with that number.
constexpr int smallStoreDocuments = 1000;   // the import's and the extraction's store

// Drives the whole benchmark: run() fills in the paths and stores, then each series method builds
// its sides as closures and hands them to measure(), which times them. The closures reach helper,
// big and the other members through this, so those have to be set before a series starts. A failed
// child or a wrong count ends in die(), ahead of the report, which run() writes last.
class ContentBench
{
public:
    // driverMain() fills these in before run(). The two folders are made absolute there, as
    // children get paths built from them; the report's path stays as the user gave it.
    QString buildDir, workDir, reportPath;
    int runs = 7;
    int documents = 100000;

    void run();

private:
    // Names are resolved under root, which is empty until run() has set it.
    QString path(const QString &name) const { return QDir(root).filePath(name); }
    Child spawn(const QString &log, const QStringList &command, const QString &stdinPath = QString());
    ContentSample windowSample(const QString &log, const QStringList &args);
    ContentSample timerSample(const QString &folder, const QString &sql);
    QString sqliteScalar(const QString &storePath, const QString &sql);
    ContentSeries measure(const QString &title, const QVector<ContentSide> &sides, int rounds);

    ContentSeries searchSeries();
    ContentSeries extractionSeries();
    ContentSeries recordingSeries();
    ContentSeries importSeries();
    void xapianSide(ContentRun &result);

    QString root, self, sqlite3, sqlTimer, helper;
    ContentStore big, small;
    QString pdf;
    // Counts the children over all logs, so that no two of them get the same tmp folder.
    int childCounter = 0;
};

// Runs one child to its end. The first folder in its environment is new for each child
// (tmp/helper-1, then tmp/scan-2), while xdg is common to them all; the log is named after the
// kind of run alone, so repeated runs share its path.
Child ContentBench::spawn(const QString &log, const QStringList &command, const QString &stdinPath)
{
    const QString logPath = path(QStringLiteral("logs/%1.log").arg(log));
    const Child c = spawnProcess(command,
                                 offscreenEnvironment(path(QStringLiteral("tmp/%1-%2").arg(log).arg(++childCounter)),
                                                      path(QStringLiteral("xdg"))),
                                 stdinPath, logPath);
    // Callers read the output without looking at the exit code, so a failure has to stop here.
    if (c.exitCode != 0)
        die(QStringLiteral("%1 exited with %2 (see %3)").arg(command.join(QLatin1Char(' '))).arg(c.exitCode).arg(logPath));
    return c;
}

// Starts this same program again with a child's subcommand and takes the time the child measured
// itself. The wall time of the process is left aside, as it would add the window's start and end
// to the step in question.
ContentSample ContentBench::windowSample(const QString &log, const QStringList &args)
{
    const Child c = spawn(log, QStringList{self} + args);
    ContentSample s{0, benchFields(c.out)};
    if (!s.fields.contains(QStringLiteral("ms")))
        die(QStringLiteral("%1: no measurement in the output").arg(log));
    s.ms = s.fields.value(QStringLiteral("ms")).toDouble();
    return s;
}

// Times one statement on the big store with the SQL timer, so without a window. The statement
// comes without its semicolon, which is added here after the shell preamble; the script stays in
// folder afterwards for a look.
ContentSample ContentBench::timerSample(const QString &folder, const QString &sql)
{
    QDir().mkpath(folder);
    const QString script = QDir(folder).filePath(QStringLiteral("script.sql"));
    writeText(script, (QString::fromLatin1(shellPreamble) + sql + QStringLiteral(";\n")).toUtf8());
    const Child c = spawn(QStringLiteral("scan"), {sqlTimer, QDir(big.folder).filePath(QStringLiteral("shuju.db3")), script});
    ContentSample s{0, benchFields(c.out)};
    s.ms = s.fields.value(QStringLiteral("ms")).toDouble();
    return s;
}

// Asks the sqlite3 shell and returns its trimmed output. Several columns come back joined by a
// bar, the shell's default: values 1 and 4096 give "1|4096". The callers' checks depend on that
// form.
QString ContentBench::sqliteScalar(const QString &storePath, const QString &sql)
{
    const Child c = spawnProcess({sqlite3, storePath, sql}, QProcessEnvironment::systemEnvironment().toStringList(),
                                 QString(), path(QStringLiteral("logs/sqlite3.log")));
    if (c.exitCode != 0)
        die(QStringLiteral("sqlite3 failed on %1: %2").arg(storePath, sql));
    return QString::fromUtf8(c.out).trimmed();
}

// Runs the sides in rounds and gathers their samples by id, so ids must differ within a series or
// two sides would share one list.
ContentSeries ContentBench::measure(const QString &title, const QVector<ContentSide> &sides, int rounds)
{
    std::printf("%s: ", title.toUtf8().constData());
    std::fflush(stdout);
    ContentSeries series{title, sides, {}, {}};
    measureInRounds(sides.size(), rounds, [&](int index, bool warmUp) {
        // A warm-up run goes through the same checks as the others, since those sit inside the
        // side's own function; just its sample is dropped.
        const ContentSample sample = sides.at(index).run();
        if (!warmUp)
            series.samples[sides.at(index).id] << sample;
    });
    for (const ContentSide &side : sides)
        std::printf(" %s %.1f", side.id.toUtf8().constData(), series.ms(side.id));
    std::printf(" ms\n");
    std::fflush(stdout);
    return series;
}

// Turns abc into the quoted pattern %abc%. The fragment must hold no % or _, which LIKE reads as
// wildcards; otherwise the count could differ from instr()'s for the same fragment.
QString likeLiteral(const QString &fragment)
{
    return sqlLiteral(QLatin1Char('%') + fragment + QLatin1Char('%'));
}

// Times the window's search for several fragments beside two plain scans of the texts, and holds
// each count against big.meta. A fragment added here also belongs in the list run() passes to
// addShares(): with no entry in the meta data the expected count is an empty string and the search
// is refused.
ContentSeries ContentBench::searchSeries()
{
    const QString storeFolder = big.folder;
    const auto search = [&](const QString &id, const QString &fragments, bool inContents) {
        // Captured by value, because id, fragments and inContents are parameters of the outer
        // lambda and gone by the time measure() runs the side.
        return ContentSide{id, [=] {
            // The same range of dates as in runStoreQuery(), whose counts run() compares with the
            // same entries.
            QStringList args{QStringLiteral("search"), storeFolder, QStringLiteral("1960-01-01"),
                             QStringLiteral("2025-12-31"), QString(), fragments};
            if (inContents)
                args << QStringLiteral("contents");
            args << QStringLiteral("helper=") + helper;
            ContentSample s = windowSample(QStringLiteral("search-") + id, args);
            // For the fragment abc this reads checked:abc with the contents searched and
            // unchecked:abc without. The counts are compared as text, so both must be plain
            // digits.
            const QString expected =
                big.meta.value((inContents ? QStringLiteral("checked:") : QStringLiteral("unchecked:")) + fragments);
            if (s.fields.value(QStringLiteral("count")) != expected)
                die(QStringLiteral("search %1: the program counted %2 documents, the texts hold %3")
                        .arg(id, s.fields.value(QStringLiteral("count")), expected));
            return s;
        }};
    };
    // A scan counts rows of ATTACHMENT_TEXT, not documents, hence an expected value of its own
    // under texts:. That value belongs to shortFragment(), so a condition passed in here has to
    // look for that fragment.
    const auto scan = [&](const QString &id, const QString &condition) {
        return ContentSide{id, [=] {
            ContentSample s = timerSample(path(QStringLiteral("runs/") + id),
                                          QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT WHERE ") + condition);
            const QString expected = big.meta.value(QStringLiteral("texts:") + shortFragment());
            if (s.fields.value(QStringLiteral("first_line")) != expected)
                die(QStringLiteral("scan %1 counted %2 texts, the texts hold %3")
                        .arg(id, s.fields.value(QStringLiteral("first_line")), expected));
            return s;
        }};
    };
    // The q- sides pick query shapes by position (0, 2, 5 and 6), so a change to the order of
    // queryShapes() would put these ids on other queries without a word.
    return measure(QStringLiteral("Search, %L1 documents").arg(documents),
                   {search(QStringLiteral("short"), shortFragment(), true),
                    search(QStringLiteral("three"), threeFragments(), true),
                    search(QStringLiteral("long"), longFragment(), true),
                    search(QStringLiteral("common1"), commonFragments().at(0), true),
                    search(QStringLiteral("common2"), commonFragments().at(1), true),
                    search(QStringLiteral("unchecked"), shortFragment(), false),
                    search(QStringLiteral("q-one"), queryShapes().at(0).fragments, true),
                    search(QStringLiteral("q-rare"), queryShapes().at(2).fragments, true),
                    search(QStringLiteral("q-english"), queryShapes().at(5).fragments, true),
                    search(QStringLiteral("q-none"), queryShapes().at(6).fragments, true),
                    scan(QStringLiteral("like"), QStringLiteral("CONTENT LIKE ") + likeLiteral(shortFragment())),
                    scan(QStringLiteral("instr"),
                         QStringLiteral("instr(CONTENT, %1) > 0").arg(sqlLiteral(shortFragment())))},
                   runs);
}

// Compares the helper run alone with the same extraction by the shown window's indexer. The
// document is filed once, in a copy of the small store, which keeps the small store at its
// generated number of documents for the import that follows.
ContentSeries ContentBench::extractionSeries()
{
    // The small store with the PDF's document filed and waiting for its text.
    const QString waitingStore = path(QStringLiteral("runs/extract-store/shuju.db3"));
    QDir(QFileInfo(waitingStore).path()).removeRecursively();
    QDir().mkpath(QFileInfo(waitingStore).path());
    copySynced(QDir(small.folder).filePath(QStringLiteral("shuju.db3")), waitingStore);
    fileWaitingDocument(waitingStore, pdf);
    const qint64 pdfBytes = QFileInfo(pdf).size();

    // Here the measured time is the whole process from start to end, as the helper is a plain
    // command that writes the text to its standard output; the size of that output is the text's
    // size in bytes.
    ContentSide alone{QStringLiteral("helper"), [=] {
        const Child c = spawn(QStringLiteral("helper"), {helper, pdf, QStringLiteral("pdf")});
        ContentSample s{c.wallMs, {}};
        s.fields.insert(QStringLiteral("text_bytes"), QString::number(c.out.size()));
        return s;
    }};
    ContentSide window{QStringLiteral("window"), [=] {
        const QString folder = path(QStringLiteral("runs/extract"));
        // Each run needs a fresh copy of the waiting store: the run before has recorded the text,
        // and on its store the indexer would find nothing left to extract.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        copySynced(waitingStore, QDir(folder).filePath(QStringLiteral("shuju.db3")));
        ContentSample s = windowSample(QStringLiteral("extract"),
                                       {QStringLiteral("extract"), folder, QStringLiteral("helper=") + helper});
        // The PDF's document was filed last and so has the highest rowid. The cast to BLOB makes
        // length() count bytes instead of characters: 项目 is 2 characters but 6 bytes in UTF-8.
        // That gives the same unit as the helper's output size.
        const QString recorded = sqliteScalar(QDir(folder).filePath(QStringLiteral("shuju.db3")),
            QStringLiteral("SELECT STATUS, length(CAST(CONTENT AS BLOB)), REASON FROM ATTACHMENT_TEXT "
                           "WHERE T2ROWID = (SELECT max(rowid) FROM T2)"));
        // STATUS comes first, so a recorded text reads like "text|5000|". With another status the
        // message shows the whole row, REASON included.
        if (!recorded.startsWith(QStringLiteral("text|")))
            die(QStringLiteral("the window recorded no text for the PDF: ") + recorded);
        // The second column, 5000 in "text|5000|".
        s.fields.insert(QStringLiteral("text_bytes"), recorded.section(QLatin1Char('|'), 1, 1));
        return s;
    }};
    ContentSeries s = measure(QStringLiteral("Extraction of a %1 MB text PDF").arg(pdfBytes / 1048576.0, 0, 'f', 1),
                              {alone, window}, runs);
    s.facts.insert(QStringLiteral("pdf_bytes"), QString::number(pdfBytes));
    return s;
}

// The window's actions while a long text is written: 14 MB of Chinese text
// of 3,000 characters at random (every pair nearly new: the most an index
// takes), and the PDF.
ContentSeries ContentBench::recordingSeries()
{
    const QString longText = path(QStringLiteral("runs/长文本.txt"));
    {
        // The fixed seed gives the same text in each run of the benchmark, so that reports can be
        // compared.
        QRandomGenerator random(28);
        QString text;
        // The characters lie between U+4E00 and U+59B7 and take three bytes each in UTF-8, so
        // 14680064 / 3 = 4893354 characters make a file of 14680062 bytes, just under 14 MB.
        text.reserve(14 * 1024 * 1024 / 3);
        while (text.size() < 14 * 1024 * 1024 / 3)
            text += QChar(0x4E00 + int(random.bounded(3000)));
        // The file is closed, and so flushed, at the end of this block, before side() files it as
        // an attachment.
        QFile file(longText);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
            die(QStringLiteral("cannot write ") + longText);
    }
    // Prepares one waiting store for an attachment and returns two sides on it, such as
    // text-recording and text-extract. The preparation happens once, outside the timed functions.
    const auto side = [&](const QString &id, const QString &attachment) {
        const QString waitingStore = path(QStringLiteral("runs/recording-store-%1/shuju.db3").arg(id));
        QDir(QFileInfo(waitingStore).path()).removeRecursively();
        QDir().mkpath(QFileInfo(waitingStore).path());
        copySynced(QDir(small.folder).filePath(QStringLiteral("shuju.db3")), waitingStore);
        fileWaitingDocument(waitingStore, attachment);
        // The actions, and apart from them the memory, which they would
        // add to (检查 reads every attachment).
        const auto run = [=](const QString &child) {
            // The sides can share the folder runs/recording because they run one after another and
            // each starts by emptying it; the copy that follows puts the attachment back to
            // waiting.
            return ContentSide{id + QLatin1Char('-') + child, [=] {
                const QString folder = path(QStringLiteral("runs/recording"));
                QDir(folder).removeRecursively();
                QDir().mkpath(folder);
                copySynced(waitingStore, QDir(folder).filePath(QStringLiteral("shuju.db3")));
                return windowSample(QStringLiteral("recording-") + id,
                                    {child, folder, QStringLiteral("helper=") + helper});
            }};
        };
        return QVector<ContentSide>{run(QStringLiteral("recording")), run(QStringLiteral("extract"))};
    };
    return measure(QStringLiteral("The window's actions while a long text is recorded"),
                   side(QStringLiteral("text"), longText) + side(QStringLiteral("pdf"), pdf), std::max(3, runs / 2));
}

// Imports the PDF into a fresh copy of the small store, with the real helper and with one that
// does not exist, so that the difference is the indexer's part.
ContentSeries ContentBench::importSeries()
{
    const qint64 bytes = QFileInfo(pdf).size();
    const auto import = [&](const QString &id, bool indexer) {
        return ContentSide{id, [=] {
            const QString folder = path(QStringLiteral("runs/import-") + id);
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            const QString store = QDir(folder).filePath(QStringLiteral("shuju.db3"));
            copySynced(QDir(small.folder).filePath(QStringLiteral("shuju.db3")), store);
            // Off: a helper that is not there, so that the indexer extracts nothing.
            const QString used = indexer ? helper : QDir(folder).filePath(QStringLiteral("no-helper"));
            ContentSample s = windowSample(QStringLiteral("import-") + id,
                                           {QStringLiteral("import"), folder, pdf, QStringLiteral("helper=") + used});
            // The new document must have exactly one attachment, as long as the PDF. With no row
            // at all sum() is NULL and the shell prints "0|", which fails the comparison too.
            const QString stored = sqliteScalar(store, QStringLiteral("SELECT count(*), sum(length(SHUJU)) FROM T2 WHERE KB02 = %1")
                                                           .arg(smallStoreDocuments + 1));
            if (stored != QStringLiteral("1|%1").arg(bytes))
                die(QStringLiteral("import %1 did not store the attachment: %2").arg(id, stored));
            return s;
        }};
    };
    // Three times the rounds: the two sides differ by less than a run's spread.
    return measure(QStringLiteral("Import of the %1 MB PDF").arg(bytes / 1048576.0, 0, 'f', 1),
                   {import(QStringLiteral("on"), true), import(QStringLiteral("off"), false)}, 3 * runs);
}

// The yardstick: the big store's documents in Xapian, indexed once and kept
// beside the store, and the query shapes timed there, warm, in one process.
void ContentBench::xapianSide(ContentRun &result)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    const QString script = QDir(QStringLiteral(BENCH_SOURCE_DIR)).filePath(QStringLiteral("xapianyardstick.py"));
    const QString folder = QDir(big.folder).filePath(QStringLiteral("xapian"));
    // This decides about the message alone; the script's index command is started in either case.
    if (!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("done")))) {
        std::printf("Indexing the store in Xapian ...\n");
        std::fflush(stdout);
    }
    spawn(QStringLiteral("xapian-index"), {python, script, QStringLiteral("index"),
                                           QDir(big.folder).filePath(QStringLiteral("shuju.db3")), folder});
    // The marker's content goes into the report; if it cannot be opened, that entry stays empty.
    QFile done(QDir(folder).filePath(QStringLiteral("done")));
    if (done.open(QIODevice::ReadOnly))
        result.xapianIndex = QString::fromUtf8(done.readAll()).trimmed();
    for (const QFileInfo &f : QDir(QDir(folder).filePath(QStringLiteral("db"))).entryInfoList(QDir::Files))
        result.xapianBytes += f.size();
    // The folder and the number of runs come first, then one argument for each query shape.
    QStringList args{python, script, QStringLiteral("query"), folder, QString::number(runs)};
    for (const QueryShape &shape : queryShapes())
        args << shape.fragments;
    const Child c = spawn(QStringLiteral("xapian-query"), args);
    // A line a query.
    for (const QByteArray &line : c.out.split('\n')) {
        // Pieces without fields, such as the empty one after the last line break, are skipped. The
        // rest are filed under their query field, which must repeat the fragments exactly, as the
        // output below looks them up by that text.
        const QMap<QString, QString> fields = benchFields(line);
        if (!fields.isEmpty())
            result.xapian.insert(fields.value(QStringLiteral("query")), fields);
    }
    const Child version = spawn(QStringLiteral("xapian-version"),
                                {python, QStringLiteral("-c"), QStringLiteral("import xapian; print(xapian.version_string())")});
    result.xapianVersion = QString::fromUtf8(version.out).trimmed();
    std::printf("Xapian:");
    for (const QueryShape &shape : queryShapes())
        std::printf(" %s %s/%s ms", shape.fragments.toUtf8().constData(),
                    result.xapian.value(shape.fragments).value(QStringLiteral("and_ms")).toUtf8().constData(),
                    result.xapian.value(shape.fragments).value(QStringLiteral("phrase_ms")).toUtf8().constData());
    std::printf("\n");
}

// The store file's size and modification time: the searches must leave it as it is.
QString fileState(const QString &file)
{
    struct stat st{};
    if (stat(QFile::encodeName(file).constData(), &st) != 0)
        return QString();
    // Good for comparing two states, not for reading as a time: the nanoseconds are not padded, so
    // 5 ns after second 100 reads 100.5.
    return QStringLiteral("%1/%2.%3").arg(st.st_size).arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec);
}

// Order matters here: paths first, then emptied run folders, then the stores and the PDF, and the
// measurements last. The searches run on the big store itself, the later series on copies of the
// small one.
void ContentBench::run()
{
    QElapsedTimer clock;
    clock.start();
    ContentRun result;
    result.started = QDateTime::currentDateTime().toString(Qt::ISODate);
    result.startLoad = loadAverage();
    result.runs = runs;
    // Needed before the first call of path().
    root = QDir(workDir).filePath(QStringLiteral("content"));
    self = QCoreApplication::applicationFilePath();
    sqlTimer = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("guijiqi-sqltimer"));
    helper = QDir(buildDir).filePath(QStringLiteral("program/guijiqi-extract"));
    sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty())
        die(QStringLiteral("sqlite3 is not installed"));
    // Checked before the stores are generated, so that a missing program shows at once and not
    // after that work.
    for (const QString &f : {sqlTimer, helper}) {
        if (!QFileInfo(f).isExecutable())
            die(f + QStringLiteral(" is missing: build first"));
    }
    // The generated stores and the PDF stay; what runs leave does not.
    for (const char *sub : {"runs", "logs", "tmp", "xdg"}) {
        QDir(path(QString::fromLatin1(sub))).removeRecursively();
        QDir().mkpath(path(QString::fromLatin1(sub)));
    }
    // Mode 0700, whatever the umask gave the new folder; the XDG specification asks this of a
    // runtime directory.
    QFile::setPermissions(path(QStringLiteral("xdg")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    big = contentStore(root, documents, sqlite3);
    // Gathers the fragments of searchSeries() and of the store queries, whose true counts are
    // needed as expected values.
    QStringList shares{shortFragment(), threeFragments(), longFragment()};
    shares += commonFragments();
    for (const QueryShape &shape : queryShapes())
        shares << shape.fragments;
    addShares(big, shares);
    small = contentStore(root, smallStoreDocuments, sqlite3);
    // The folder carries the format number, so a change of contentFormat leads to a new PDF: with
    // number 4, pdf-f4 is kept and pdf-f3 removed.
    const QString pdfFolder = QStringLiteral("pdf-f%1").arg(contentFormat);
    for (const QString &old : QDir(root).entryList({QStringLiteral("pdf-f*")}, QDir::Dirs)) {
        if (old != pdfFolder)
            QDir(path(old)).removeRecursively();
    }
    pdf = path(pdfFolder + QStringLiteral("/项目建设资料汇编.pdf"));
    if (!QFileInfo::exists(pdf)) {
        std::printf("Generating the text PDF ...\n");
        std::fflush(stdout);
    }
    writeTextPdf(pdf, importSize);

    const QString bigStore = QDir(big.folder).filePath(QStringLiteral("shuju.db3"));
    // Taken after contentStore() and addShares(), so that what the preparation writes does not
    // count as a change by the searches.
    const QString before = fileState(bigStore);
    result.search = searchSeries();
    // Looked at right after the window's searches and again after the store queries; the second
    // look is joined with this result, so a change found here cannot be lost.
    result.storeUnchanged = fileState(bigStore) == before;
    xapianSide(result);
    // The store's part of each query shape, without the window.
    for (const QueryShape &shape : queryShapes()) {
        // One child does all the runs of a shape and reports its own figures, so it is started
        // once per shape and not through measure().
        const Child c = spawn(QStringLiteral("storequery"), {self, QStringLiteral("storequery"), big.folder,
                                                             QString::number(runs), shape.fragments});
        result.storeQuery.insert(shape.fragments, benchFields(c.out));
        if (result.storeQuery.value(shape.fragments).value(QStringLiteral("count"))
            != big.meta.value(QStringLiteral("checked:") + shape.fragments))
            die(QStringLiteral("the store counted %1 documents for %2, the texts hold %3")
                    .arg(result.storeQuery.value(shape.fragments).value(QStringLiteral("count")), shape.fragments,
                         big.meta.value(QStringLiteral("checked:") + shape.fragments)));
    }
    result.storeUnchanged = result.storeUnchanged && fileState(bigStore) == before;
    result.extraction = extractionSeries();
    result.recording = recordingSeries();
    result.import = importSeries();

    result.store = big.meta;
    result.documents = documents;
    result.endLoad = loadAverage();
    result.runSeconds = clock.elapsed() / 1000.0;
    result.sqlite3 = sqlite3;
    writeContentReport(reportPath, result);
    std::printf("Report written to %s (%.0f s)\n", reportPath.toUtf8().constData(), result.runSeconds);
}

// Reads the command line and the environment, then runs the benchmark. A QCoreApplication is
// enough, since the windows are opened in the children.
int driverMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("run"), QStringLiteral("run the benchmark"));
    const QCommandLineOption build(QStringLiteral("build"), QStringLiteral("build folder"), QStringLiteral("dir"));
    const QCommandLineOption work(QStringLiteral("work"), QStringLiteral("work folder (its content/ kept)"),
                                  QStringLiteral("dir"));
    const QCommandLineOption reportFile(QStringLiteral("report"), QStringLiteral("report to write"), QStringLiteral("file"));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("measured runs per side"), QStringLiteral("n"),
                                  QStringLiteral("7"));
    parser.addOptions({build, work, reportFile, runs});
    parser.process(app);
    // showHelp() ends the process, here with exit code 2, so the code below can count on all three
    // paths.
    if (!parser.isSet(build) || !parser.isSet(work) || !parser.isSet(reportFile))
        parser.showHelp(2);

    ContentBench bench;
    bench.buildDir = QFileInfo(parser.value(build)).absoluteFilePath();
    bench.workDir = QFileInfo(parser.value(work)).absoluteFilePath();
    bench.reportPath = parser.value(reportFile);
    // At least five runs: --runs 3 gives 5, and so does a value that is no number, which toInt()
    // turns into 0.
    bench.runs = std::max(5, parser.value(runs).toInt());
    // An unset or empty variable keeps the default; 200 or a value that is no number gives 1000
    // documents.
    const QByteArray size = qgetenv("BENCH_CONTENT_DOCUMENTS");
    if (!size.isEmpty())
        bench.documents = std::max(smallStoreDocuments, size.toInt());
    bench.run();
    return 0;
}

} // namespace

} // namespace bench

int main(int argc, char *argv[])
{
    // One program plays both parts. The driver must be told apart before any application object
    // exists, because it creates its own; other arguments go to runChild(), whose names below must
    // match those that windowSample() and run() pass.
    if (argc > 1 && qstrcmp(argv[1], "run") == 0)
        return bench::driverMain(argc, argv);
    return bench::runChild(argc, argv,
                           {{"search", bench::runSearch}, {"import", bench::runImport}, {"extract", bench::runExtract},
                            {"recording", bench::runRecording}, {"storequery", bench::runStoreQuery}},
                           300000);
}
