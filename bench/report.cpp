// The report: the results table against the targets, the index
// comparison, every run, the machine, and the notes.

#include "runner.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QProcessEnvironment>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace bench {

namespace {

QString number(double value, int decimals = 1)
{
    return QString::number(value, 'f', decimals);
}

QString ratioText(const Series &s)
{
    if (s.otherMs() <= 0)
        return QStringLiteral("—");
    return QString::number(s.ratio(), 'f', 2) + QStringLiteral("×");
}

QString mib(double kb)
{
    return number(kb / 1024.0, 1);
}

QString firstLine(const QString &path, const QString &prefix)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(prefix.toLatin1()))
            return QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
    }
    return QString();
}

QString sqliteLibraryVersion()
{
    QString version;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-version"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT sqlite_version()")) && query.next())
                version = query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-version"));
    return version;
}

} // namespace

void Bench::writeReport() const
{
    const auto find = [this](ScenarioKind kind, int documents) -> const Series & {
        for (const Series &s : results) {
            if (s.scenario.kind == kind && s.scenario.documents == documents)
                return s;
        }
        die(QStringLiteral("no series of %1 documents").arg(documents));
    };
    const auto verdict = [](bool met) { return met ? QStringLiteral("yes") : QStringLiteral("**no**"); };

    QString table;
    QTextStream out(&table);
    out << QStringLiteral("| Scenario | Program (median) | Yardstick (median) | Program / yardstick | Target | Met | "
                          "Qt yardstick (median) | Program / Qt yardstick | Target ≤ 1.2× Qt met | Program peak RSS | "
                          "Yardstick peak RSS |\n");
    out << "|---|---:|---:|---:|---|---|---:|---:|---|---:|---:|\n";
    const Series &firstSmall = find(ScenarioKind::FirstPage, searchSizes().first());
    for (const Series &s : results) {
        QString target = QStringLiteral("—");
        QString met = QStringLiteral("—");
        const double limit = s.scenario.limit;
        if (limit > 0 && s.scenario.kind == ScenarioKind::FirstPage) {
            const double growth = s.programMs() / firstSmall.programMs();
            target = QStringLiteral("no growth: %1× the %L2-document page (≤ %3×)")
                         .arg(number(growth, 2))
                         .arg(searchSizes().first())
                         .arg(number(limit, 1));
            met = verdict(growth <= limit);
        } else if (limit > 0) {
            target = QStringLiteral("≤ %1×").arg(number(limit, 1));
            met = verdict(s.ratio() <= limit);
        }
        out << "| " << s.name << " | " << number(s.programMs(), 2) << " ms | " << number(s.otherMs(), 2) << " ms ("
            << yardstickName(s.yardstick) << ") | " << ratioText(s) << " | " << target << " | " << met << " | ";
        if (s.qt.isEmpty())
            out << QStringLiteral("— | — | — | ");
        else
            out << number(s.qtMs(), 2) << " ms | " << number(s.qtRatio(), 2) << QStringLiteral("× | ")
                << verdict(s.qtRatio() <= 1.2) << " | ";
        out << mib(s.programPeakKb()) << " MiB | " << mib(s.otherPeakKb()) << " MiB |\n";
    }
    const Series &import = find(ScenarioKind::Import, importStoreDocuments);
    QVector<double> above;
    for (const Sample &p : import.program)
        above << double(p.peakKb - p.fields.value(QStringLiteral("idle_kb")).toLong());
    const double aboveKb = median(above);
    const double perAttachment = aboveKb * 1024.0 / double(importSize);
    out << "| Import: peak memory above the idle window's RSS | " << mib(aboveKb) << " MiB | "
        << mib(double(importSize) / 1024.0) << " MiB attachment | " << number(perAttachment, 2)
        << QStringLiteral("× the attachment | ≤ 2.5× | ") << verdict(perAttachment <= 2.5) << QStringLiteral(" | — | — | — | ")
        << mib(import.programPeakKb()) << QStringLiteral(" MiB | — |\n");

    QString detail;
    QTextStream d(&detail);
    d << "| Scenario | Program runs (ms) | Yardstick runs (ms) | Qt yardstick runs (ms) | What was found |\n|---|---|---|---|---|\n";
    for (const Series &s : results) {
        QStringList p, o, q;
        for (const Sample &x : s.program)
            p << number(x.ms, 2);
        for (const Sample &x : s.other)
            o << number(x.ms, 2);
        for (const Sample &x : s.qt)
            q << number(x.ms, 2);
        QString found;
        if (s.yardstick == Yardstick::ShellStatements) {
            QVector<double> walls;
            for (const Sample &x : s.other)
                walls << x.fields.value(QStringLiteral("wall_ms")).toDouble();
            found = QStringLiteral("shell process wall clock %1 ms; ").arg(number(median(walls)));
        }
        switch (s.scenario.kind) {
        case ScenarioKind::Search:
            found += QStringLiteral("count %1, %2 rows in the grid (shell: count %3); title column %4 px, abstract column %5 px")
                        .arg(s.programField(QStringLiteral("count")), s.programField(QStringLiteral("rows")),
                             s.otherField(QStringLiteral("first_line")), s.programField(QStringLiteral("title_width")),
                             s.programField(QStringLiteral("abstract_width")));
            break;
        case ScenarioKind::FirstPage:
            found += QStringLiteral("%1 rows in the model").arg(s.programField(QStringLiteral("rows")));
            break;
        case ScenarioKind::Detail:
            found += QStringLiteral("%1 attachments, %2 bytes held in the grid's model; constructed after %3 ms (last run)")
                        .arg(s.programField(QStringLiteral("rows")), s.programField(QStringLiteral("bytes")),
                             s.programField(QStringLiteral("construct_ms")));
            break;
        case ScenarioKind::Import:
            found += QStringLiteral("idle window %1 MiB; click returned after %2 ms (last run)")
                        .arg(mib(s.programField(QStringLiteral("idle_kb")).toDouble()),
                             s.programField(QStringLiteral("click_end_ms")));
            break;
        case ScenarioKind::Startup:
        case ScenarioKind::Index:
            break;
        }
        if (!s.qt.isEmpty() && s.qt.last().fields.contains(QStringLiteral("sized_ms"))) {
            QVector<double> sized;
            for (const Sample &x : s.qt)
                sized << x.fields.value(QStringLiteral("sized_ms")).toDouble();
            found += QStringLiteral("; Qt yardstick with Qt's own resizeColumnsToContents added: %1 ms").arg(number(median(sized), 2));
        }
        d << "| " << s.name << " | " << p.join(QStringLiteral(", ")) << " | " << o.join(QStringLiteral(", ")) << " | "
          << (q.isEmpty() ? QStringLiteral("—") : q.join(QStringLiteral(", "))) << " | " << found << " |\n";
    }

    const QString cpu = firstLine(QStringLiteral("/proc/cpuinfo"), QStringLiteral("model name"));
    const QString ram = firstLine(QStringLiteral("/proc/meminfo"), QStringLiteral("MemTotal"));
    const Child shellVersion = spawnProcess({sqlite3, QStringLiteral("--version")},
                                            QProcessEnvironment::systemEnvironment().toStringList(), QString(),
                                            QStringLiteral("/dev/null"));

    QString text;
    QTextStream r(&text);
    r << "# Benchmarks\n\n";
    r << "Generated by `./bench.sh` (guijiqi-bench, bench/); the notes below the tables are bench/benchmarks-notes.md.\n\n";
    r << "## Machine and run\n\n";
    r << "| | |\n|---|---|\n";
    r << "| Date | " << started << " |\n";
    r << "| CPU | " << cpu << " |\n";
    r << "| Processors (nproc) | " << sysconf(_SC_NPROCESSORS_ONLN) << " |\n";
    r << "| RAM | " << QString::number(ram.split(QLatin1Char(' ')).value(0).toDouble() / 1048576.0, 'f', 1) << " GiB |\n";
    r << "| System | " << QSysInfo::prettyProductName() << ", kernel " << QSysInfo::kernelVersion() << " |\n";
    r << "| Build | " << BENCH_BUILD_TYPE << ", g++ " << __VERSION__ << ", Qt " << qVersion() << " |\n";
    r << "| SQLite | QSQLITE driver " << sqliteLibraryVersion() << "; shell "
      << QString::fromUtf8(shellVersion.out).section(QLatin1Char(' '), 0, 0) << " |\n";
    r << "| Runs | " << runs << " measured runs per scenario and side after one discarded warm-up run of each; medians |\n";
    r << "| Load average | at the start " << startLoad << "; at the end " << loadAverage() << " |\n\n";
    r << "## Results\n\n" << table << "\n";
    r << "## Formation-date index: covering against plain\n\n";
    r << "The program's figures with the covering index of store/schema.sql, (XINGCHENGSHIJIAN, DAORUSHIJIAN, BIAOTI, "
         "ZHAIYAO), and with a plain index on XINGCHENGSHIJIAN alone, each on a VACUUMed copy of the same store.\n\n";
    r << "| Scenario | Covering (median) | Plain (median) | Covering / plain |\n|---|---:|---:|---:|\n";
    for (const Series &s : indexResults)
        r << "| " << s.name.mid(7) << " | " << number(s.programMs(), 2) << " ms | " << number(s.otherMs(), 2) << " ms | "
          << number(s.ratio(), 2) << QStringLiteral("× |\n");
    for (const QString &store : {QStringLiteral("store-%1").arg(searchSizes().last()), QStringLiteral("store-long")}) {
        const double covering = double(indexFileSizes.value(store + QStringLiteral("/covering")));
        const double plain = double(indexFileSizes.value(store + QStringLiteral("/plain")));
        if (plain > 0)
            r << "| File size, " << store << " | " << number(covering / 1e6, 1) << " MB | " << number(plain / 1e6, 1)
              << " MB | " << number(covering / plain, 2) << QStringLiteral("× |\n");
    }
    r << "\n";
    r << "## Every run\n\n" << detail << "\n";
    QFile notes(notesPath);
    if (notes.open(QIODevice::ReadOnly))
        r << QString::fromUtf8(notes.readAll());

    writeText(reportPath, text.toUtf8());
    std::printf("\n%s\n", table.toUtf8().constData());
}

} // namespace bench
