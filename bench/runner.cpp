/*
 * Builds the stores and files the benchmark needs, then times the scenarios in child processes.
 * prepare has to come before runAll, because it resolves the tool paths, clears the work folders
 * and generates the data. A timing travels from a child's standard output through run and
 * childSample into a Sample, and measure gathers the Samples of the sides into one Series.
 * Everything generated or logged here lies under workDir, and a failed child or a missing
 * measurement goes to die with the scenario, command or folder in the message.
 */
#include "runner.h"

#include "benchdata.h"
#include "idleprobe.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <cstdio>

namespace bench {

// Applies f to the side's samples in the order they were stored. For a side that was not measured,
// QMap::value yields an empty list without inserting it, so the result is empty and has() stays
// false.
QVector<double> Series::figure(Side side, const std::function<double(const Sample &)> &f) const
{
    QVector<double> values;
    for (const Sample &s : samples.value(side))
        values << f(s);
    return values;
}

QString Bench::dataPath(const QString &name) const
{
    return QDir(workDir).filePath(QStringLiteral("data/") + name);
}

QString Bench::runFolder(const QString &scenario, const QString &side) const
{
    // Both markers are filled in one pass, so a percent sign inside scenario is not taken for the
    // second marker.
    return QDir(workDir).filePath(QStringLiteral("runs/%1/%2").arg(scenario, side));
}

// The statement goes to the sqlite3 shell as an argument and its standard output is the answer.
// Trimming drops the newline the shell prints after a row; a NULL or no row at all gives an empty
// string.
QString Bench::sqliteScalar(const QString &folder, const QString &sql) const
{
    const Child c = spawnProcess({sqlite3, QDir(folder).filePath(QStringLiteral("shuju.db3")), sql},
                                 QProcessEnvironment::systemEnvironment().toStringList(), QString(),
                                 QDir(workDir).filePath(QStringLiteral("logs/sqlite3.log")));
    if (c.exitCode != 0)
        die(QStringLiteral("sqlite3 failed on %1: %2").arg(folder, sql));
    return QString::fromUtf8(c.out).trimmed();
}

// Feeds the script to the shell on standard input. With -bail the shell stops at the first failing
// statement and exits non-zero; without it, later statements would run on a half-filled store. A
// transaction still open at that point is not committed.
void Bench::sqlite(const QString &folder, const QString &scriptPath) const
{
    const Child c = spawnProcess({sqlite3, QStringLiteral("-bail"), QDir(folder).filePath(QStringLiteral("shuju.db3"))},
                                 QProcessEnvironment::systemEnvironment().toStringList(), scriptPath,
                                 QDir(workDir).filePath(QStringLiteral("logs/sqlite3.log")));
    if (c.exitCode != 0)
        die(QStringLiteral("sqlite3 failed on %1 with %2 (see logs/sqlite3.log)").arg(folder, scriptPath));
}

void Bench::copyStore(const QString &fromFolder, const QString &toFolder, CopyMode mode) const
{
    // Clearing the folder first also drops whatever an earlier run left beside the store.
    // KeepFolder skips this, so only the store file is replaced.
    if (mode == FreshFolder)
        QDir(toFolder).removeRecursively();
    QDir().mkpath(toFolder);
    copySynced(QDir(fromFolder).filePath(QStringLiteral("shuju.db3")), QDir(toFolder).filePath(QStringLiteral("shuju.db3")));
}

// The program's own empty store in folder, filled by the shell running sql
// (written to the data folder as scriptName).
void Bench::makeStore(const QString &folder, const QByteArray &sql, const QString &scriptName)
{
    // SQLite creates a missing database file but not a missing folder. makestore has to finish
    // before the script runs, since the script fills tables that must already exist.
    QDir().mkpath(folder);
    const Child made = spawnProcess({makestore, QDir(folder).filePath(QStringLiteral("shuju.db3"))},
                                    QProcessEnvironment::systemEnvironment().toStringList(), QString(),
                                    QDir(workDir).filePath(QStringLiteral("logs/makestore.log")));
    if (made.exitCode != 0)
        die(QStringLiteral("makestore failed"));
    const QString script = dataPath(scriptName);
    writeText(script, sql);
    sqlite(folder, script);
}

void Bench::prepare()
{
    // The start time and load are taken before the stores are generated, so that work does not
    // show in the recorded load.
    started = QDateTime::currentDateTime().toString(Qt::ISODate);
    startLoad = loadAverage();
    // The driver's own executable, which programSample starts again as a child. The three helpers
    // below are looked for beside it, while makestore and the program come from buildDir.
    self = QCoreApplication::applicationFilePath();
    minimal = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("guijiqi-bench-minimal"));
    sqlTimer = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("guijiqi-sqltimer"));
    qtYardstick = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("guijiqi-bench-qt"));
    makestore = QDir(buildDir).filePath(QStringLiteral("store/makestore"));
    programDir = QDir(buildDir).filePath(QStringLiteral("program"));
    sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty())
        die(QStringLiteral("sqlite3 is not installed"));
    // Checked before the work folders are cleared. isExecutable is false for a file that is absent
    // as well as for one without execute permission.
    for (const QString &f : {makestore, minimal, sqlTimer, qtYardstick, QDir(programDir).filePath(QStringLiteral("guijiqi"))}) {
        if (!QFileInfo(f).isExecutable())
            die(f + QStringLiteral(" is missing: build first"));
    }

    // Only this driver's own folders: the content benchmark keeps its
    // generated store beside them from run to run.
    for (const char *sub : {"data", "runs", "logs", "tmp", "xdg"}) {
        QDir(QDir(workDir).filePath(QString::fromLatin1(sub))).removeRecursively();
        QDir(workDir).mkpath(QString::fromLatin1(sub));
    }
    // Owner-only access, mode 0700. childEnv passes this one folder to the children of all
    // scenarios, unlike the TMPDIR, which is new for each child.
    QFile::setPermissions(QDir(workDir).filePath(QStringLiteral("xdg")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The stores: the program's own empty store, filled by the shell in one transaction.
    QList<int> sizes = searchSizes();
    // The import and detail scenarios need a store of this size even if the search sizes change.
    // At present 1000 is already in the list, so nothing is added.
    if (!sizes.contains(importStoreDocuments))
        sizes << importStoreDocuments;
    for (int n : sizes) {
        std::printf("Generating %d documents ...\n", n);
        std::fflush(stdout);
        makeStore(storeFolder(n), documentsSql(n, dataSeed), QStringLiteral("documents-%1.sql").arg(n));
    }

    std::printf("Generating %d documents with long abstracts ...\n", longAbstractDocuments);
    std::fflush(stdout);
    // The folder name must match the store field of the long rows in scenarioTable, because
    // scenarioStore finds the folder by that name.
    makeStore(dataPath(QStringLiteral("store-long")), documentsSql(longAbstractDocuments, dataSeed + 7, longAbstractLength),
              QStringLiteral("documents-long.sql"));

    // The attachment of the import, and the detail store: the 1,000 documents
    // and one more with ten attachments.
    QDir().mkpath(dataPath(QStringLiteral("attachment")));
    for (qint64 bytes : importSizes()) {
        // Each size has a folder of its own, so the attachments can share one file name without
        // overwriting each other.
        const QString file = dataPath(QStringLiteral("attachment/%1/房产证扫描件.pdf").arg(bytes));
        QDir().mkpath(QFileInfo(file).path());
        if (!writeRandomFile(file, bytes, dataSeed + 1))
            die(QStringLiteral("cannot write ") + file);
        importFiles.insert(bytes, file);
    }

    const QString detailFolder = dataPath(QStringLiteral("store-detail"));
    // Works on a copy, so the additional document does not change the store the import scenario
    // reads.
    copyStore(storeFolder(importStoreDocuments), detailFolder);
    // One past the document count: 1000 + 1 = 1001.
    const int key = importStoreDocuments + 1;
    // One transaction for the document, its attachments and the counter, so they are committed
    // together and not synced statement by statement.
    QByteArray sql = "BEGIN;\n";
    sql += QStringLiteral("INSERT INTO T1 (KB02, DAORUSHIJIAN, XINGCHENGSHIJIAN, BIAOTI, ZHAIYAO) VALUES "
                          "(%1, '2024-03-02 10:15:00', '2019-07-15', '滨江花园12号房产资料汇编', "
                          "'房产证，购房合同，发票，契税，贷款');\n")
               .arg(key)
               .toUtf8();
    QDir().mkpath(dataPath(QStringLiteral("detail-files")));
    for (int i = 1; i <= detailAttachments; ++i) {
        // Padded to two digits, giving 01 to 10. The seed differs for each file, from dataSeed +
        // 101 to dataSeed + 110, so the attachments differ in content.
        const QString path = dataPath(QStringLiteral("detail-files/扫描件%1.pdf").arg(i, 2, 10, QLatin1Char('0')));
        if (!writeRandomFile(path, detailAttachmentSize, dataSeed + 100 + quint64(i)))
            die(QStringLiteral("cannot write ") + path);
        // readfile is a function of the sqlite3 shell, not of the SQLite library, so this script
        // can only be run through sqlite().
        sql += QStringLiteral("INSERT INTO T2 (KB02, WENJIANMING, SHUJULEIXING, SHUJU, BYTESIZE) VALUES "
                              "(%1, %2, NULL, readfile(%3), %4);\n")
                   .arg(key)
                   .arg(sqlLiteral(QFileInfo(path).fileName()), sqlLiteral(path))
                   .arg(detailAttachmentSize)
                   .toUtf8();
    }
    // Brings the counter up to the key inserted by hand above, 1001.
    sql += "UPDATE SEQ_KB02 SET F1 = " + QByteArray::number(key) + ";\nCOMMIT;\n";
    writeText(dataPath(QStringLiteral("detail.sql")), sql);
    sqlite(detailFolder, dataPath(QStringLiteral("detail.sql")));
}

QStringList Bench::childEnv(const QString &scenario)
{
    // A TMPDIR per run: the single-instance guard lives there, so no run can
    // meet another's (or a test's) guard.
    return offscreenEnvironment(QDir(workDir).filePath(QStringLiteral("tmp/%1-%2").arg(scenario).arg(++childCounter)),
                                QDir(workDir).filePath(QStringLiteral("xdg")));
}

// Runs one child to its end and accepts nothing but exit code 0. Runs of the same scenario name
// share one log path, but each gets a new environment from childEnv.
Child Bench::run(const QString &scenario, const QStringList &args, const QString &stdinPath)
{
    const QString log = QDir(workDir).filePath(QStringLiteral("logs/%1.log").arg(scenario));
    const Child c = spawnProcess(args, childEnv(scenario), stdinPath, log);
    if (c.exitCode != 0)
        die(QStringLiteral("%1 exited with %2 (see %3)").arg(args.join(QLatin1Char(' '))).arg(c.exitCode).arg(log));
    return c;
}

Sample Bench::programSample(const QString &scenario, const QStringList &args)
{
    return childSample(scenario, QStringList{self} + args);
}

Sample Bench::childSample(const QString &scenario, const QStringList &command)
{
    const Child c = run(scenario, command);
    Sample s;
    s.fields = benchFields(c.out);
    // A child can exit with 0 and still print no timing. Without this check the missing field
    // would convert to 0 and enter the median as a very fast run.
    if (!s.fields.contains(QStringLiteral("ms")))
        die(QStringLiteral("%1: no measurement in the output of %2").arg(scenario, command.first()));
    s.ms = s.fields.value(QStringLiteral("ms")).toDouble();
    // Unlike ms, this field is optional here: if it is absent, the peak stays 0.
    s.peakKb = s.fields.value(QStringLiteral("hwm_kb")).toLong();
    return s;
}

// Calls each side's function through measureInRounds and files the samples under the side, so two
// entries with the same side would be merged. Only name and samples are set; scenario and
// yardstick keep their defaults.
Series Bench::measure(const QString &name, const QVector<SideRun> &sides)
{
    std::printf("%s: ", name.toUtf8().constData());
    // The line has no newline yet, so without the flush the name could stay in the buffer until
    // the medians are printed.
    std::fflush(stdout);
    Series series;
    series.name = name;
    measureInRounds(sides.size(), runs, [&](int index, bool warmUp) {
        const SideRun &side = sides.at(index);
        const Sample sample = side.second();
        // The warm-up still runs in full, but its sample is dropped, so first-run costs such as
        // cold file caches stay out of the medians.
        if (!warmUp)
            series.samples[side.first] << sample;
    });
    for (const SideRun &side : sides)
        std::printf(" %.2f", series.ms(side.first));
    std::printf(" ms\n");
    return series;
}

void Bench::runAll()
{
    for (const Scenario &scenario : scenarioTable()) {
        // An empty list selects every group. Otherwise the match is on the group, so naming
        // "search" runs both the date and the fragment rows.
        if (!only.isEmpty() && !only.contains(scenario.group))
            continue;
        switch (scenario.kind) {
        case ScenarioKind::Import:
            results << importSeries(scenario);
            break;
        case ScenarioKind::Search:
            results << searchSeries(scenario);
            break;
        case ScenarioKind::FirstPage:
            results << firstPageSeries(scenario);
            break;
        case ScenarioKind::Detail:
            results << detailSeries(scenario);
            break;
        case ScenarioKind::Startup:
            results << startupSeries(scenario);
            break;
        case ScenarioKind::Index:
            // Returns no Series, so index runs add nothing to results here.
            indexSeries(scenario);
            break;
        }
    }
}

} // namespace bench
