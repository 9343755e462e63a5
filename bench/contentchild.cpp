// The child side of the extraction in the window's background: the shown
// window's indexer extracts and records the text of the one attachment
// waiting, while a timer on the window's thread measures the event loop's
// stalls.

#include "contentchild.h"

#include "childrun.h"

#include "contentindexer.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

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

} // namespace

// extract FOLDER [OPTIONS]: from the indexer's resume to the waiting count
// 0 (the text recorded), and the event loop's largest stall from the resume
// until a second after that.
int runExtract(QApplication &app, const QStringList &args)
{
    ShownWindow shown(args.value(0), app);
    WindowOptions(args.mid(1)).applyTo(shown.window);
    if (!waitShownAndIdle(shown.watch, &shown.window))
        return fail(QStringLiteral("the main window was never shown"));
    ContentIndexer *indexer = shown.window.contentIndexer();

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

    StallMeter meter;
    meter.start();
    const double start = monotonicMs();
    indexer->resume();
    loop.exec();
    meter.stop();
    if (recordedAt < 0)
        return fail(QStringLiteral("the text was not recorded (waiting: %1)").arg(waiting));
    report({QStringLiteral("ms=") + ms(recordedAt - start), QStringLiteral("max_stall_ms=") + ms(meter.worst),
            QStringLiteral("max_stall_at_ms=") + ms(meter.worstAt), QStringLiteral("stalls_over_50=%1").arg(meter.over50),
            QStringLiteral("stalls_over_16=%1").arg(meter.over16), QStringLiteral("hwm_kb=%1").arg(peakRssKb())});
    return 0;
}

} // namespace bench
