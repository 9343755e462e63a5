/*
 * Reduces the measurements of a ContentRun to figures and writes them as one Markdown report, to a
 * file and to standard output. ContentSeries answers for one side of a scenario at a time, as a
 * list, a median or a maximum, and the small helpers below turn those answers into table cells.
 * writeContentReport takes the figures that judge the targets first and then appends the sections
 * in reading order to one in-memory text. Several table rows are built by consecutive statements,
 * so the order of the appends is part of the layout.
 */
#include "contentreport.h"

#include "childprocess.h"
#include "contentdata.h"
#include "machine.h"


#include <algorithm>
#include <cstdio>

namespace bench {

// A side that was not measured yields an empty vector, because QMap::value returns a default for a
// missing key. The order of the result is the order in which the samples were stored, which the
// round by round import ratios depend on.
QVector<double> ContentSeries::values(const QString &side, const QString &field) const
{
    QVector<double> v;
    // An empty field name selects the sample's own time. A named field is parsed from text, and
    // one that is absent or not a number counts as 0 but still takes a place in the list, so it
    // pulls a median down rather than dropping out.
    for (const ContentSample &s : samples.value(side))
        v << (field.isEmpty() ? s.ms : s.fields.value(field).toDouble());
    return v;
}

// Relies on values() treating its default, empty field name as the sample's time.
double ContentSeries::ms(const QString &side) const
{
    return median(values(side));
}

double ContentSeries::medianOf(const QString &side, const QString &field) const
{
    return median(values(side, field));
}

// Works on a local copy, since begin() and end() have to come from the same vector. With no
// samples max_element would return end(), which must not be dereferenced, so the result is 0 then.
double ContentSeries::largestOf(const QString &side, const QString &field) const
{
    const QVector<double> v = values(side, field);
    return v.isEmpty() ? 0 : *std::max_element(v.begin(), v.end());
}

namespace {

// The 'f' format keeps large values out of exponent notation: number(1234567) gives "1234567.0"
// and number(3.14159, 2) gives "3.14".
QString number(double value, int decimals = 1)
{
    return QString::number(value, 'f', decimals);
}

QString met(bool yes)
{
    return yes ? QStringLiteral("yes") : QStringLiteral("**no**");
}

// 250 of 1,000 gives "25.00 %". A whole of zero or less gives a dash instead of a division by
// zero.
QString percent(double part, double whole)
{
    return whole > 0 ? number(100.0 * part / whole, 2) + QStringLiteral(" %") : QStringLiteral("—");
}

// Counts 1,048,576 bytes to the MB, so 52,428,800 bytes read as "50.0 MB".
QString mb(double bytes)
{
    return number(bytes / 1048576.0, 1) + QStringLiteral(" MB");
}

// Lists the single runs behind a median, in the order measured. Without a field the figures are
// milliseconds; a side with no samples gives an empty cell.
QString runsOf(const ContentSeries &s, const QString &side, const QString &field = QString(), int decimals = 1)
{
    QStringList list;
    for (double v : s.values(side, field))
        list << number(v, decimals);
    return list.join(QStringLiteral(", "));
}

// A QTextStream takes a char string as Latin-1; the report's are UTF-8.
class Text
{
public:
    // Returns *this so that appends can be chained; the literals must be UTF-8 in the source.
    Text &operator<<(const char *s) { out += QString::fromUtf8(s); return *this; }
    Text &operator<<(const QString &s) { out += s; return *this; }
    Text &operator<<(int n) { out += QString::number(n); return *this; }
    // QString::number without a format keeps six significant digits, so 1234567.0 would come out
    // as "1.23457e+06". Figures that need fixed decimals go through number() first, and qint64
    // byte counts through a "%L1" string, as a qint64 would be ambiguous between the int and
    // double overloads.
    Text &operator<<(double n) { out += QString::number(n); return *this; }
    QString out;
};

// The search table's row of one side.
struct SearchRow
{
    // The key of the side in the search series, which has to match the name the samples were
    // stored under.
    QString side;
    QString what;
};

} // namespace

// Reads the run without changing it. A missing series or metadata key does not stop the report:
// the lookups return empty values, which show as blanks or zeros.
void writeContentReport(const QString &path, const ContentRun &run)
{
    const ContentSeries &search = run.search;
    // The keys used here are plain names such as "text_bytes", "checked:", "texts:" or
    // "unchecked:" followed by a fragment for document counts, and "bytes:" followed by a table's
    // name for its size.
    const QMap<QString, QString> &meta = run.store;
    // Held as a double because it is the whole that share() divides by.
    const double documents = run.documents;
    const double like = search.ms(QStringLiteral("like"));
    const double instr = search.ms(QStringLiteral("instr"));
    // The plain scan the target compares with: the faster of the two.
    const double scan = std::min(like, instr);
    // The comparison has to agree with the std::min above: with LIKE at 900 ms and instr at 700 ms
    // the scan is 700 ms and is named instr. On a tie both times are equal, so either name would
    // be true.
    const QString scanName = instr <= like ? QStringLiteral("instr") : QStringLiteral("LIKE");
    const double shortMs = search.ms(QStringLiteral("short"));
    const double threeMs = search.ms(QStringLiteral("three"));
    const double longMs = search.ms(QStringLiteral("long"));
    const double uncheckedMs = search.ms(QStringLiteral("unchecked"));
    // Looks up "kind:fragment" and sets it against the number of documents: a count of 30 under
    // "checked:" plus the fragment, out of 1,000 documents, gives "3.00 %". A key that is missing
    // counts as 0.
    const auto share = [&](const QString &kind, const QString &fragment) {
        return percent(meta.value(kind + QLatin1Char(':') + fragment).toDouble(), documents);
    };

    const ContentSeries &ex = run.extraction;
    const double helperMs = ex.ms(QStringLiteral("helper"));
    const double windowMs = ex.ms(QStringLiteral("window"));
    // The target is judged by the worst stall of all runs, while the median of the runs' worst
    // stalls is shown beside it for comparison.
    const double worstStall = ex.largestOf(QStringLiteral("window"), QStringLiteral("max_stall_ms"));
    const double medianStall = ex.medianOf(QStringLiteral("window"), QStringLiteral("max_stall_ms"));
    const double stallsOver50 = ex.largestOf(QStringLiteral("window"), QStringLiteral("stalls_over_50"));
    // The PDF's size belongs to the series as a whole and so comes from its facts; the size of the
    // extracted text is reported by the runs.
    const double pdfBytes = ex.facts.value(QStringLiteral("pdf_bytes")).toDouble();
    const double pdfText = ex.medianOf(QStringLiteral("helper"), QStringLiteral("text_bytes"));

    const ContentSeries &im = run.import;
    const double importOn = im.ms(QStringLiteral("on"));
    const double importOff = im.ms(QStringLiteral("off"));
    // The ratio within each round (its two runs share the machine's load), then the median.
    QVector<double> roundRatios;
    const QVector<double> on = im.values(QStringLiteral("on")), off = im.values(QStringLiteral("off"));
    // Pairs the samples by position, so run i of both sides must come from the same round; surplus
    // samples of the longer side are left out. An off time of zero gives a ratio of 0 instead of a
    // division by zero.
    for (int i = 0; i < std::min(on.size(), off.size()); ++i)
        roundRatios << (off.at(i) > 0 ? on.at(i) / off.at(i) : 0);
    const double importRatio = median(roundRatios);

    // The divisor of the growth ratios in the target table and in the store section.
    const double textBytes = meta.value(QStringLiteral("text_bytes")).toDouble();
    const double before = meta.value(QStringLiteral("store_before")).toDouble();
    const double after = meta.value(QStringLiteral("store_after")).toDouble();
    double indexBytes = 0, tableBytes = 0;
    for (auto it = meta.begin(); it != meta.end(); ++it) {
        // The longer prefixes must be tested first. A key such as "bytes:ATTACHMENT_TEXT_INDEX"
        // also starts with "bytes:ATTACHMENT_TEXT", so with the tests swapped the index's bytes
        // would be added to the text table.
        if (it.key().startsWith(QStringLiteral("bytes:ATTACHMENT_TEXT_INDEX"))
            || it.key().startsWith(QStringLiteral("bytes:ATTACHMENT_TEXT_PART")))
            indexBytes += it.value().toDouble();
        else if (it.key().startsWith(QStringLiteral("bytes:ATTACHMENT_TEXT")))
            tableBytes += it.value().toDouble();
    }
    // Without recorded sizes the sum stays 0. That is taken as "not known", so the report leaves
    // the shares out instead of showing an index of no size.
    const bool haveDbstat = indexBytes > 0;

    Text r;
    r << "# Benchmarks: the search in the attachments' contents\n\n"
      << "Generated by `./bench.sh` (guijiqi-bench-content, bench/contentbench.cpp) from the run of the date given. "
         "The search, the extraction and the import each run in a process of their own, one at a time, on the "
         "offscreen platform; the figures are medians.\n\n";

    // The import's number of runs is derived here as three times the others', so 5 runs read as
    // 15, whereas the import section counts the samples themselves. The "reused" remark compares
    // two date stamps as text, which follows time only while both share one format that starts
    // with the year.
    r << "## Machine and run\n\n| | |\n|---|---|\n"
      << "| Date | " << run.started << " |\n"
      << machineRows(run.sqlite3)
      << "| Runs | " << run.runs << " measured runs of each side after one discarded warm-up run of each (the import "
      << 3 * run.runs << "); medians |\n"
      << "| Store | " << QStringLiteral("%L1").arg(run.documents) << " documents, each with one attachment of about "
      << contentTextBytes / 1024 << " KB of text (" << mb(textBytes) << " of text in all); "
      << mb(after) << " on disk |\n"
      << "| Generation | " << meta.value(QStringLiteral("generation_s")) << " s (filing the documents "
      << meta.value(QStringLiteral("filing_s")) << " s, the rest recording the texts and their index), on "
      << meta.value(QStringLiteral("made")) << (meta.value(QStringLiteral("made")) < run.started
                                                      ? QStringLiteral(", reused in this run") : QString())
      << " |\n"
      << "| Load average | at the start " << run.startLoad << "; at the end " << run.endLoad << " |\n"
      << "| This run | " << number(run.runSeconds, 0) << " s |\n\n";

    r << "## Targets\n\n| Scenario | Figure | Target | Met |\n|---|---|---|---|\n";
    // The verdicts test the unrounded figures: 100.04 ms prints as "100.0 ms" and still misses the
    // 100 ms target. This row has two verdicts: 60 ms against a scan of 500 ms meets the first,
    // but misses the second, whose limit is then 50 ms.
    r << "| Search in the contents, one 2-character fragment \"" << shortFragment() << "\" (" << share("checked", shortFragment())
      << " of the documents), painted grid | " << number(shortMs, 1) << " ms; " << number(shortMs / scan, 2)
      << "× the plain scan (" << scanName << ", " << number(scan, 1) << " ms) | ≤ 100 ms; ≤ 0.1× a plain substring scan | "
      << met(shortMs <= 100) << ", " << met(shortMs <= 0.1 * scan) << " |\n";
    // Needs at least two entries in commonFragments(). The two common words' own shares and times
    // stand beside the figure, so that the cost of combining them can be read off.
    r << "| The same with three fragments \"" << threeFragments() << "\" (" << share("checked", threeFragments())
      << "; alone, \"" << commonFragments().at(0) << "\" " << share("checked", commonFragments().at(0)) << ", \""
      << commonFragments().at(1) << "\" " << share("checked", commonFragments().at(1)) << ") | " << number(threeMs, 1)
      << " ms (each common word alone: " << number(search.ms(QStringLiteral("common1")), 1) << " ms, "
      << number(search.ms(QStringLiteral("common2")), 1) << " ms) | ≤ 100 ms | " << met(threeMs <= 100) << " |\n";
    r << "| The same with one 6-character fragment \"" << longFragment() << "\" (" << share("checked", longFragment())
      << ") | " << number(longMs, 1) << " ms | ≤ 100 ms | " << met(longMs <= 100) << " |\n";
    // Has no target, so its last two cells hold no verdict.
    r << "| Search without the check box, \"" << shortFragment() << "\" (the abstracts only, "
      << share("unchecked", shortFragment()) << ") | " << number(uncheckedMs, 1) << " ms | (information) | |\n";
    // The series keep milliseconds; dividing by 1,000 gives the seconds shown.
    r << "| Extraction of a " << mb(pdfBytes) << " text PDF (" << mb(pdfText) << " of text), the helper alone | "
      << number(helperMs / 1000, 2) << " s | reported | |\n";
    // Runs with largest stalls of 30, 35 and 62 ms have a median of 35 ms, yet the verdict is no,
    // because the worst of them counts. The count of long stalls is likewise the highest of the
    // runs.
    r << "| The same in the window's background, to the text recorded | " << number(windowMs / 1000, 2)
      << " s; largest event-loop stall " << number(worstStall, 1) << " ms (median of the runs' largest "
      << number(medianStall, 1) << " ms; stalls over 50 ms in a run: at most " << int(stallsOver50)
      << ") | no stall over 50 ms | "
      << met(worstStall <= 50) << " |\n";
    // The ratio need not equal the quotient of the two medians printed beside it. With 110, 202
    // and 330 ms on and 100, 200 and 300 ms off, the medians give 1.01, but the rounds' ratios
    // 1.10, 1.01 and 1.10 have the median 1.10.
    r << "| Import of the " << mb(pdfBytes) << " PDF, content indexer on against off | " << number(importOn, 1)
      << " ms against " << number(importOff, 1) << " ms: " << number(importRatio, 3)
      << "× (the median of the rounds' ratios) | ≤ 1.05× | "
      << met(importRatio <= 1.05) << " |\n";
    // What the store gained for each byte of text: 100 MB of text that takes a store from 120 MB
    // to 350 MB is 2.30×. The table row stays open here and is closed after the optional shares
    // below.
    r << "| Store growth by the texts and their index | " << number((after - before) / textBytes, 2)
      << "× the text's UTF-8 size";
    if (haveDbstat)
        r << " (the full-text index " << number(indexBytes / textBytes, 2) << "×, the text table "
          << number(tableBytes / textBytes, 2) << "×)";
    r << " | reported | |\n\n";

    r << "## Search\n\nFrom the click of the search button to the first paint of the grid's rows, with the dates "
         "1960-01-01..2025-12-31 (every document) and the fragments typed into the abstract field; `count_ms` is "
         "when the count was in the label, which follows the rows. The plain scans are the sqlite3 shell's "
         "statements through libsqlite3 (guijiqi-sqltimer), timed from prepare to finalize, on the same file.\n\n"
      << "| Side | Median | Runs (ms) | Documents found | Count in the label (median) |\n|---|---:|---|---:|---:|\n";
    // The order is that of the table. In the LIKE pattern '%%1%' only the middle %1 is a
    // placeholder, so a fragment "ab" comes out as '%ab%' with its wildcards intact.
    const QVector<SearchRow> rows{
        {QStringLiteral("short"), QStringLiteral("Contents, \"%1\"").arg(shortFragment())},
        {QStringLiteral("three"), QStringLiteral("Contents, \"%1\"").arg(threeFragments())},
        {QStringLiteral("long"), QStringLiteral("Contents, \"%1\"").arg(longFragment())},
        {QStringLiteral("common1"), QStringLiteral("Contents, \"%1\" alone").arg(commonFragments().at(0))},
        {QStringLiteral("common2"), QStringLiteral("Contents, \"%1\" alone").arg(commonFragments().at(1))},
        {QStringLiteral("unchecked"), QStringLiteral("Without the check box, \"%1\"").arg(shortFragment())},
        {QStringLiteral("like"), QStringLiteral("Plain scan: `count(*) … WHERE CONTENT LIKE '%%1%'`").arg(shortFragment())},
        {QStringLiteral("instr"), QStringLiteral("Plain scan: `count(*) … WHERE instr(CONTENT, '%1') > 0`").arg(shortFragment())},
    };
    for (const SearchRow &row : rows) {
        const QVector<ContentSample> &samples = search.samples.value(row.side);
        // Samples of the program's window carry "count"; the plain scans have the first line of
        // their output instead. Taken from the last run, and left blank when the side has no
        // samples.
        const QString found = samples.isEmpty() ? QString()
            : samples.last().fields.value(samples.last().fields.contains(QStringLiteral("count"))
                                              ? QStringLiteral("count") : QStringLiteral("first_line"));
        // Tells the window's sides from the plain scans: a side whose samples lack count_ms gets
        // an empty cell rather than a median of zeros.
        const bool window = !samples.isEmpty() && samples.last().fields.contains(QStringLiteral("count_ms"));
        r << "| " << row.what << " | " << number(search.ms(row.side), 1) << " ms | " << runsOf(search, row.side) << " | "
          << found << " | " << (window ? number(search.medianOf(row.side, QStringLiteral("count_ms")), 1) + QStringLiteral(" ms")
                                       : QString())
          << " |\n";
    }
    r << "\nThe fragments' selectivity in the generated store (counted in the generated texts and abstracts, and "
         "checked against every run's count):\n\n"
      << "| Fragments | Documents the search in the contents finds | Texts holding them all | Abstracts holding them all |\n"
      << "|---|---:|---:|---:|\n";
    // The keys contain the fragment's own text, so metadata made for other fragments would leave
    // the counts blank and the shares at "0.00 %".
    for (const QString &f : QStringList{shortFragment(), threeFragments(), longFragment()} + commonFragments()) {
        r << "| \"" << f << "\" | " << meta.value(QStringLiteral("checked:") + f) << " (" << share("checked", f) << ") | "
          << meta.value(QStringLiteral("texts:") + f) << " (" << share("texts", f) << ") | "
          << meta.value(QStringLiteral("unchecked:") + f) << " (" << share("unchecked", f) << ") |\n";
    }
    // The parentheses are needed, since << binds more tightly than the conditional operator.
    r << "\nThe searches " << (run.storeUnchanged ? "left the store file as it was (size and modification time)."
                                                  : "**changed the store file** (its size or modification time).")
      << "\n\n";
    // The whole comparison is left out when no Xapian figures were gathered.
    if (!run.xapian.isEmpty()) {
        r << "## Against Xapian\n\nThe query shapes in the program (its window, as above: grid painted, count in "
             "the label) and in Xapian " << run.xapianVersion << " (Debian's python3-xapian) on the same documents: "
             "each one's abstract and its attachment's text indexed with Xapian's CJK n-grams (`FLAG_CJK_NGRAM`), "
          << run.xapianIndex << ", " << number(run.xapianBytes / 1048576.0, 0) << " MB. Xapian's side runs warm in one "
             "process (`bench/xapianyardstick.py`): the query parsed with `FLAG_CJK_NGRAM`, as an AND of its words and "
             "as a phrase of each fragment, the first 50 matches with the count exact (`check_at_least` every "
             "document), boolean weighting; the median of " << run.runs << " runs after a warm-up. Its hits are its own "
             "answers: the n-gram AND finds documents that hold a longer word's pairs apart, and its phrases match across "
             "punctuation; the program's are exact.\n\n"
             "The store's side is the program's own, without the window (`storequery`, warm, in one process, the "
             "median of as many runs): the conditions built, their sets of hits gathered and the result query to its "
             "first page in a query model; then, on that search, the count's query (with the sets it gathers itself); "
             "and the text index alone (each fragment's `MATCH` read to its last row id).\n\n"
          << "| Query | Hits | Program: grid painted / count shown (ms) | Store: first page / count (ms) | Index alone (ms) | "
             "Xapian AND / phrase (ms) | Xapian's hits, AND / phrase |\n"
             "|---|---:|---:|---:|---:|---:|---:|\n";
        for (const QueryShape &shape : queryShapes()) {
            // Three shapes ask what the search series already measured under other names: q-common
            // is read from common1, q-phrase from long and q-three from three. The rest are stored
            // under their own id.
            const QString side = shape.id == QLatin1String("q-common") ? QStringLiteral("common1")
                                 : shape.id == QLatin1String("q-phrase") ? QStringLiteral("long")
                                 : shape.id == QLatin1String("q-three") ? QStringLiteral("three") : shape.id;
            // The reference keeps the returned map alive for the loop's body. A shape without an
            // entry gives an empty map, which prints times of 0.0 and blank hits.
            const QMap<QString, QString> &x = run.xapian.value(shape.fragments);
            // The store's first page is the sum of two steps, gathering the conditions and reading
            // the page: 3 ms and 12 ms give 15.0. The index figure has two decimals, the other
            // times one.
            r << "| " << shape.fragments << ", " << shape.what << " | " << meta.value(QStringLiteral("checked:") + shape.fragments)
              << " | " << number(search.ms(side), 1) << " / " << number(search.medianOf(side, QStringLiteral("count_ms")), 1)
              << " | " << number(run.storeQuery.value(shape.fragments).value(QStringLiteral("conditions_ms")).toDouble()
                                     + run.storeQuery.value(shape.fragments).value(QStringLiteral("first_page_ms")).toDouble(), 1)
              << " / " << number(run.storeQuery.value(shape.fragments).value(QStringLiteral("count_ms")).toDouble(), 1)
              << " | " << number(run.storeQuery.value(shape.fragments).value(QStringLiteral("index_ms")).toDouble(), 2)
              << " | " << number(x.value(QStringLiteral("and_ms")).toDouble(), 1) << " / "
              << number(x.value(QStringLiteral("phrase_ms")).toDouble(), 1) << " | " << x.value(QStringLiteral("and_hits"))
              << " / " << x.value(QStringLiteral("phrase_hits")) << " |\n";
        }
        r << "\n";
    }

    {
        const ContentSeries &rec = run.recording;
        r << "## The window while a long text is recorded\n\n"
             "Each of the window's actions, as its slot runs it on the store (without the boxes), timed while the "
             "recorder writes a long text in its thread and again with nothing recorded; the largest of three "
             "rounds that met the text's write, then the median over the runs. A filing, a deletion, 备份 and "
             "检查 each hold the recorder back: the write under way is rolled back and runs again after. "
             "The long text: 14 MB of Chinese characters drawn at random from 3,000, so that nearly every pair "
             "is new to the index; the PDF is that of the extraction below.\n\n"
          << "| Action | 14 MB text: while recorded / idle (ms) | 50 MB PDF: while recorded / idle (ms) |\n"
             "|---|---:|---:|\n";
        // Each name leads to two fields, for example "search_ms" while a text is being recorded
        // and "search_idle_ms" with nothing recorded. Both are looked up on the text's side and on
        // the PDF's side.
        for (const char *action : {"search", "detail", "filing", "deletion", "backup", "check"}) {
            const QString busy = QString::fromLatin1(action) + QStringLiteral("_ms");
            const QString idle = QString::fromLatin1(action) + QStringLiteral("_idle_ms");
            r << "| " << action << " | " << number(rec.medianOf(QStringLiteral("text-recording"), busy), 1) << " / "
              << number(rec.medianOf(QStringLiteral("text-recording"), idle), 1) << " | "
              << number(rec.medianOf(QStringLiteral("pdf-recording"), busy), 1) << " / "
              << number(rec.medianOf(QStringLiteral("pdf-recording"), idle), 1) << " |\n";
        }
        // The fields are in KB and come from the "-extract" sides, the runs without the actions:
        // 204,800 KB gives "200".
        const auto megabytes = [&](const QString &side, const QString &field) {
            return number(rec.medianOf(side + QStringLiteral("-extract"), field) / 1024, 0);
        };
        // Fills two neighbouring cells at once, with the column separator between them.
        const auto bothSides = [&](const QString &field) {
            return megabytes(QStringLiteral("text"), field) + QStringLiteral(" | ") + megabytes(QStringLiteral("pdf"), field);
        };
        // Stalls are the largest of the runs, since a single long one is what a user would notice,
        // while the memory figures are medians.
        r << "\n| | 14 MB text | 50 MB PDF |\n|---|---:|---:|\n"
          << "| Largest stall of the event loop while the actions ran, their own time apart, from the resume to 2 s "
             "after the text is recorded (ms, largest run) | "
          << number(rec.largestOf(QStringLiteral("text-recording"), QStringLiteral("max_stall_ms")), 0) << " | "
          << number(rec.largestOf(QStringLiteral("pdf-recording"), QStringLiteral("max_stall_ms")), 0) << " |\n"
          << "| The same without the actions (ms, largest run) | "
          << number(rec.largestOf(QStringLiteral("text-extract"), QStringLiteral("max_stall_ms")), 0) << " | "
          << number(rec.largestOf(QStringLiteral("pdf-extract"), QStringLiteral("max_stall_ms")), 0) << " |\n"
          << "| Resident memory of the window's process before the resume, without the actions (MB) | "
          << bothSides(QStringLiteral("rss_before_kb")) << " |\n"
          << "| Its peak while the text was extracted and recorded (MB) | " << bothSides(QStringLiteral("hwm_kb")) << " |\n"
          << "| 2 s after the text was recorded (MB) | " << bothSides(QStringLiteral("rss_after_kb")) << " |\n\n";
    }

    // The last append leaves the helper's row open after its median; the statement that follows
    // the two lists below completes it, so nothing may be appended in between.
    r << "## Extraction\n\nThe PDF: pages of the generated text, Chinese in a CID font without a ToUnicode table "
         "(GBK codes, read through poppler-data's GBK-EUC-H CMap), kerned a pair of characters at a time as typeset "
         "text is, Latin in Helvetica, uncompressed; written with the tests' PDF writer "
         "(tests/support/extractfiles.cpp).\n\n"
      << "| Side | Median | Runs (s) | Text |\n|---|---:|---|---:|\n"
      << "| The helper alone, `guijiqi-extract FILE pdf` | " << number(helperMs / 1000, 2) << " s | ";
    // runsOf() prints milliseconds, so these lists are built by hand to show seconds.
    QStringList helperRuns, windowRuns;
    for (double v : ex.values(QStringLiteral("helper")))
        helperRuns << number(v / 1000, 2);
    for (double v : ex.values(QStringLiteral("window")))
        windowRuns << number(v / 1000, 2);
    r << helperRuns.join(QStringLiteral(", ")) << " | " << mb(pdfText) << " |\n"
      << "| The window's indexer, from its resume to the waiting count 0 | " << number(windowMs / 1000, 2) << " s | "
      << windowRuns.join(QStringLiteral(", ")) << " | "
      << mb(ex.medianOf(QStringLiteral("window"), QStringLiteral("text_bytes"))) << " recorded |\n\n"
      << "The event loop of the shown window while its indexer extracts and records the PDF's text (a 1 ms "
         "timer on the window's thread; a stall is the gap between two of its ticks), from the resume until one "
         "second after the text is recorded:\n\n"
      << "| | Per run |\n|---|---|\n"
      << "| Largest stall (ms) | " << runsOf(ex, QStringLiteral("window"), QStringLiteral("max_stall_ms")) << " |\n"
      << "| When it ended, from the resume (ms) | " << runsOf(ex, QStringLiteral("window"), QStringLiteral("max_stall_at_ms"))
      << " |\n"
      << "| Stalls over 50 ms | " << runsOf(ex, QStringLiteral("window"), QStringLiteral("stalls_over_50"), 0) << " |\n"
      << "| Stalls over 16 ms | " << runsOf(ex, QStringLiteral("window"), QStringLiteral("stalls_over_16"), 0) << " |\n\n";

    // The number of rounds is counted from the samples of the "on" side, so it tells what was
    // really measured.
    r << "## Import\n\n" << im.values(QStringLiteral("on")).size() << " rounds. The PDF filed through the import tab of a shown window, from `addAttachmentFile` to the "
         "completion box, into a copy of a store of 1,000 documents whose texts are all recorded. On: the window as "
         "it is, with its indexer and the built helper; the indexer takes up the new attachment after the filing. Off: the same window with a helper "
         "path that does not exist, so that nothing is extracted, as before the indexer came.\n\n"
      << "| Side | Median | Runs (ms) |\n|---|---:|---|\n"
      << "| Indexer on | " << number(importOn, 1) << " ms | " << runsOf(im, QStringLiteral("on")) << " |\n"
      << "| Indexer off | " << number(importOff, 1) << " ms | " << runsOf(im, QStringLiteral("off")) << " |\n\n"
      << "Each round runs both sides, one after the other; the ratio is taken within each round (on / off: "
      << [&] {
             // A lambda called on the spot, so that the list can stand inside the chain of
             // appends. It uses three decimals, as the limit of 1.05× leaves differences that one
             // decimal would hide.
             QStringList list;
             for (double v : roundRatios)
                 list << number(v, 3);
             return list.join(QStringLiteral(", "));
         }()
      << "), and its median is the figure.\n\n";

    // The sizes are converted to qint64 so that "%L1" prints whole bytes in the locale's digit
    // grouping.
    r << "## Store growth\n\n| | Bytes | × the text |\n|---|---:|---:|\n"
      << "| The texts, UTF-8 | " << QStringLiteral("%L1").arg(qint64(textBytes)) << " | 1.00 |\n"
      << "| Store with the documents and attachments, before the texts | " << QStringLiteral("%L1").arg(qint64(before))
      << " | " << number(before / textBytes, 2) << " |\n"
      << "| Store after the texts and their index | " << QStringLiteral("%L1").arg(qint64(after)) << " | "
      << number(after / textBytes, 2) << " |\n"
      << "| Growth | " << QStringLiteral("%L1").arg(qint64(after - before)) << " | " << number((after - before) / textBytes, 2)
      << " |\n";
    // The prefix takes in the text table as well as the index's own tables, one row for each.
    // mid(6) cuts off "bytes:", which is six characters long.
    for (auto it = meta.begin(); it != meta.end(); ++it) {
        if (it.key().startsWith(QStringLiteral("bytes:ATTACHMENT_TEXT")))
            r << "| `" << it.key().mid(6) << "` (dbstat) | " << QStringLiteral("%L1").arg(it.value().toLongLong()) << " | "
              << number(it.value().toDouble() / textBytes, 2) << " |\n";
    }
    if (!haveDbstat)
        r << "\nThe sqlite3 shell had no dbstat table: the index's share is not known.\n";

    // Fixed prose, with nothing in it computed. A change to how the store is made or how the runs
    // are timed has to be carried over here by hand.
    r << "\n## How it is measured\n\n"
      << "- The store is generated once and kept in `build-bench/bench-work/content/`, named by its size, the "
         "data's format and the program's schema: made by the program's own `createStoreFile`, every document "
         "filed through the store's own functions (`fileDocument`) with the benchmarks' titles, abstracts and "
         "formation dates; then every text written as the indexer writes it (`writeAttachmentText`'s two "
         "statements: the text row, then its terms into the index), one attachment to a transaction, on the "
         "program's own connection, so that the index and its tokenizer are the program's. Only the generation "
         "turns off the sync per transaction, and leaves out the count of waiting attachments that the indexer "
         "makes after each.\n"
      << "- Each text is about 10 KB of UTF-8: administrative Chinese of six kinds of document (lease, loan, "
         "health, school, building work, office notices), the core words of its kind and a few of its kind's "
         "specific words, a second kind's few, Latin words, codes, amounts, dates and phone numbers, from a seed "
         "per document. The attachment is the text itself as a UTF-8 `.txt` file.\n"
      << "- The search runs read the generated store in place (no copy of several gigabytes per run; the searches "
         "write nothing, which the run checks); the OS page cache is not dropped, for the program and the scans "
         "alike. The window is the program's `MainWindow`, with its indexer pointed at the built helper, so the "
         "search button does what it does in the program.\n"
      << "- Every count the program shows is compared with the count made while the texts were generated; every "
         "scan's count with the texts' own.\n"
      << "- The extraction and the import run on fresh copies of a store of 1,000 documents, written out (fsync) "
         "before each run.\n";

    // The same UTF-8 bytes go to the file and then to standard output.
    writeText(path, r.out.toUtf8());
    std::fputs(r.out.toUtf8().constData(), stdout);
}

} // namespace bench
