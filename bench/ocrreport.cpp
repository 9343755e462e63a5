/*
 * Turns an OcrResult into text: a short summary for the terminal and a full Markdown report for a
 * file. Both read the result without changing it and leave out groups that hold no figures.
 * Accuracy is stored in cells by picture quality, kind of text and reader, and merged() adds up
 * the cells a row needs. All text passes through Utf8Stream into a string, which the caller gets
 * back or which is written to the file at the end.
 */
#include "ocrreport.h"

#include "childprocess.h"
#include "machine.h"

#include <QDateTime>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>

#include <algorithm>

namespace bench {

namespace {

// The table rows in accuracyTable spell out 95 % and 85 % in their own text, so a change here has
// to be made there too.
constexpr double cleanTarget = 0.95;      // of the 4-character words, clean 300 dpi pages
constexpr double degradedTarget = 0.85;   // degraded pages

// QTextStream takes a char * as Latin-1; the report's literals are UTF-8.
class Utf8Stream
{
public:
    // Writes into the caller's string, which has to outlive the stream.
    explicit Utf8Stream(QString *text) : stream(text) {}
    // Chosen for string literals over the template below, because a function that is no template
    // wins when both fit equally well.
    Utf8Stream &operator<<(const char *literal)
    {
        stream << QString::fromUtf8(literal);
        return *this;
    }
    // Returns this wrapper and not the inner stream; otherwise the literals later in a chain would
    // reach QTextStream directly and lose their UTF-8.
    template<typename T>
    Utf8Stream &operator<<(const T &value)
    {
        stream << value;
        return *this;
    }
    void flush() { stream.flush(); }

private:
    QTextStream stream;
};

QString fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }
// 100.0 makes the division a floating one: 1 of 3 is 33.3 %. A whole of 0 gives a dash, which
// marks "nothing to measure" apart from 0 %.
QString percent(int part, int whole) { return whole ? fixed(100.0 * part / whole, 1) + QStringLiteral(" %") : QStringLiteral("–"); }

// The cells of one condition (clean or degraded) and reader, both kinds of
// page together.
AccuracyCell merged(const OcrResult &r, bool degraded, bool command, std::optional<bool> mixed = std::nullopt)
{
    // Sums are formed from the counts in the cells, so percentages are worked out afterwards from
    // the totals and not averaged.
    AccuracyCell all;
    for (auto it = r.accuracy.begin(); it != r.accuracy.end(); ++it) {
        // Without a value for mixed both kinds of page are taken; with one, only that kind.
        if (it.key().degraded != degraded || it.key().command != command || (mixed && it.key().mixed != *mixed))
            continue;
        all.pages += it.value().pages;
        all.sum.add(it.value().sum);
        for (auto s = it.value().substitutions.begin(); s != it.value().substitutions.end(); ++s)
            all.substitutions[s.key()] += s.value();
    }
    return all;
}

// Compares the unrounded share: 96 of 100 words meets a target of 0.95, 94 of 100 misses it.
QString verdict(const AccuracyCell &cell, double target)
{
    // No words to find means no verdict, and no division by zero.
    if (!cell.sum.words4)
        return QStringLiteral("–");
    const double share = double(cell.sum.found4) / cell.sum.words4;
    return (share >= target ? QStringLiteral("met") : QStringLiteral("**missed**")) +
           QStringLiteral(" (target ≥ %1 %)").arg(fixed(target * 100, 0));
}

// The n most frequent entries as "expected→read (count)", or all of them if there are fewer.
QString topSubstitutions(const QMap<QString, int> &counts, int n)
{
    // Count first, so that the list can be ordered by it; the map itself is ordered by its keys.
    // Entries with equal counts come in no particular order, as std::sort isn't stable.
    QList<QPair<int, QString>> sorted;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        sorted << qMakePair(it.value(), it.key());
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList out;
    for (int i = 0; i < std::min(n, int(sorted.size())); ++i)
        out << QStringLiteral("%1 (%2)").arg(sorted.at(i).second).arg(sorted.at(i).first);
    return out.join(QStringLiteral(", "));
}

// Times are kept in milliseconds, hence pages × 1000 / ms: 3 pages in 6000 ms are 0.500 pages/s.
// The last column is time over time, so below 1 the helper is the faster one.
void speedTable(Utf8Stream &o, const OcrResult &r)
{
    o << "| Pages | Helper `--ocr` | `tesseract` command | Helper ÷ command |\n|---|---:|---:|---:|\n";
    for (const SpeedRow &s : r.speed) {
        o << "| " << s.title << " | " << fixed(s.helperMs / 1000, 2) << " s, " << fixed(s.pages * 1000 / s.helperMs, 3)
          << " pages/s | " << fixed(s.tesseractMs / 1000, 2) << " s, " << fixed(s.pages * 1000 / s.tesseractMs, 3)
          << " pages/s | " << fixed(s.helperMs / s.tesseractMs, 2) << " × the time |\n";
    }
}

void backlogTable(Utf8Stream &o, const OcrResult &r)
{
    // The caller must have checked that the backlog was run; an empty optional may not be
    // dereferenced.
    const BacklogRow &b = *r.backlog;
    // One table row from a median: 200 PDFs in 4000 ms are 50.0 attachments/s. Every row is for
    // the same set of files, so the rows compare directly.
    const auto row = [&](const QString &what, double ms, const QString &cores) {
        o << "| " << what << " | " << fixed(ms / 1000, 2) << " s | " << fixed(b.pdfs * 1000 / ms, 1)
          << " attachments/s | " << cores << " |\n";
    };
    const QString helpers = QString::number(b.helpers);
    o << "| Backlog of " << b.pdfs << " PDFs of " << b.pagesEach << " pages with a text layer ("
      << fixed(b.bytes / 1048576.0, 1) << " MB) | Time | Throughput | Processes at once |\n|---|---:|---:|---:|\n";
    row(QStringLiteral("The window's content indexer (helpers, then the texts recorded in the store)"), b.windowMs,
        helpers + QStringLiteral(" helpers"));
    row(QStringLiteral("`pdftotext` under `xargs -P %1`").arg(r.jobs), b.parallelMs, QString::number(r.jobs));
    row(QStringLiteral("`pdftotext` under `xargs -P %1`").arg(b.helpers), b.asManyMs, helpers);
    row(QStringLiteral("`pdftotext` under `xargs -P 1`"), b.serialMs, QStringLiteral("1"));
    row(QStringLiteral("The helper alone (`guijiqi-extract FILE pdf`) under `xargs -P %1`").arg(b.helpers), b.helpersMs, helpers);
    row(QStringLiteral("The helper alone under `xargs -P 1`"), b.helperSerialMs, QStringLiteral("1"));
    // Both sides handle the same files, so the share of the throughput is the inverse ratio of the
    // times: pdftotext in 2000 ms against the window's 4000 ms is 50 %. The last figure of the
    // paragraph is the other way round, a plain share of the window's time.
    o << "\nThe window reaches " << fixed(100 * b.parallelMs / b.windowMs, 0) << " % of the throughput of `pdftotext` on "
      << r.jobs << " cores (target: at least 50 %), " << fixed(100 * b.asManyMs / b.windowMs, 0) << " % of it on "
      << b.helpers << ". The helper alone takes " << fixed(b.helperSerialMs / b.pdfs, 1) << " ms an attachment, `pdftotext` "
      << fixed(b.serialMs / b.pdfs, 1) << " ms; on " << b.helpers << " processes the helpers alone take "
      << fixed(100 * b.helpersMs / b.windowMs, 0) << " % of the window's time.\n";
}

// The full table of both readers, then the targets, the fonts and the misreadings, which are about
// the helper alone.
void accuracyTable(Utf8Stream &o, const OcrResult &r)
{
    o << "| Pages | Reader | Pages | Characters | CER | 2-character words found | 4-character words found |\n"
         "|---|---|---:|---:|---:|---:|---:|\n";
    // Clean before degraded, helper before command, and within each the Chinese pages, the mixed
    // ones and, with the empty optional, both together.
    for (bool degraded : {false, true})
        for (bool command : {false, true})
            for (std::optional<bool> mixed : {std::optional<bool>(false), std::optional<bool>(true), std::optional<bool>()}) {
                const AccuracyCell c = merged(r, degraded, command, mixed);
                // A combination without pages gets no row, rather than one full of dashes.
                if (!c.pages)
                    continue;
                const QString kind = !mixed ? QStringLiteral("**all**") : *mixed ? QStringLiteral("mixed") : QStringLiteral("Chinese");
                o << "| " << (degraded ? "degraded" : "clean") << ", " << kind << " | "
                  << (command ? "`tesseract` command" : "helper") << " | " << c.pages << " | " << c.sum.referenceChars << " | "
                  << fixed(c.sum.cer() * 100, 2) << " % | " << percent(c.sum.found2, c.sum.words2) << " of " << c.sum.words2
                  << " | " << percent(c.sum.found4, c.sum.words4) << " of " << c.sum.words4 << " |\n";
            }
    o << "\n| Target | The helper |\n|---|---|\n";
    // Judged on both kinds of page together, the same cells as the helper's "all" row for clean
    // pages.
    o << "| ≥ 95 % of the 4-character words on clean 300 dpi pages | "
      << percent(merged(r, false, false).sum.found4, merged(r, false, false).sum.words4) << ": "
      << verdict(merged(r, false, false), cleanTarget) << " |\n";
    o << "| ≥ 85 % of the 4-character words on degraded pages | "
      << percent(merged(r, true, false).sum.found4, merged(r, true, false).sum.words4) << ": "
      << verdict(merged(r, true, false), degradedTarget) << " |\n";
    o << "\nThe helper by font:\n\n| Font | CER clean | CER degraded | 4-character words found, clean | degraded |\n"
         "|---|---:|---:|---:|---:|\n";
    // Each value is a pair of sums, clean pages first and degraded ones second, as accuracy()
    // filled them.
    for (auto it = r.byFont.begin(); it != r.byFont.end(); ++it)
        o << "| " << it.key() << " | " << fixed(it.value().first.cer() * 100, 2) << " % | "
          << fixed(it.value().second.cer() * 100, 2) << " % | " << percent(it.value().first.found4, it.value().first.words4)
          << " | " << percent(it.value().second.found4, it.value().second.words4) << " |\n";
    // Taken from merged cells, so a misreading seen on Chinese and on mixed pages is counted once
    // with its total.
    o << "\nThe helper's most frequent misreadings (expected→read, ∅ for a character left out), clean: "
      << topSubstitutions(merged(r, false, false).substitutions, 15) << ".\n\nDegraded: "
      << topSubstitutions(merged(r, true, false).substitutions, 15) << ".\n";
}

} // namespace

// The figures for the terminal. run() prints them after partial runs too, so each group appears
// only if it left something in the result.
QString ocrSummary(const OcrResult &r)
{
    QString text;
    Utf8Stream o(&text);
    for (const SpeedRow &s : r.speed)
        o << s.title << ": helper " << fixed(s.helperMs / 1000, 2) << " s, tesseract " << fixed(s.tesseractMs / 1000, 2)
          << " s\n";
    // The order is window, pdftotext on jobs processes, on as many as the helpers, on one, then
    // the helper alone on as many and on one.
    if (r.backlog)
        o << "Backlog " << r.backlog->pdfs << " PDFs: window " << fixed(r.backlog->windowMs / 1000, 2) << " s, pdftotext -P"
          << r.jobs << " " << fixed(r.backlog->parallelMs / 1000, 2) << " s, -P" << r.backlog->helpers << " "
          << fixed(r.backlog->asManyMs / 1000, 2) << " s, -P1 " << fixed(r.backlog->serialMs / 1000, 2) << " s, helper -P"
          << r.backlog->helpers << " " << fixed(r.backlog->helpersMs / 1000, 2) << " s, -P1 "
          << fixed(r.backlog->helperSerialMs / 1000, 2)
          << " s\n";
    for (bool degraded : {false, true})
        for (bool command : {false, true}) {
            // No kind is given, so these lines cover Chinese and mixed pages together.
            const AccuracyCell c = merged(r, degraded, command);
            if (c.pages)
                o << (degraded ? "degraded " : "clean ") << (command ? "tesseract" : "helper") << ": CER "
                  << fixed(c.sum.cer() * 100, 2) << " %, 2-char " << percent(c.sum.found2, c.sum.words2) << ", 4-char "
                  << percent(c.sum.found4, c.sum.words4) << "\n";
        }
    // Before the string is returned, so that nothing is left waiting in the stream.
    o.flush();
    return text;
}

// Builds the whole document in memory and writes it in one call at the end, with a section for
// each group that has results.
void writeOcrReport(const QString &path, const OcrResult &r)
{
    QString text;
    Utf8Stream o(&text);
    o << "# Benchmarks: OCR and the extraction of a backlog\n\n"
         "Measured by `bench/ocrbench.cpp` (`build-bench/bench/guijiqi-bench-ocr`, run by `./bench.sh`; "
         "`--only speed,backlog,accuracy` runs some of it and prints the figures without writing this file). "
         "Every page and file is made by the benchmark itself, from known text, on each run.\n\n"
         "## Machine\n\n| | |\n|---|---|\n";
    // machineRows needs the path of the sqlite3 command; where that isn't installed, its rows are
    // left out and the rest of the table still stands.
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (!sqlite3.isEmpty())
        o << machineRows(sqlite3);
    // Continues the table opened above, so each piece has to be a complete row; the blank line
    // after the last one ends it.
    o << "| OCR | " << r.tesseractVersion << ", Debian's chi_sim and eng models (LSTM, `--oem 1`) |\n"
      << "| pdftotext | " << r.pdftotextVersion << " |\n"
      << "| Load average | " << r.startLoad << " at the start, " << r.endLoad << " at the end (the machine is shared) |\n"
      << "| Date | " << QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm")) << " UTC |\n"
      << "| Whole run | " << fixed(r.runSeconds / 60, 1) << " min |\n\n";

    // The section's text and its table go together, so a heading never stands over an empty table.
    if (!r.speed.isEmpty()) {
        o << "## OCR speed\n\n"
             "The helper as the window runs it (`guijiqi-extract --ocr FILE TYPE`, `OMP_THREAD_LIMIT=1`: one core) "
             "against Debian's command on the same pictures (`tesseract IMG - -l chi_sim+eng --oem 1 --psm 3`, "
             "`OMP_THREAD_LIMIT=1`). Wall time of the whole process, model loading included; the median of "
          << r.runs << " runs after a warm-up of each, the two sides taking turns. For the scanned PDF the helper renders "
             "each page at 300 dpi with poppler and reads it; the command reads the three page pictures the PDF was "
             "made of, listed in one file, in one process.\n\n";
        speedTable(o, r);
        o << "\n";
    }
    // This check is what allows the dereferences here and in backlogTable.
    if (r.backlog) {
        o << "## Throughput of a backlog\n\n"
             "A fresh store with " << r.backlog->pdfs << " documents filed, each with one PDF of "
          << r.backlog->pagesEach << " pages of generated Chinese text with Latin words and numbers, drawn by "
             "QPdfWriter (a text layer, no OCR needed). The window is started on a copy of the store "
             "(`guijiqi-bench-ocr extract`, offscreen) and timed from the indexer's resume to its waiting count 0, "
             "every text recorded (checked in the store afterwards). The indexer runs up to "
          << r.backlog->helpers << " helpers side by side (min(4, cores − 1)). "
             "Against it `pdftotext` (poppler-utils) on the same files, `xargs -P N -n 1 pdftotext`, each text "
             "written beside its PDF, and the helper alone the same way, its text to a pipe. The machine has "
          << QThread::idealThreadCount() << " cores and is shared: at most "
          << qMax(r.jobs, r.backlog->helpers) << " are used. The median of " << r.runs << " runs after a warm-up.\n\n";
        backlogTable(o, r);
        o << "\n";
    }
    if (!r.accuracy.isEmpty()) {
        // r.fonts has each font once however many pages used it; sorting gives the sentence the
        // same order from one report to the next.
        QStringList fonts = r.fonts.values();
        fonts.sort();
        o << "## Accuracy\n\n"
             "Pages of A4 at 300 dpi, 40 lines of 12 pt (50 px) characters each, drawn with "
          << fonts.join(QStringLiteral(", "))
          << " in turn. The text is the content benchmark's generator (`attachmentText` in `bench/contentdata.cpp`: "
             "common words, particles and topic words from fixed lists, a seed per page); half the pages are Chinese "
             "alone (its Han characters, ， and 。), half mixed as generated (Latin words, numbers, dates). Each page "
             "is read clean (PNG) and degraded as a phone photo or a cheap scan would be (the tests' `photographed`: "
             "turned by 1°, noised, blurred by halving and doubling, JPEG of quality 65).\n\n"
             "Both sides of a comparison are brought to the store's form first: NFKC and case folding; the "
             "command's output also gets the helper's joining of Chinese runs (the helper does it itself). "
             "The character error rate (CER) is the edit distance over characters, whitespace ignored, divided "
             "by the known text's characters. A word is every distinct 2- or 4-character run of Han characters "
             "within one line of the known text; it is found when the recognised text holds it, as the search in "
             "the contents would find it. The pages are read "
          << r.jobs << " at a time (one core each).\n\n";
        accuracyTable(o, r);
        o << "\n";
    }
    // Notes are optional: with no path, or a file that can't be opened, the report is written
    // without them.
    if (!r.notesPath.isEmpty()) {
        QFile notes(r.notesPath);
        if (notes.open(QIODevice::ReadOnly))
            o << QString::fromUtf8(notes.readAll()) << "\n";
    }
    o << "## Running it again\n\n"
         "`./bench.sh` runs it with the others; alone, after a Release build in `build-bench/`:\n\n"
         "```\nbuild-bench/bench/guijiqi-bench-ocr run --build build-bench --work build-bench/bench-work \\\n"
         "    --report docs/benchmarks-ocr.md --notes bench/benchmarks-ocr-notes.md [--runs 3] [--pages 20] [--backlog 200] [--jobs 6]\n```\n\n"
         "`--only backlog` reruns the backlog alone (for instance once the indexer runs helpers in parallel) and "
         "prints its figures.\n";
    // The text has to be complete before it is encoded and written on the next line.
    o.flush();
    writeText(path, text.toUtf8());
}

} // namespace bench
