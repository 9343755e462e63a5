// guijiqi-bench: the program's import, search, detail view and start-up,
// each measured in a process of its own and compared with the sqlite3 shell
// running the same statements on a copy of the same store, timed through
// libsqlite3 in microseconds by guijiqi-sqltimer (or, for start-up,
// with an empty Qt window).
//
//   guijiqi-bench run --build DIR --work DIR --report FILE --notes FILE [--runs N]
//       generates the data, runs every scenario, prints the table and writes
//       the report.
//   guijiqi-bench import|search|firstpage|detail|startup ARGS...
//       one measured run; prints one line "BENCH key=value ...".

#include "childrun.h"
#include "runner.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace bench {

int childMain(int argc, char **argv)
{
    return runChild(argc, argv, {{"import", runImport}, {"search", runSearch}, {"firstpage", runFirstPage},
                                 {"detail", runDetail}, {"startup", runStartup}});
}

} // namespace bench

namespace {

int driverMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("run"), QStringLiteral("run the benchmark"));
    const QCommandLineOption build(QStringLiteral("build"), QStringLiteral("build folder"), QStringLiteral("dir"));
    const QCommandLineOption work(QStringLiteral("work"), QStringLiteral("work folder (this driver's folders in it emptied)"), QStringLiteral("dir"));
    const QCommandLineOption reportFile(QStringLiteral("report"), QStringLiteral("report to write"), QStringLiteral("file"));
    const QCommandLineOption notes(QStringLiteral("notes"), QStringLiteral("notes appended to the report"), QStringLiteral("file"));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("measured runs per scenario"), QStringLiteral("n"), QStringLiteral("7"));
    const QCommandLineOption only(QStringLiteral("only"),
                                  QStringLiteral("run only these groups (import,search,firstpage,long,detail,startup,index) and "
                                                 "print their figures; no report"),
                                  QStringLiteral("groups"));
    parser.addOptions({build, work, reportFile, notes, runs, only});
    parser.process(app);
    if (!parser.isSet(build) || !parser.isSet(work) || !parser.isSet(reportFile))
        parser.showHelp(2);

    bench::Bench bench;
    bench.buildDir = QFileInfo(parser.value(build)).absoluteFilePath();
    bench.workDir = QFileInfo(parser.value(work)).absoluteFilePath();
    bench.reportPath = parser.value(reportFile);
    bench.notesPath = parser.value(notes);
    bench.runs = std::max(5, parser.value(runs).toInt());
    bench.only = parser.value(only).split(QLatin1Char(','), Qt::SkipEmptyParts);
    bench.prepare();
    bench.runAll();
    if (bench.only.isEmpty())
        bench.writeReport();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "run") == 0)
        return driverMain(argc, argv);
    return bench::childMain(argc, argv);
}
