// guijiqi-bench-ocr: OCR and the background extraction of a backlog, each
// beside a yardstick run on the same files in the same run.
//   speed     pages per second of the helper with --ocr (one core,
//             OMP_THREAD_LIMIT=1, as the window runs it) against Debian's
//             tesseract command: an A4 page, a small noisy JPEG notice and a
//             scanned PDF of three pages;
//   backlog   attachments per second of the window's content indexer working
//             through N text PDFs filed in a store, against pdftotext run by
//             xargs -P on the same files;
//   accuracy  the character error rate and the share of the 2- and
//             4-character words a search would find, on pages made from known
//             text, clean and degraded as a photo or cheap scan.
//
//   guijiqi-bench-ocr run --build DIR --work DIR --report FILE [--notes FILE] [--only GROUPS]
//                         [--runs N] [--pages N] [--backlog N] [--jobs N]
//   guijiqi-bench-ocr extract FOLDER helper=PATH
//       one measured run of the indexer (contentchild.cpp).

#include "childprocess.h"
#include "childrun.h"
#include "contentchild.h"
#include "ocrreport.h"

#include "documentstore.h"
#include "storefile.h"
#include "tinicfgdatamodule.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>

#include "contentdata.h"
#include "contentindexer.h"
#include "extractfiles.h"
#include "ocr.h"
#include "ocrcorpus.h"

#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

// One run of the benchmark. driverMain fills the public options and calls run(), which sets root
// and the program paths before any group starts; each group then adds its figures to result, which
// is turned into text at the end. The private methods rely on that order, since path(), spawn()
// and the commands are built from those fields.
class OcrBench
{
public:
    QString buildDir, workDir, reportPath, notesPath;
    // Empty means every group. A non-empty list also keeps run() from writing the report.
    QStringList only;
    int runs = 3;
    int pages = 20;
    int backlog = 200;
    // Used twice: as the process count of the first pdftotext yardstick and as the limit of
    // inParallel().
    int jobs = 6;

    void run();

private:
    // Relative to root, so it gives a usable path only once run() has set root.
    QString path(const QString &name) const { return QDir(root).filePath(name); }
    // The name must match exactly; a name in only that fits no group runs nothing.
    bool wanted(const char *group) const { return only.isEmpty() || only.contains(QLatin1String(group)); }
    QStringList ocrEnvironment() const;
    // Runs one command to its end, with its messages in logs/LOG.log, and treats a bad exit code
    // as the end of the benchmark, so callers use the timing without checking it.
    Child spawn(const QString &log, const QStringList &command);
    // The commands, jobs at a time; each one's standard output, in order.
    QList<QByteArray> inParallel(const QList<QStringList> &commands);

    void speed();
    void backlogThroughput();
    void accuracy();

    QString root, self, helper, tesseract, pdftotext;
    OcrResult result;
};

QStringList OcrBench::ocrEnvironment() const
{
    // Starts from the caller's own environment, so that PATH and the locale reach the child and
    // the thread limit is the single difference.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // One core for the engine, as the window's extraction job sets it.
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    return env.toStringList();
}

Child OcrBench::spawn(const QString &log, const QStringList &command)
{
    // Measurements that share a log name share the file: all rounds of one side of the speed group
    // name the same one.
    const QString logPath = path(QStringLiteral("logs/%1.log").arg(log));
    const Child c = spawnProcess(command, ocrEnvironment(), QString(), logPath);
    // The helper's OCR outcomes are 0 (text) and 13 (partial); anything else
    // is a failed measurement.
    if (c.exitCode != 0 && c.exitCode != 13)
        die(QStringLiteral("%1 exited with %2 (see %3)").arg(command.join(QLatin1Char(' '))).arg(c.exitCode).arg(logPath));
    return c;
}

// A sliding window of processes: it is filled up to jobs, then the oldest one is waited for and
// its place refilled. Results are stored by command index, so the caller can compute where each
// answer lies whatever order the processes finish in.
QList<QByteArray> OcrBench::inParallel(const QList<QStringList> &commands)
{
    // Filled with empty entries first, because the results are assigned by index below.
    QList<QByteArray> out;
    for (int i = 0; i < commands.size(); ++i)
        out << QByteArray();
    // Each process with the index of its command, which is needed for its slot in out and for the
    // message on failure.
    QList<QPair<int, QProcess *>> running;
    int next = 0;
    // Built once for all the processes, as the QProcessEnvironment that QProcess takes;
    // ocrEnvironment() gives the same settings as a string list for spawnProcess.
    const QProcessEnvironment env = [] {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
        return e;
    }();
    // Two conditions, since the last processes are still running when the last command has been
    // started.
    while (next < commands.size() || !running.isEmpty()) {
        while (next < commands.size() && running.size() < jobs) {
            auto *p = new QProcess;
            p->setProcessEnvironment(env);
            // Several processes write to this one log at a time; without Append each start would
            // truncate what the others had written.
            p->setStandardErrorFile(path(QStringLiteral("logs/accuracy.log")), QIODevice::Append);
            p->start(commands.at(next).first(), commands.at(next).mid(1));
            // The increment comes last: the lines above still need next as the index of the
            // command being started.
            running << qMakePair(next++, p);
        }
        // Always the oldest, even if a later one has finished. No event loop runs here, so the
        // others' output stays in their pipes until their turn; a page of about 40 lines of 40
        // characters at three bytes each is only some 5 KB.
        QPair<int, QProcess *> first = running.takeFirst();
        // Ten minutes for one page. A program that could not be started also makes waitForFinished
        // return false. Only exit code 0 passes here, while spawn() takes 13 as well.
        if (!first.second->waitForFinished(600000) || first.second->exitCode() != 0)
            die(QStringLiteral("%1 failed").arg(commands.at(first.first).join(QLatin1Char(' '))));
        out[first.first] = first.second->readAllStandardOutput();
        delete first.second;
    }
    return out;
}

// The same pages, read by each side one process at a time, the sides taking
// turns; the median of runs runs after a warm-up of each.
void OcrBench::speed()
{
    QDir().mkpath(path(QStringLiteral("speed")));
    // Number 0 is even, so this page is Chinese alone, as the title of its case says.
    const KnownPage a4 = knownPage(0);
    const QString a4Png = path(QStringLiteral("speed/a4.png"));
    writeText(a4Png, png(a4.image));
    const QString notice = path(QStringLiteral("speed/notice.jpg"));
    writeText(notice, degraded(smallNotice().image));
    QList<QImage> scans;
    QStringList scanPngs;
    // Pages 1 to 3 use each of the three fonts once; 1 and 3 are mixed text, 2 is Chinese alone.
    for (int i = 1; i <= 3; ++i) {
        scans << knownPage(i).image;
        scanPngs << path(QStringLiteral("speed/scan-%1.png").arg(i));
        writeText(scanPngs.last(), png(scans.last()));
    }
    const QString scanned = path(QStringLiteral("speed/scanned.pdf"));
    // Made from the same images as the PNGs above, so that both sides read the same three pages.
    writeText(scanned, extractfiles::scannedPdf(scans));
    // tesseract reads a list of pictures in one process, as the helper reads
    // the PDF's pages with one loaded model.
    const QString scanList = path(QStringLiteral("speed/scans.txt"));
    writeText(scanList, (scanPngs.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());

    // What each side is given: file and type go to the helper, tesseractInput to the command. They
    // name the same file except for the PDF, where the command gets the list of PNGs.
    struct Case
    {
        QString title, file, type, tesseractInput;
        int pages;
    };
    const QList<Case> cases{
        {QStringLiteral("A4 page at 300 dpi, 40 lines of Chinese (PNG)"), a4Png, QStringLiteral("png"), a4Png, 1},
        {QStringLiteral("Small noisy notice, 900 × 420 (JPEG q65)"), notice, QStringLiteral("jpg"), notice, 1},
        {QStringLiteral("Scanned PDF, 3 A4 pages at 300 dpi (tesseract: the 3 PNGs)"), scanned, QStringLiteral("pdf"),
         scanList, 3},
    };
    for (const Case &c : cases) {
        std::printf("OCR speed, %s: ", c.title.toUtf8().constData());
        // The title has no newline yet, so it could sit in the buffer through all the rounds
        // without this flush.
        std::fflush(stdout);
        const QStringList helperCommand{helper, QStringLiteral("--ocr"), c.file, c.type};
        // The single dash as output name sends the text to standard output instead of a file.
        const QStringList tesseractCommand{tesseract, c.tesseractInput, QStringLiteral("-"), QStringLiteral("-l"),
                                           QStringLiteral("chi_sim+eng"), QStringLiteral("--oem"), QStringLiteral("1"),
                                           QStringLiteral("--psm"), QStringLiteral("3")};
        QVector<double> helperMs, tesseractMs;
        // Side 0 is the helper, side 1 the command. The warm-up's time is dropped here, so each
        // vector ends with the measured runs alone.
        measureInRounds(2, runs, [&](int side, bool warmUp) {
            const Child child = side == 0 ? spawn(QStringLiteral("speed-helper"), helperCommand)
                                          : spawn(QStringLiteral("speed-tesseract"), tesseractCommand);
            if (!warmUp)
                (side == 0 ? helperMs : tesseractMs) << child.wallMs;
        });
        std::printf("\n");
        // The page count goes along with the medians because the report derives pages per second
        // from it.
        result.speed << SpeedRow{c.title, c.pages, median(helperMs), median(tesseractMs)};
    }
}

// N PDFs of three pages with a text layer, filed in a fresh store and waiting
// for their text; the window's indexer extracts and records them all.
void OcrBench::backlogThroughput()
{
    const QString pdfs = path(QStringLiteral("backlog/pdfs"));
    // Removed before the folders are made, so that neither PDFs nor a store of an earlier run
    // remain; the store below has to start with this run's documents only.
    QDir(path(QStringLiteral("backlog"))).removeRecursively();
    QDir().mkpath(pdfs);
    QStringList files;
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSize(11);
    for (int i = 0; i < backlog; ++i) {
        files << QDir(pdfs).filePath(QStringLiteral("资料%1.pdf").arg(i + 1, 4, 10, QLatin1Char('0')));
        QPdfWriter writer(files.last());
        writer.setCreator(QStringLiteral("guijiqi-bench-ocr"));
        // Set before the painter starts and before width() and height() are read, since those are
        // counted in dots of this resolution.
        writer.setResolution(300);
        // Declared after writer and so destroyed before it at the end of each round of the loop,
        // which finishes the PDF. The sizes and contents read further down depend on complete
        // files.
        QPainter painter(&writer);
        painter.setFont(font);
        // A seed per file keeps the texts different; the range starting at 200000 stays apart from
        // knownPage's, which starts at 100000.
        const QString text = attachmentText(200000 + i);
        const QStringList paragraphs = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QRect area(0, 0, writer.width(), writer.height());
        for (int page = 0; page < 3; ++page) {
            // The writer begins with a page already open, so a new one is asked for only between
            // pages.
            if (page > 0)
                writer.newPage();
            // The paragraphs are shared out by integer division: 12 of them give starts 0, 4 and 8
            // with four on each page.
            painter.drawText(area, Qt::TextWordWrap,
                             paragraphs.mid(page * paragraphs.size() / 3, paragraphs.size() / 3).join(QLatin1Char('\n')));
        }
    }
    qint64 bytes = 0;
    for (const QString &f : files)
        bytes += QFileInfo(f).size();

    const QString store = path(QStringLiteral("backlog/store/shuju.db3"));
    QDir().mkpath(QFileInfo(store).path());
    QString error;
    if (!createStoreFile(store, &error))
        die(QStringLiteral("cannot create %1: %2").arg(store, error));
    storeModule()->openDatabase(store);
    // Each PDF becomes the single attachment of its own document, so the number of texts to expect
    // afterwards equals backlog.
    for (const QString &f : files) {
        QFile file(f);
        if (!file.open(QIODevice::ReadOnly))
            die(QStringLiteral("cannot read ") + f);
        const QByteArray content = file.readAll();
        qint64 key = -1;
        if (!fileNewDocument({QFileInfo(f).completeBaseName(), QStringLiteral("待提取文字"), QDate(2025, 12, 1),
                              {NewAttachment{QFileInfo(f).fileName(), content, content.size()}}},
                             &key, &error))
            die(QStringLiteral("filing %1 failed: %2").arg(f, error));
    }
    // The filing is over and the module released before the rounds below start copying the store
    // file.
    deleteStoreModule();
    const QString list = path(QStringLiteral("backlog/list.txt"));
    writeText(list, (files.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    // The helper's arguments, FILE and TYPE, two lines each.
    const QString helperList = path(QStringLiteral("backlog/helper-list.txt"));
    QByteArray pairs;
    for (const QString &f : files)
        pairs += (f + QStringLiteral("\npdf\n")).toUtf8();
    // Read by xargs with two arguments per process, which turns each pair of lines into one call
    // of the helper.
    writeText(helperList, pairs);
    // Also the process count of two yardsticks below, so that the window is compared at equal
    // parallelism.
    const int helpers = ContentIndexer::helperCount();

    // Counts the attachments whose text is recorded in a store. It gives -1 if the store can't be
    // opened or queried, which never equals backlog (at least 1), so a failed check stops the run
    // like a wrong count.
    const auto recorded = [](const QString &storePath) {
        int count = -1;
        {
            // The inner block ends the life of db and q before removeDatabase; Qt requires that no
            // connection object or query still uses the name being removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("backlog-check"));
            db.setDatabaseName(storePath);
            QSqlQuery q(db);
            if (db.open() && q.exec(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT WHERE STATUS = 'text'")) && q.next())
                count = q.value(0).toInt();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("backlog-check"));
        return count;
    };

    std::printf("Backlog of %d text PDFs: ", backlog);
    std::fflush(stdout);
    // The window; pdftotext on jobs cores, on one, on as many as the window
    // runs helpers; the helper alone on as many, on one.
    QVector<QVector<double>> ms_(6);
    const auto xargs = [&](const QString &log, const QString &from, int perRun, int processes, const QString &program) {
        // Splitting at newlines alone keeps a path with spaces whole. xargs exits with a non-zero
        // code when one of its commands fails, so spawn() ends the run instead of timing
        // incomplete work.
        return spawn(log, {QStandardPaths::findExecutable(QStringLiteral("xargs")), QStringLiteral("-d"), QStringLiteral("\n"),
                           QStringLiteral("-a"), from, QStringLiteral("-n"), QString::number(perRun), QStringLiteral("-P"),
                           QString::number(processes), program}).wallMs;
    };
    // The side number is both the index into ms_ and the choice of command, so the order in the
    // comment above, these branches and the BacklogRow below have to change together.
    measureInRounds(6, runs, [&](int side, bool warmUp) {
        double ms = 0;
        if (side == 0) {
            // A new copy of the store for every round: the run before has recorded its texts in
            // its own copy, and the indexer would find nothing left to do there.
            const QString folder = path(QStringLiteral("backlog/run"));
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            copySynced(store, QDir(folder).filePath(QStringLiteral("shuju.db3")));
            // This same executable started again with "extract", which main() hands to runExtract.
            const Child c = spawnProcess({self, QStringLiteral("extract"), folder, QStringLiteral("helper=") + helper},
                                         offscreenEnvironment(path(QStringLiteral("tmp/extract")), path(QStringLiteral("xdg"))),
                                         QString(), path(QStringLiteral("logs/backlog-window.log")));
            const QMap<QString, QString> fields = benchFields(c.out);
            if (c.exitCode != 0 || !fields.contains(QStringLiteral("ms")))
                die(QStringLiteral("the backlog's window run failed (see logs/backlog-window.log)"));
            // Checked after each round, warm-up included: a quick time counts for nothing if some
            // texts are missing from the store.
            const int texts = recorded(QDir(folder).filePath(QStringLiteral("shuju.db3")));
            if (texts != backlog)
                die(QStringLiteral("the window recorded %1 texts of %2").arg(texts).arg(backlog));
            // The time the child measured itself, not the wall time of its process. The yardsticks
            // below use the wall time of the whole xargs run.
            ms = fields.value(QStringLiteral("ms")).toDouble();
        } else if (side <= 3) {
            // Side 1 runs jobs processes, side 2 one, side 3 as many as the window has helpers.
            ms = xargs(QStringLiteral("backlog-pdftotext"), list, 1, side == 1 ? jobs : side == 2 ? 1 : helpers, pdftotext);
        } else {
            // Side 4 runs as many as the window has helpers, side 5 one.
            ms = xargs(QStringLiteral("backlog-helper"), helperList, 2, side == 4 ? helpers : 1, helper);
        }
        if (!warmUp)
            ms_[side] << ms;
    });
    std::printf("\n");
    // The literal 3 is the number of pages drawn into each PDF above. The medians follow the order
    // of the sides, 0 to 5.
    result.backlog = BacklogRow{backlog, 3, bytes, helpers, median(ms_[0]), median(ms_[1]), median(ms_[2]),
                                median(ms_[3]), median(ms_[4]), median(ms_[5])};
}

// Every page clean (PNG) and degraded (JPEG), read by the helper as the
// window reads a picture, and by the tesseract command; jobs at a time.
void OcrBench::accuracy()
{
    QDir().mkpath(path(QStringLiteral("accuracy")));
    QList<KnownPage> corpus;
    QList<QStringList> commands;
    for (int i = 0; i < pages; ++i) {
        // Numbers from 10 keep clear of the speed group's 0 to 3. As 10 is even, i and the page
        // number are odd together, which the i % 2 test for mixed pages relies on.
        corpus << knownPage(10 + i);
        const QString clean = path(QStringLiteral("accuracy/page-%1.png").arg(i + 1, 2, 10, QLatin1Char('0')));
        const QString photo = path(QStringLiteral("accuracy/page-%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0')));
        writeText(clean, png(corpus.last().image));
        writeText(photo, degraded(corpus.last().image));
        // Four commands a page in a fixed order: clean by helper, clean by tesseract, degraded by
        // helper, degraded by tesseract.
        for (const QString &f : {clean, photo}) {
            commands << QStringList{helper, QStringLiteral("--ocr"), f, QFileInfo(f).suffix()};
            commands << QStringList{tesseract, f, QStringLiteral("-"), QStringLiteral("-l"), QStringLiteral("chi_sim+eng"),
                                    QStringLiteral("--oem"), QStringLiteral("1"), QStringLiteral("--psm"), QStringLiteral("3")};
        }
    }
    std::printf("Accuracy: %d pages, clean and degraded, %d at a time ...\n", pages, jobs);
    std::fflush(stdout);
    const QList<QByteArray> out = inParallel(commands);
    for (int i = 0; i < pages; ++i) {
        const KnownPage &page = corpus.at(i);
        for (int degradedSide = 0; degradedSide < 2; ++degradedSide) {
            for (int reader = 0; reader < 2; ++reader) {
                // Undoes the order in which the commands were queued: for i = 2, degraded, read by
                // tesseract, the index is 8 + 2 + 1 = 11.
                const QByteArray text = out.at(i * 4 + degradedSide * 2 + reader);
                // The command's text gets the helper's joining of Chinese runs,
                // so that both are compared as the store would hold them.
                const QString recognised = reader == 0 ? QString::fromUtf8(text) : joinCjkRuns(QString::fromUtf8(text));
                // The key is degraded, mixed, command. The cell is created empty at first use and
                // gathers every page of its kind.
                AccuracyCell &cell = result.accuracy[{degradedSide == 1, i % 2 == 1, reader == 1}];
                cell.pages += 1;
                // Misreadings are collected for the helper alone; the null pointer skips the
                // alignment for the command.
                const Accuracy measured = measureAccuracy(page.lines, recognised, reader == 0 ? &cell.substitutions : nullptr);
                cell.sum.add(measured);
                if (reader == 0)
                    (degradedSide ? result.byFont[page.font].second : result.byFont[page.font].first).add(measured);
                // The helper's raw output is kept for reading afterwards, before any normalising:
                // page-1-clean.txt, page-1-degraded.txt and so on.
                if (reader == 0)
                    writeText(path(QStringLiteral("accuracy/page-%1-%2.txt").arg(i + 1).arg(degradedSide ? "degraded" : "clean")),
                              text);
            }
        }
    }
    for (const KnownPage &p : corpus)
        result.fonts.insert(p.font);
}

// Prepares the folders and programs, runs the wanted groups, then prints the summary. Everything
// that can be checked beforehand is checked before the first measurement.
void OcrBench::run()
{
    QElapsedTimer clock;
    clock.start();
    // Has to come first, as path() builds on it.
    root = QDir(workDir).filePath(QStringLiteral("ocr"));
    // Emptied on each run; the accuracy log is opened for appending and would otherwise mix the
    // messages of several runs.
    for (const char *folder : {"logs", "tmp", "xdg"}) {
        QDir(path(QLatin1String(folder))).removeRecursively();
        QDir().mkpath(path(QLatin1String(folder)));
    }
    // Access for the owner alone, as XDG asks of a runtime folder. The window's run gets this
    // folder through offscreenEnvironment.
    QFile(path(QStringLiteral("xdg"))).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    self = QCoreApplication::applicationFilePath();
    helper = QDir(buildDir).filePath(QStringLiteral("program/guijiqi-extract"));
    tesseract = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (!QFileInfo(helper).isExecutable() || tesseract.isEmpty() || pdftotext.isEmpty())
        die(QStringLiteral("needs %1, tesseract and pdftotext (bench.sh installs them)").arg(helper));
    // Taken before and after the groups, so that a reader can judge how far other work on the
    // machine disturbed the figures.
    result.startLoad = loadAverage();
    result.jobs = jobs;
    result.notesPath = notesPath;
    result.runs = runs;
    if (wanted("speed"))
        speed();
    if (wanted("backlog"))
        backlogThroughput();
    if (wanted("accuracy"))
        accuracy();
    result.endLoad = loadAverage();
    result.runSeconds = clock.elapsed() / 1000.0;
    // Asked for after the timed part. Only the first line of the output is kept, which goes into
    // one table cell.
    result.tesseractVersion = QString::fromUtf8(spawnProcess({tesseract, QStringLiteral("--version")}, ocrEnvironment(),
                                                             QString(), path(QStringLiteral("logs/version.log")))
                                                    .out)
                                  .section(QLatin1Char('\n'), 0, 0);
    // Goes through a shell because pdftotext prints its version on standard error, and 2>&1 brings
    // it into the captured output.
    result.pdftotextVersion =
        QString::fromUtf8(spawnProcess({QStringLiteral("/bin/sh"), QStringLiteral("-c"), pdftotext + QStringLiteral(" -v 2>&1")},
                                       ocrEnvironment(), QString(), path(QStringLiteral("logs/version.log")))
                              .out)
            .section(QLatin1Char('\n'), 0, 0);
    std::printf("%s", ocrSummary(result).toUtf8().constData());
    // A partial run prints its figures but leaves the full report of an earlier run untouched.
    if (only.isEmpty()) {
        writeOcrReport(reportPath, result);
        std::printf("Report written to %s (%.0f s)\n", reportPath.toUtf8().constData(), result.runSeconds);
    }
}

// Reads the options into an OcrBench and runs it. A missing --build, --work or --report ends in
// the help text and exit code 2.
int driverMain(int argc, char **argv)
{
    // The pages are drawn with the fonts, without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created after the platform is set, because Qt reads QT_QPA_PLATFORM while the application
    // object is constructed.
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("run"), QStringLiteral("run the benchmark"));
    const QCommandLineOption build(QStringLiteral("build"), QStringLiteral("build folder"), QStringLiteral("dir"));
    const QCommandLineOption work(QStringLiteral("work"), QStringLiteral("work folder (its ocr/ emptied)"), QStringLiteral("dir"));
    const QCommandLineOption reportFile(QStringLiteral("report"), QStringLiteral("report to write"), QStringLiteral("file"));
    const QCommandLineOption notes(QStringLiteral("notes"), QStringLiteral("notes appended to the report"), QStringLiteral("file"));
    const QCommandLineOption only(QStringLiteral("only"),
                                  QStringLiteral("run only these groups (speed,backlog,accuracy); no report"),
                                  QStringLiteral("groups"));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("measured runs per side"), QStringLiteral("n"),
                                  QStringLiteral("3"));
    const QCommandLineOption pages(QStringLiteral("pages"), QStringLiteral("pages of the accuracy corpus"), QStringLiteral("n"),
                                   QStringLiteral("20"));
    const QCommandLineOption backlog(QStringLiteral("backlog"), QStringLiteral("PDFs in the backlog"), QStringLiteral("n"),
                                     QStringLiteral("200"));
    const QCommandLineOption jobs(QStringLiteral("jobs"), QStringLiteral("processes at a time for xargs -P and the accuracy runs"),
                                  QStringLiteral("n"), QStringLiteral("6"));
    parser.addOptions({build, work, reportFile, notes, only, runs, pages, backlog, jobs});
    parser.process(app);
    if (!parser.isSet(build) || !parser.isSet(work) || !parser.isSet(reportFile))
        parser.showHelp(2);

    OcrBench bench;
    // Absolute, so that the paths handed to child processes don't depend on a working folder.
    bench.buildDir = QFileInfo(parser.value(build)).absoluteFilePath();
    bench.workDir = QFileInfo(parser.value(work)).absoluteFilePath();
    bench.reportPath = parser.value(reportFile);
    bench.notesPath = parser.value(notes);
    // Without SkipEmptyParts an absent --only would give a list of one empty name, and wanted()
    // would refuse every group.
    bench.only = parser.value(only).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // toInt() gives 0 for text that is no number, so the lower bound catches that as well as 0 and
    // negative values.
    bench.runs = std::max(1, parser.value(runs).toInt());
    // At least two, so that the corpus has a page of Chinese alone and a mixed one.
    bench.pages = std::max(2, parser.value(pages).toInt());
    bench.backlog = std::max(1, parser.value(backlog).toInt());
    // With 0, inParallel() could start nothing and would take from an empty list.
    bench.jobs = std::max(1, parser.value(jobs).toInt());
    bench.run();
    return 0;
}

} // namespace

} // namespace bench

// The driver for "run"; any other arguments go to runChild, which knows the "extract" run that the
// backlog group starts in a process of its own.
int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "run") == 0)
        return bench::driverMain(argc, argv);
    return bench::runChild(argc, argv, {{"extract", bench::runExtract}}, 600000);
}
