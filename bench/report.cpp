// The report: the results table against the targets, the index
// comparison, every run, the machine, and the notes.

#include "machine.h"
#include "plot.h"
#include "runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

QString number(double value, int decimals = 1)
{
    return QString::number(value, 'f', decimals);
}

// Takes KiB, the unit of the peak and idle figures: 204800 gives 200.0.
QString mib(double kb)
{
    return number(kb / 1024.0, 1);
}

// A ratio of 0 or less stands for a side with nothing to compare, and prints as a dash instead of
// a number.
QString ratioOf(const Series &s, Side side)
{
    return s.ratio(side) > 0 ? number(s.ratio(side), 2) + QStringLiteral("×") : QStringLiteral("—");
}

QString msOf(const Series &s, Side side)
{
    return s.has(side) ? number(s.ms(side), 2) + QStringLiteral(" ms") : QStringLiteral("—");
}

} // namespace

// Builds each table in a string of its own, then joins them in the report's order, writes the file
// and prints three of the tables to the terminal. The strings must be complete before the joining
// starts. QTextStream appends straight to its QString, so none of the streams needs a flush.
void Bench::writeReport() const
{
    // Searches are told apart by address, not by content, so scenarios of the same search must
    // point to the same SearchCase. The first match in the order of results wins.
    const auto firstOf = [this](ScenarioKind kind, const SearchCase *search) -> const Series * {
        for (const Series &s : results) {
            if (s.scenario.kind == kind && s.scenario.search == search)
                return &s;
        }
        return nullptr;
    };
    const auto verdict = [](bool met) { return met ? QStringLiteral("yes") : QStringLiteral("**no**"); };
    // Peak memory of an import above the idle window, against the attachment.
    const auto importMemory = [](const Series &s) {
        // The idle figure is taken off within the same run, before the median, so that runs with
        // different idle sizes stay comparable. The factor 1024 turns KiB into bytes: a median of
        // 204800 KiB above idle for an attachment of 104857600 bytes gives 2.0.
        QVector<double> above;
        for (const Sample &p : s.samples.value(Side::Program))
            above << double(p.peakKb - p.fields.value(QStringLiteral("idle_kb")).toLong());
        return median(above) * 1024.0 / double(s.scenario.bytes);
    };
    // The target's text, what was measured against it, and whether it is met.
    struct Verdict
    {
        QString target, measured, met;
    };
    // Turns a scenario's target into three table cells. The branches differ in what the program is
    // held against: bare Qt, its own time on another store, or a file copy.
    const auto judge = [&](const Series &s) -> Verdict {
        const Scenario &c = s.scenario;
        switch (c.target) {
        case Target::None:
            return {QStringLiteral("—"), QString(), QStringLiteral("—")};
        case Target::BareQt: {
            QString target = QStringLiteral("≤ %1× bare Qt").arg(number(c.limit, 1));
            QString measured = ratioOf(s, Side::BareQt) + QStringLiteral(" bare Qt");
            QString met = verdict(s.ratio(Side::BareQt) <= c.limit);
            // An optional limit in milliseconds comes on top of the ratio. Text, measurement and
            // verdict each get it in front, so the cells read in the same order and the verdict
            // can be a mixed "yes, **no**".
            if (c.maxMs > 0) {
                target = QStringLiteral("≤ %1 ms; ").arg(number(c.maxMs, 0)) + target;
                measured = msOf(s, Side::Program) + QStringLiteral("; ") + measured;
                met = verdict(s.ms(Side::Program) <= c.maxMs) + QStringLiteral(", ") + met;
            }
            return {target, measured, met};
        }
        case Target::Growth: {
            // The baseline is the first result of the same kind and search, so results must list
            // the smallest store first. That store is then compared with itself and shows 1.00×. A
            // run of 12 ms against 10 ms there gives 1.20×.
            const Series *smallest = firstOf(c.kind, c.search);
            const double growth = smallest ? s.ms(Side::Program) / smallest->ms(Side::Program) : 0;
            return {QStringLiteral("no growth: ≤ %1× the %L2-document figure").arg(number(c.limit, 1)).arg(
                        smallest ? smallest->scenario.documents : 0),
                    number(growth, 2) + QStringLiteral("×"), verdict(growth <= c.limit)};
        }
        // Two conditions with a verdict each. The memory limit of 2.5 stands in the text and again
        // in the comparison, and the two must change together; the time limit comes from the
        // scenario.
        case Target::Copy: {
            const double memory = importMemory(s);
            return {QStringLiteral("≤ %1× cp + fsync; memory ≤ 2.5× the attachment").arg(number(c.limit, 1)),
                    ratioOf(s, Side::Copy) + QStringLiteral(" cp + fsync; memory ") + number(memory, 2)
                        + QStringLiteral("×"),
                    verdict(s.ratio(Side::Copy) <= c.limit) + QStringLiteral(", ") + verdict(memory <= 2.5)};
        }
        }
        return {};
    };

    // Why a target is missed: the findings of the notes, or, where the
    // program and bare Qt do the same work, the spread of this run's runs.
    const auto whyMissed = [](const Series &s) -> QString {
        switch (s.scenario.kind) {
        case ScenarioKind::Import:
            return QStringLiteral("SQLite writing one BLOB value through its B-tree, as the floor does; the store's "
                                  "design allows no closer (Findings: Import)");
        case ScenarioKind::Search:
            return QStringLiteral("Qt's own work for columns of the exact width: the date columns' measuring and the "
                                  "first paint of the longer cells (Findings: Date-range search)");
        default: {
            const QVector<double> program = s.figure(Side::Program, [](const Sample &x) { return x.ms; });
            const QVector<double> bare = s.figure(Side::BareQt, [](const Sample &x) { return x.ms; });
            // The minimum and maximum below are dereferenced, which an empty list does not allow.
            if (program.isEmpty() || bare.isEmpty())
                return QString();
            // The two ends that lie closest if bare Qt is quicker: a fastest program run below the
            // slowest bare run means that the two spreads overlap.
            const double fastest = *std::min_element(program.begin(), program.end());
            const double slowest = *std::max_element(bare.begin(), bare.end());
            return QStringLiteral("the same widget set, style sheet and first paint on both sides; the program's "
                                  "fastest run %1 ms, bare Qt's slowest %2 ms (Every run)")
                .arg(number(fastest, 2), number(slowest, 2));
        }
        }
    };
    QString targets;
    QTextStream t(&targets);
    t << "| Scenario | Target | Measured | Met | What remains |\n|---|---|---|---|---|\n";
    for (const Series &s : results) {
        const Verdict v = judge(s);
        // A miss is recognised by the letters "no" in the verdict's text, which also finds one
        // half of a double verdict. Neither "yes" nor the dash contains them; new wording for
        // verdicts must keep it so.
        if (s.scenario.target != Target::None)
            t << "| " << s.name << " | " << v.target << " | " << v.measured << " | " << v.met << " | "
              << (v.met.contains(QLatin1String("no")) ? whyMissed(s) : QString()) << " |\n";
    }

    QString table;
    QTextStream out(&table);
    out << "| Scenario | Program | Floor (information) | Bare Qt | Bare Qt with Qt's sizing | Program / bare Qt | "
           "Program / floor | Program peak RSS |\n";
    out << "|---|---:|---:|---:|---:|---:|---:|---:|\n";
    for (const Series &s : results) {
        // Imports are measured against a copy and have a table of their own below.
        if (s.scenario.kind == ScenarioKind::Import)
            continue;
        // The yardstick's name stands beside the floor's time because the floor is not measured
        // the same way in all scenarios.
        out << "| " << s.name << " | " << msOf(s, Side::Program) << " | " << msOf(s, Side::Floor) << " ("
            << yardstickName(s.yardstick) << ") | " << msOf(s, Side::BareQt) << " | " << msOf(s, Side::SizedQt) << " | "
            << ratioOf(s, Side::BareQt) << " | " << ratioOf(s, Side::Floor) << " | " << mib(s.peakKb(Side::Program))
            << " MiB |\n";
    }

    QString imports;
    QTextStream im(&imports);
    im << "| Attachment | Program | cp + fsync | Program / cp + fsync | Statements (floor) | cp alone | sync alone | "
          "Peak memory above the idle window |\n|---|---:|---:|---:|---:|---:|---:|---:|\n";
    for (const Series &s : results) {
        if (s.scenario.kind != ScenarioKind::Import)
            continue;
        // The size is divided by 1048576, so an attachment of 104857600 bytes is listed as 100 MB.
        // The parts cp_ms and sync_ms are medians taken separately, so they need not add up to the
        // median of the whole copy.
        im << "| " << number(double(s.scenario.bytes) / 1048576.0, 0) << " MB | " << msOf(s, Side::Program) << " | "
           << msOf(s, Side::Copy) << " | " << ratioOf(s, Side::Copy) << " | " << msOf(s, Side::Floor) << " | "
           << number(s.medianField(Side::Copy, QStringLiteral("cp_ms")), 2) << " ms | "
           << number(s.medianField(Side::Copy, QStringLiteral("sync_ms")), 2) << " ms | " << number(importMemory(s), 2)
           << QStringLiteral("× the attachment |\n");
    }

    QString detail;
    QTextStream d(&detail);
    d << "| Scenario | Program runs (ms) | Floor runs (ms) | Bare Qt runs (ms) | Bare Qt with sizing runs (ms) | "
         "cp + fsync runs (ms) | What was found |\n|---|---|---|---|---|---|---|\n";
    for (const Series &s : results) {
        QStringList columns;
        // This order must match the header's columns. A side without samples still gives a dash,
        // or the cells after it would move one column to the left.
        for (Side side : {Side::Program, Side::Floor, Side::BareQt, Side::SizedQt, Side::Copy}) {
            QStringList values;
            for (const Sample &x : s.samples.value(side))
                values << number(x.ms, 2);
            columns << (values.isEmpty() ? QStringLiteral("—") : values.join(QStringLiteral(", ")));
        }
        QString found;
        // Here the floor's time comes from the shell's own statement timer, so the wall clock of
        // its process is given as well. It goes in front, and the cases below append to it.
        if (s.yardstick == Yardstick::ShellStatements && s.has(Side::Floor))
            found = QStringLiteral("statement timer's process wall clock %1 ms; ")
                        .arg(number(s.medianField(Side::Floor, QStringLiteral("wall_ms"))));
        switch (s.scenario.kind) {
        case ScenarioKind::Search:
            // The first three values fill %1 to %3 one call at a time; the last call fills %4 to
            // %9 together. Arguments go to the lowest marker left, so their order here must follow
            // the numbers in the text.
            found += QStringLiteral("count %1 (shown after %2 ms; the click returned after %3 ms), %4 rows in the grid "
                                    "(shell: count %5); title column %6 px, abstract column %7 px (bare Qt with "
                                    "sizing: %8 px, %9 px)")
                         .arg(s.field(Side::Program, QStringLiteral("count")))
                         .arg(number(s.medianField(Side::Program, QStringLiteral("count_ms")), 2))
                         .arg(number(s.medianField(Side::Program, QStringLiteral("click_ms")), 2))
                         .arg(s.field(Side::Program, QStringLiteral("rows")),
                              s.field(Side::Floor, QStringLiteral("first_line")),
                              s.field(Side::Program, QStringLiteral("title_width")),
                              s.field(Side::Program, QStringLiteral("abstract_width")),
                              s.field(Side::SizedQt, QStringLiteral("title_width")),
                              s.field(Side::SizedQt, QStringLiteral("abstract_width")));
            break;
        case ScenarioKind::FirstPage:
            found += QStringLiteral("%1 rows in the model").arg(s.field(Side::Program, QStringLiteral("rows")));
            break;
        case ScenarioKind::Detail:
            // These are single values read with field, not medians, and the text says so with
            // "last run".
            found += QStringLiteral("%1 attachments, %2 bytes held in the grid's model; constructed after %3 ms (last run)")
                         .arg(s.field(Side::Program, QStringLiteral("rows")), s.field(Side::Program, QStringLiteral("bytes")),
                              s.field(Side::Program, QStringLiteral("construct_ms")));
            break;
        case ScenarioKind::Import:
            // The idle memory arrives as text in KiB and is converted before mib can scale it.
            found += QStringLiteral("idle window %1 MiB; click returned after %2 ms (last run)")
                         .arg(mib(s.field(Side::Program, QStringLiteral("idle_kb")).toDouble()),
                              s.field(Side::Program, QStringLiteral("click_end_ms")));
            break;
        case ScenarioKind::Startup:
            found += QStringLiteral("store opened in every run of the program (AA10A1 read: %1 row)")
                         .arg(s.field(Side::Program, QStringLiteral("aa10a1_rows")));
            break;
        case ScenarioKind::Index:
            break;
        }
        d << "| " << s.name << " | " << columns.join(QStringLiteral(" | ")) << " | " << found << " |\n";
    }

    QString plots;
    // The images go into the report's own folder, since the links name bare files and a reader
    // resolves them relative to the report. The call also fills plots, so it must come before the
    // text is put together.
    writePlots(QFileInfo(reportPath).absolutePath(), &plots);

    QString text;
    QTextStream r(&text);
    r << "# Benchmarks\n\n";
    r << "Generated by `./bench.sh` (guijiqi-bench, bench/): every table and plot below comes from the run of the date "
         "given; the notes below them are bench/benchmarks-notes.md.\n\n";
    r << "## Machine and run\n\n";
    r << "| | |\n|---|---|\n";
    r << "| Date | " << started << " |\n";
    r << machineRows(sqlite3);
    r << "| Runs | " << runs << " measured runs per scenario and side after one discarded warm-up run of each; medians |\n";
    // The closing load is read here, while the report is being written, whereas startLoad was
    // stored earlier.
    r << "| Load average | at the start " << startLoad << "; at the end " << loadAverage() << " |\n\n";
    r << "## Targets\n\n" << targets << "\n";
    r << "## Results\n\nWindow scenarios end at the first paint of their result (the grid's viewport, the dialog) on "
         "every side. The floor builds no widgets: it is information, never a target.\n\n"
      << table << "\n";
    r << "## Import\n\n" << imports << "\n";
    r << "## Plots\n\n" << plots << "\n";
    r << "## Formation-date index: covering against plain\n\n";
    r << "The program's figures with the covering index of store/schema.sql, (XINGCHENGSHIJIAN, DAORUSHIJIAN, BIAOTI, "
         "ZHAIYAO), and with a plain index on XINGCHENGSHIJIAN alone, each on a VACUUMed copy of the same store.\n\n";
    r << "| Scenario | Covering (median) | Plain (median) | Covering / plain |\n|---|---:|---:|---:|\n";
    // In these results the sides carry another meaning: Program holds the covering index and Floor
    // the plain one, so the ratio to Floor is covering over plain. The first seven characters of
    // the name are cut off for the table.
    for (const Series &s : indexResults)
        r << "| " << s.name.mid(7) << " | " << msOf(s, Side::Program) << " | " << msOf(s, Side::Floor) << " | "
          << ratioOf(s, Side::Floor) << " |\n";
    // The names must equal the first part of the keys in indexFileSizes, with "/covering" or
    // "/plain" after them.
    for (const QString &store : {QStringLiteral("store-%1").arg(fragmentSizesUpTo), QStringLiteral("store-long")}) {
        const double covering = double(indexFileSizes.value(store + QStringLiteral("/covering")));
        const double plain = double(indexFileSizes.value(store + QStringLiteral("/plain")));
        // A store without a recorded size reads as 0. Its row is left out, which also avoids a
        // division by 0. Sizes here are in millions of bytes, unlike the attachment sizes above.
        if (plain > 0)
            r << "| File size, " << store << " | " << number(covering / 1e6, 1) << " MB | " << number(plain / 1e6, 1)
              << " MB | " << number(covering / plain, 2) << QStringLiteral("× |\n");
    }
    r << "\n";
    r << "## Every run\n\n" << detail << "\n";
    QFile notes(notesPath);
    // The notes are optional: if the file cannot be opened, the report ends after the runs.
    if (notes.open(QIODevice::ReadOnly))
        r << QString::fromUtf8(notes.readAll());

    writeText(reportPath, text.toUtf8());
    // The temporary byte arrays live until printf has returned, so the pointers into them stay
    // valid for the call.
    std::printf("\n%s\n%s\n%s\n", targets.toUtf8().constData(), table.toUtf8().constData(), imports.toUtf8().constData());
}

// Collects the medians into lines, draws both plots, and for each one drawn writes the file and
// appends its link to markdown, which keeps what it already held.
void Bench::writePlots(const QString &folder, QString *markdown) const
{
    PlotLine program{QStringLiteral("program"), QStringLiteral("#c0392b"), false, {}};
    PlotLine floor{QStringLiteral("floor (SQLite)"), QStringLiteral("#7f8c8d"), true, {}};
    PlotLine bare{QStringLiteral("bare Qt"), QStringLiteral("#2471a3"), false, {}};
    PlotLine sized{QStringLiteral("bare Qt + sizing"), QStringLiteral("#27ae60"), false, {}};
    // The import plot has its own lines because its x axis is a size, not a number of documents.
    // Colours and dashes repeat those above, so the program is red and the SQLite floor dashed
    // grey in both plots.
    PlotLine imported{QStringLiteral("program"), QStringLiteral("#c0392b"), false, {}};
    PlotLine statements{QStringLiteral("statements"), QStringLiteral("#7f8c8d"), true, {}};
    PlotLine copied{QStringLiteral("cp + fsync"), QStringLiteral("#2471a3"), false, {}};
    for (const Series &s : results) {
        // Compared by address, so dateSearch must hand out the same object at each call. Other
        // searches are left out, as their times would mix with these at the same x.
        if (s.scenario.kind == ScenarioKind::Search && s.scenario.search == &dateSearch()) {
            const double x = s.scenario.documents;
            // Points are joined in the order they are added, so results should run from small to
            // large stores. A median of 0 does no harm: logLogPlot passes over it.
            program.points << QPointF(x, s.ms(Side::Program));
            floor.points << QPointF(x, s.ms(Side::Floor));
            bare.points << QPointF(x, s.ms(Side::BareQt));
            sized.points << QPointF(x, s.ms(Side::SizedQt));
        } else if (s.scenario.kind == ScenarioKind::Import) {
            const double x = double(s.scenario.bytes) / 1048576.0;
            imported.points << QPointF(x, s.ms(Side::Program));
            statements.points << QPointF(x, s.ms(Side::Floor));
            copied.points << QPointF(x, s.ms(Side::Copy));
        }
    }
    // Both drawings are made while this array is initialised, before either file is written.
    const struct
    {
        QString file, alt, svg;
    } plots[] = {
        {QStringLiteral("benchmarks-grid.svg"), QStringLiteral("Time to the painted grid against documents"),
         logLogPlot(QStringLiteral("Date-range search: click to the painted grid"), QStringLiteral("documents in the store"),
                    QStringLiteral("ms (median)"), {program, floor, bare, sized})},
        {QStringLiteral("benchmarks-import.svg"), QStringLiteral("Import time against attachment size"),
         logLogPlot(QStringLiteral("Import of one attachment"), QStringLiteral("attachment (MB)"),
                    QStringLiteral("ms (median)"), {imported, statements, copied})},
    };
    for (const auto &plot : plots) {
        // An empty drawing had no usable point, as when a run contains no import. It gets neither
        // file nor link, so the report does not show an empty image.
        if (plot.svg.isEmpty())
            continue;
        writeText(QDir(folder).filePath(plot.file), plot.svg.toUtf8());
        *markdown += QStringLiteral("![%1](%2)\n\n").arg(plot.alt, plot.file);
    }
}

} // namespace bench
