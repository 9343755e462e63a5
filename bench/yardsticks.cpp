/*
 * Turns runs of outside processes into samples. The shell side takes its time from the figure the
 * child prints, while the copy side adds up the wall time of two processes.
 */
#include "yardsticks.h"

#include "benchdata.h"
#include "childrun.h"
#include "runner.h"

#include <QDir>
#include <QFileInfo>

namespace bench {

Sample Bench::shellSample(const QString &scenario, const QString &folder, const QString &script)
{
    // The statements through libsqlite3 on the monotonic clock: the shell's
    // .timer counts whole milliseconds only.
    const QString scriptPath = QDir(folder).filePath(QStringLiteral("script.sql"));
    // The folder must already hold the store: the timer opens shuju.db3 without creating it.
    writeText(scriptPath, script.toUtf8());
    const Child c = run(scenario, {sqlTimer, QDir(folder).filePath(QStringLiteral("shuju.db3")), scriptPath});
    Sample s;
    s.fields = benchFields(c.out);
    s.ms = s.fields.value(QStringLiteral("ms")).toDouble();
    s.peakKb = s.fields.value(QStringLiteral("hwm_kb")).toLong();
    // On an SQL error the timer exits before printing its BENCH line, so a missing ms field marks
    // a failed run.
    if (!s.fields.contains(QStringLiteral("ms")) || s.peakKb <= 0)
        die(QStringLiteral("%1: the statement timer reported nothing").arg(scenario));
    s.fields.insert(QStringLiteral("wall_ms"), ms(c.wallMs));
    return s;
}

Sample Bench::copySample(const QString &scenario, const QString &file, const QString &folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString copy = QDir(folder).filePath(QFileInfo(file).fileName());
    const Child copied = run(scenario, {QStringLiteral("/bin/cp"), file, copy});
    // cp may return with data still in the page cache; sync waits for the disk. 40 ms and 60 ms
    // give a sample of 100.
    const Child synced = run(scenario, {QStringLiteral("/bin/sync"), copy});
    Sample s;
    s.ms = copied.wallMs + synced.wallMs;
    s.fields.insert(QStringLiteral("cp_ms"), ms(copied.wallMs));
    s.fields.insert(QStringLiteral("sync_ms"), ms(synced.wallMs));
    return s;
}

Sample Bench::qtSample(const QString &scenario, const QStringList &args)
{
    return childSample(scenario, QStringList{qtYardstick} + args);
}

} // namespace bench
