/*
 * Detects when a window has been drawn and reads this process's clocks and memory figures. Qt
 * event filters record paint events, and the wait loops pump the event queue until the record
 * appears or the timeout has passed. stampWhenIdle joins the two halves: a queued call waits for
 * the window, prints the figures and closes it. A filter object must exist before the paint it is
 * to notice.
 */
#include "idleprobe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>

PaintWatch::PaintWatch()
{
    qApp->installEventFilter(this);
}

PaintWatch::~PaintWatch()
{
    qApp->removeEventFilter(this);
}

bool PaintWatch::eventFilter(QObject *watched, QEvent *event)
{
    // A child's paint counts for its top-level window, which window() climbs to. An application
    // filter runs ahead of the receiver, so the entry is made before the painting itself.
    if (event->type() == QEvent::Paint && watched->isWidgetType())
        paintedWindows.insert(static_cast<QWidget *>(watched)->window());
    return false;
}

PaintClock::PaintClock(QWidget *w) : widget(w)
{
    widget->installEventFilter(this);
}

PaintClock::~PaintClock()
{
    // Dereferences widget, so the clock has to be destroyed before the widget it watches.
    widget->removeEventFilter(this);
}

bool PaintClock::eventFilter(QObject *watched, QEvent *event)
{
    // The event resent below comes back through this filter; inside lets that second pass go on to
    // the widget instead of being resent without end.
    if (watched != widget || event->type() != QEvent::Paint || inside || paintedAt >= 0)
        return false;
    // Handled here, through the widget's other filters (a scroll area's
    // viewport paints through its view's), so that the clock stops after it.
    inside = true;
    QCoreApplication::sendEvent(watched, event);
    inside = false;
    paintedAt = monotonicMs();
    return true;
}

bool PaintClock::wait(int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    while (paintedAt < 0) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

bool waitShownAndIdle(const PaintWatch &watch, QWidget *window, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!(window->isVisible() && watch.painted(window))) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return true;
}

void stampWhenIdle(const PaintWatch &watch, QWidget *window)
{
    // With window as context the call is dropped if the window is destroyed first. watch is held
    // by reference and must still exist when the call runs.
    QTimer::singleShot(0, window, [&watch, window] {
        if (!waitShownAndIdle(watch, window))
            std::fprintf(stderr, "the window was never shown\n");
        else
            std::printf("BENCH idle_realtime_ms=%.3f hwm_kb=%ld\n", realtimeMs(), peakRssKb());
        std::fflush(stdout);
        window->close();
    });
}

static double clockMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double realtimeMs()
{
    return clockMs(CLOCK_REALTIME);
}

double monotonicMs()
{
    return clockMs(CLOCK_MONOTONIC);
}

static long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name(field);
    for (const QByteArray &line : status.readAll().split('\n')) {
        // From "VmHWM:   20480 kB", mid and trimmed leave "20480 kB", and the split yields 20480.
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

long peakRssKb()
{
    return statusKb("VmHWM:");
}

long currentRssKb()
{
    return statusKb("VmRSS:");
}

void armWatchdog(int ms)
{
    auto *timer = new QTimer(qApp);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, [ms] {
        std::fprintf(stderr, "benchmark run gave up after %d ms\n", ms);
        std::fflush(stderr);
        // _exit skips destructors and stdio buffers, hence the explicit flush before it.
        _exit(3);
    });
    timer->start(ms);
}
