// The start of a program folder whose store holds 2 GB of large attachments,
// with the store evicted from the page cache before every start, as after a
// reboot or on a stick just plugged in: the bytes the program reads from
// disk in its first second and first 10 s (read_bytes of /proc/PID/io), and
// the time to the idle main window. Opt-in (BENCH_COLDSTART=1 ./bench.sh):
// making the store writes 2 GB.
//
//   guijiqi-bench-coldstart REPORT WORK LABEL=BUILD [LABEL=BUILD...]
//
// Each BUILD is a build folder with program/ and bench/guijiqi-bench (its
// "startup" child prints when the window is shown and idle), so a build of
// an earlier commit is measured the same way. BENCH_COLDSTART_MB sets the
// attachments' size (default 2000), BENCH_COLDSTART_RUNS the runs (3).

#include "storefile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

[[noreturn]] void die(const QString &why)
{
    std::fprintf(stderr, "guijiqi-bench-coldstart: %s\n", qPrintable(why));
    std::exit(1);
}

constexpr qint64 attachmentBytes = 5 * 1024 * 1024;

void makeStore(const QString &path, int attachments)
{
    QFile::remove(path);
    QString error;
    if (!createStoreFile(path, &error))
        die(error);
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        die(QStringLiteral("cannot open ") + path);
    const QByteArray sql = QStringLiteral(
        "BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
        " INSERT INTO T1 SELECT i, '2024-01-02 03:04:05', '2020-05-06', '扫描件 ' || i, '' FROM n;"
        "INSERT INTO T2 SELECT KB02, 'scan.pdf', NULL, randomblob(%2), %2 FROM T1;"
        "UPDATE SEQ_KB02 SET F1 = %1;"
        "COMMIT;").arg(attachments).arg(attachmentBytes).toUtf8();
    char *message = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message) != SQLITE_OK)
        die(QString::fromUtf8(message));
    sqlite3_close(db);
}

// Drops the file's pages from the page cache: the next read comes from disk.
void evict(const QString &path)
{
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0 || fdatasync(fd) != 0 || posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0)
        die(QStringLiteral("cannot evict ") + path);
    close(fd);
}

qint64 readBytesOf(qint64 pid)
{
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("read_bytes:"))
            return line.mid(11).trimmed().toLongLong();
    return -1;
}

QProcessEnvironment childEnvironment(const QString &tmp)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), tmp);
    return env;
}

struct Reads
{
    double firstSecond = 0;
    double firstTenSeconds = 0;
};

// The program itself, started in folder and ended after 10 s.
Reads programReads(const QString &folder, const QString &tmp)
{
    QProcess program;
    program.setProcessEnvironment(childEnvironment(tmp));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QDir(folder).filePath(QStringLiteral("guijiqi")), QStringList());
    if (!program.waitForStarted(10000))
        die(QStringLiteral("the program did not start"));
    const qint64 pid = program.processId();
    QElapsedTimer clock;
    clock.start();
    Reads reads;
    while (clock.elapsed() < 10000 && program.state() == QProcess::Running) {
        const qint64 bytes = readBytesOf(pid);
        if (clock.elapsed() <= 1000)
            reads.firstSecond = bytes;
        reads.firstTenSeconds = std::max<double>(reads.firstTenSeconds, bytes);
        QThread::msleep(20);
    }
    program.kill();
    program.waitForFinished(10000);
    return reads;
}

// The build's start-up child: milliseconds from the spawn to the idle window.
double idleMs(const QString &bench, const QString &folder, const QString &tmp)
{
    QProcess child;
    child.setProcessEnvironment(childEnvironment(tmp));
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double spawned = double(QDateTime::currentMSecsSinceEpoch());
    child.start(bench, {QStringLiteral("startup"), folder});
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        die(QStringLiteral("the start-up child failed"));
    const QByteArray out = child.readAllStandardOutput();
    const int at = out.indexOf("idle_realtime_ms=");
    if (at < 0)
        die(QStringLiteral("no idle stamp from ") + bench);
    const int end = out.indexOf(' ', at);
    return out.mid(at + 17, end < 0 ? -1 : end - at - 17).trimmed().toDouble() - spawned;
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

QString megabytes(double bytes)
{
    return QString::number(bytes / 1e6, 'f', bytes < 1e8 ? 1 : 0);
}

void run(QProcess &process, const QString &program, const QStringList &args)
{
    process.start(program, args);
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        die(program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(" failed"));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: guijiqi-bench-coldstart REPORT WORK LABEL=BUILD [LABEL=BUILD...]\n");
        return 2;
    }
    const QString report = args.at(1);
    const QDir work(args.at(2));
    QDir().mkpath(work.path());
    const int megabytesWanted = qEnvironmentVariableIntValue("BENCH_COLDSTART_MB");
    const int attachments = std::max(1, int((megabytesWanted > 0 ? megabytesWanted : 2000) * 1000000LL / attachmentBytes));
    const int runs = std::max(1, qEnvironmentVariableIntValue("BENCH_COLDSTART_RUNS") ?: 3);

    const QString store = work.filePath(QStringLiteral("shuju.db3"));
    std::fprintf(stderr, "making a store of %d attachments of 5 MB\n", attachments);
    makeStore(store, attachments);
    const double storeBytes = double(QFileInfo(store).size());

    struct Build
    {
        QString label, folder, bench, tmp;
        QVector<double> second, ten, idle;
    };
    QList<Build> builds;
    for (const QString &arg : args.mid(3)) {
        const QString label = arg.section(QLatin1Char('='), 0, 0);
        const QDir build(arg.section(QLatin1Char('='), 1));
        Build b{label, work.filePath(label), build.filePath(QStringLiteral("bench/guijiqi-bench")),
                work.filePath(label + QStringLiteral("-tmp")), {}, {}, {}};
        QDir(b.folder).removeRecursively();
        QDir().mkpath(b.tmp);
        QProcess copy;
        run(copy, QStringLiteral("/bin/cp"), {QStringLiteral("-a"), build.filePath(QStringLiteral("program")), b.folder});
        // The same 2 GB file in every folder; the first start of each adds
        // its AA10A1 row, as any first start does, outside the measured runs.
        QFile::remove(QDir(b.folder).filePath(QStringLiteral("shuju.db3")));
        if (link(QFile::encodeName(store).constData(), QFile::encodeName(QDir(b.folder).filePath(QStringLiteral("shuju.db3"))).constData()) != 0)
            die(QStringLiteral("cannot link the store into ") + b.folder);
        idleMs(b.bench, b.folder, b.tmp);
        builds << b;
    }
    for (int r = 0; r < runs; ++r) {
        for (Build &b : builds) {
            evict(store);
            const Reads reads = programReads(b.folder, b.tmp);
            b.second << reads.firstSecond;
            b.ten << reads.firstTenSeconds;
            evict(store);
            b.idle << idleMs(b.bench, b.folder, b.tmp);
            std::fprintf(stderr, "%s run %d: %.0f bytes in 1 s, %.0f in 10 s, idle after %.0f ms\n", qPrintable(b.label),
                         r + 1, reads.firstSecond, reads.firstTenSeconds, b.idle.last());
        }
    }

    QString text = QStringLiteral("# Cold start with a large store\n\n"
                                  "The store: %1 attachments of 5 MB, %2 bytes, evicted from the page cache"
                                  " (`posix_fadvise(POSIX_FADV_DONTNEED)`) before every start. Bytes read from disk"
                                  " by the program (`read_bytes` of `/proc/PID/io`) in its first second and its"
                                  " first 10 s, and the time from the spawn to the idle main window"
                                  " (the build's own start-up child); medians of %3 runs. Made by"
                                  " `bench/coldstartbench.cpp` on %4.\n\n"
                                  "| build | read in 1 s (MB) | read in 10 s (MB) | share of the store | idle window (ms) |\n"
                                  "|---|---:|---:|---:|---:|\n")
                       .arg(attachments)
                       .arg(qint64(storeBytes))
                       .arg(runs)
                       .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'")));
    for (const Build &b : builds) {
        text += QStringLiteral("| %1 | %2 | %3 | %4 % | %5 |\n")
                    .arg(b.label, megabytes(median(b.second)), megabytes(median(b.ten)))
                    .arg(100.0 * median(b.ten) / storeBytes, 0, 'f', 2)
                    .arg(median(b.idle), 0, 'f', 0);
    }
    QFile out(report);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text.toUtf8()) < 0)
        die(QStringLiteral("cannot write ") + report);
    std::fputs(qPrintable(text), stdout);
    // The 2 GB file and the folders are not kept.
    for (const Build &b : builds) {
        QDir(b.folder).removeRecursively();
        QDir(b.tmp).removeRecursively();
    }
    QFile::remove(store);
    return 0;
}
