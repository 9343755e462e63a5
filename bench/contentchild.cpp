// The child side of the extraction in the window's background: the shown
// window's indexer extracts and records the text of the one attachment
// waiting, while a timer on the window's thread measures the event loop's
// stalls.

#include "contentchild.h"

#include "childrun.h"

#include "attachmentcheck.h"
#include "contentindexer.h"
#include "contentmatch.h"
#include "documentstore.h"
#include "qshujumingxidlg.h"
#include "storebackup.h"
#include "texttokenizer.h"
#include "tinicfgdatamodule.h"

#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QElapsedTimer>
#include <QMap>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace bench {

namespace {

// Ticks every millisecond on the window's thread: the gap between two ticks
// is the longest the event loop went without turning.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        connect(&timer, &QTimer::timeout, this, &StallMeter::tick);
    }
    void start()
    {
        startedAt = last = monotonicMs();
        timer.start();
    }
    void stop()
    {
        tick();
        timer.stop();
    }
    // The time until now is the measured code's own, no stall.
    void skip() { last = monotonicMs(); }

    double worst = 0;
    double worstAt = 0;   // when the worst stall ended, from the start
    int over50 = 0;
    int over16 = 0;

private:
    void tick()
    {
        const double now = monotonicMs();
        const double gap = now - last;
        if (gap > worst) {
            worst = gap;
            worstAt = now - startedAt;
        }
        over50 += gap > 50;
        over16 += gap > 16;
        last = now;
    }

    QTimer timer;
    double startedAt = 0;
    double last = 0;
};

// The process's peak resident memory counts from here on (Linux 4.0 on).
void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The window's actions, each as its slot runs it on the store, without the
// boxes that would wait for a click.
class Actions
{
public:
    explicit Actions(MainWindow &window) : window(window) {}

    // Runs every action once; the times by name.
    QMap<QString, double> runAll()
    {
        QMap<QString, double> took;
        took.insert(QStringLiteral("search"), timed([] {
            const SearchConditions conditions =
                searchConditions(documentDateRangeSql(), QString(), QStringLiteral("项目"), true);
            QSqlQuery rows = findDocuments(documentSelectSql(), conditions, QDate(1949, 10, 1), QDate(2100, 12, 31));
            while (rows.next()) {
            }
            countDocuments(conditions, QDate(1949, 10, 1), QDate(2100, 12, 31));
        }));
        took.insert(QStringLiteral("detail"), timed([this] { QShuJuMingXiDlg dialog(1, &window, {QStringLiteral("项目")}); }));
        qint64 key = -1;
        took.insert(QStringLiteral("filing"), timed([&] {
            QString error;
            fileNewDocument({QStringLiteral("新文档"), QStringLiteral("摘要"), QDate(2026, 1, 1),
                             {NewAttachment{QStringLiteral("新.txt"), QByteArray("新的内容"), 12}}},
                            &key, &error);
        }));
        took.insert(QStringLiteral("deletion"), timed([&] {
            QString error;
            deleteDocument(key, &error);
        }));
        took.insert(QStringLiteral("backup"), timed([this] {
            QString error;
            backupProgramFolder(storeModule()->path(), QDir(backups.path()).filePath(QString::number(++copies)), {},
                                &error);
        }));
        took.insert(QStringLiteral("check"), timed([] { checkAllAttachments({}); }));
        return took;
    }

private:
    template<typename Action>
    static double timed(Action action)
    {
        const double start = monotonicMs();
        action();
        return monotonicMs() - start;
    }

    MainWindow &window;
    QTemporaryDir backups;
    int copies = 0;
};

// The window of a run, shown and idle, with its helper; null when it never was.
ContentIndexer *shownIndexer(ShownWindow &shown, const QStringList &args)
{
    WindowOptions(args.mid(1)).applyTo(shown.window);
    return waitShownAndIdle(shown.watch, &shown.window) ? shown.window.contentIndexer() : nullptr;
}

} // namespace

// recording FOLDER [OPTIONS]
int runRecording(QApplication &app, const QStringList &args)
{
    ShownWindow shown(args.value(0), app);
    ContentIndexer *indexer = shownIndexer(shown, args);
    if (!indexer)
        return fail(QStringLiteral("the main window was never shown"));
    Actions actions(shown.window);
    // Once, so that what a first run sets up is not counted as waiting.
    actions.runAll();
    const QMap<QString, double> idle = actions.runAll();

    QEventLoop loop;
    double recordedAt = -1;
    QMap<QString, double> recording;
    StallMeter meter;
    // The text step starts when the helper has answered: the actions then
    // meet it, a few times over. Their own time is theirs, not a stall.
    QObject::connect(indexer, &ContentIndexer::extractionFinished, &loop, [&] {
        for (int round = 0; round < 3; ++round)
            QTimer::singleShot(100 + round * 400, &loop, [&] {
                if (recordedAt >= 0)
                    return;
                meter.skip();
                const QMap<QString, double> took = actions.runAll();
                meter.skip();
                for (auto it = took.begin(); it != took.end(); ++it)
                    recording[it.key()] = qMax(recording.value(it.key()), it.value());
            });
    });
    QObject::connect(indexer, &ContentIndexer::waitingChanged, &loop, [&](int count) {
        if (count == 0 && recordedAt < 0 && !recording.isEmpty()) {
            recordedAt = monotonicMs();
            QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        }
    });
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);

    meter.start();
    const double start = monotonicMs();
    indexer->resume();
    loop.exec();
    meter.stop();
    if (recordedAt < 0 || recording.isEmpty())
        return fail(QStringLiteral("the text was not recorded, or no action met its step"));
    QStringList fields{QStringLiteral("ms=") + ms(recordedAt - start), QStringLiteral("max_stall_ms=") + ms(meter.worst)};
    for (auto it = idle.begin(); it != idle.end(); ++it)
        fields << QStringLiteral("%1_idle_ms=").arg(it.key()) + ms(it.value())
               << QStringLiteral("%1_ms=").arg(it.key()) + ms(recording.value(it.key()));
    report(fields);
    return 0;
}

// extract FOLDER [OPTIONS]: from the indexer's resume to the waiting count
// 0 (the text recorded), the event loop's largest stall from the resume
// until a second after that, and the resident memory before the resume, at
// its peak since, and 2 s after the text was recorded.
int runExtract(QApplication &app, const QStringList &args)
{
    ShownWindow shown(args.value(0), app);
    ContentIndexer *indexer = shownIndexer(shown, args);
    if (!indexer)
        return fail(QStringLiteral("the main window was never shown"));

    QEventLoop loop;
    double recordedAt = -1;
    int waiting = -1;
    QObject::connect(indexer, &ContentIndexer::waitingChanged, &loop, [&](int count) {
        waiting = count;
        if (count == 0 && recordedAt < 0) {
            recordedAt = monotonicMs();
            QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        }
    });
    QTimer::singleShot(240000, &loop, &QEventLoop::quit);

    const long rssBefore = currentRssKb();
    resetPeakRss();
    StallMeter meter;
    meter.start();
    const double start = monotonicMs();
    indexer->resume();
    loop.exec();
    meter.stop();
    if (recordedAt < 0)
        return fail(QStringLiteral("the text was not recorded (waiting: %1)").arg(waiting));
    const long peak = peakRssKb();
    // What stays, once the recorder and the allocator have let go.
    QEventLoop settle;
    QTimer::singleShot(2000, &settle, &QEventLoop::quit);
    settle.exec();
    report({QStringLiteral("ms=") + ms(recordedAt - start), QStringLiteral("max_stall_ms=") + ms(meter.worst),
            QStringLiteral("max_stall_at_ms=") + ms(meter.worstAt), QStringLiteral("stalls_over_50=%1").arg(meter.over50),
            QStringLiteral("stalls_over_16=%1").arg(meter.over16), QStringLiteral("rss_before_kb=%1").arg(rssBefore),
            QStringLiteral("hwm_kb=%1").arg(peak), QStringLiteral("rss_after_kb=%1").arg(currentRssKb())});
    return 0;
}

int runStoreQuery(QApplication &, const QStringList &args)
{
    const QString folder = args.value(0);
    const int runs = qMax(1, args.value(1).toInt());
    const QString fragments = args.value(2);
    openStoreIn(folder);
    const QDate from(1960, 1, 1), to(2025, 12, 31);
    // The median time of step, or of the part of it that took reads.
    const auto median = [runs](const std::function<void()> &step, std::function<double()> took = {}) {
        QVector<double> ms;
        step();   // warm-up
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer clock;
            clock.start();
            step();
            ms << (took ? took() : clock.nsecsElapsed() / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        return ms.at(ms.size() / 2);
    };
    const auto conditions = [&] { return searchConditions(documentDateRangeSql(), QString(), fragments, true); };
    const double planned = median([&] { conditions(); });
    // As the window runs them: the conditions, their hits gathered and the
    // first page; then, on that search, the count.
    int rows = -1;
    const double firstPage = median([&] {
        const SearchConditions search = conditions();
        QSqlQueryModel model;
        model.setQuery(findDocuments(documentSelectSql(), search, from, to));
        rows = model.rowCount();
    });
    int count = -1;
    SearchConditions shown;
    QElapsedTimer countClock;
    const double counted = median([&] {
        countClock.invalidate();
        shown = conditions();
        QSqlQueryModel model;
        model.setQuery(findDocuments(documentSelectSql(), shown, from, to));
        countClock.start();
        count = countDocuments(shown, from, to);
    }, [&] { return countClock.nsecsElapsed() / 1e6; });
    deleteStoreModule();

    // The index alone, on a connection of its own with the tokenizer.
    sqlite3 *db = openWithTextTokenizer(QDir(folder).filePath(QStringLiteral("shuju.db3")), true);
    if (!db)
        return fail(QStringLiteral("cannot open the store with the tokenizer"));
    long indexRows = 0;
    const double index = median([&] {
        indexRows = 0;
        for (const QString &fragment : abstractFragments(fragments)) {
            sqlite3_stmt *s = nullptr;
            sqlite3_prepare_v2(db, "SELECT rowid FROM ATTACHMENT_TEXT_INDEX WHERE ATTACHMENT_TEXT_INDEX MATCH ?", -1, &s, nullptr);
            const QByteArray match = textMatchQuery(foldedFragment(fragment)).toUtf8();
            sqlite3_bind_text(s, 1, match.constData(), match.size(), SQLITE_TRANSIENT);
            while (sqlite3_step(s) == SQLITE_ROW)
                ++indexRows;
            sqlite3_finalize(s);
        }
    });
    sqlite3_close(db);
    report({QStringLiteral("conditions_ms=") + ms(planned), QStringLiteral("first_page_ms=") + ms(firstPage),
            QStringLiteral("count_ms=") + ms(counted),
            QStringLiteral("index_ms=") + ms(index), QStringLiteral("rows=%1").arg(rows),
            QStringLiteral("count=%1").arg(count), QStringLiteral("index_rows=%1").arg(indexRows)});
    return 0;
}

} // namespace bench
