#pragma once

// What the benchmark's processes share: when a window counts as shown, the
// clocks, and the process's own memory figures.

#include <QObject>
#include <QSet>

class QWidget;

// Records which top-level windows have received a paint event. Installed on
// the application object, so it sees windows that do not exist yet.
class PaintWatch : public QObject
{
public:
    PaintWatch();
    ~PaintWatch() override;

    bool painted(const QWidget *window) const { return paintedWindows.contains(window); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSet<const QWidget *> paintedWindows;
};

// The moment a widget's next paint event has been handled (its handler
// included), on the monotonic clock; -1 until then.
class PaintClock : public QObject
{
public:
    explicit PaintClock(QWidget *widget);
    ~PaintClock() override;
    double paintedAt = -1;
    // Processes events until the paint, at most timeoutMs; false without one.
    bool wait(int timeoutMs = 30000) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *widget;
    bool inside = false;
};

// Processes events until window is visible and painted, then drains what is
// left in the queue once more: the window is shown and idle. False after
// timeoutMs.
bool waitShownAndIdle(const PaintWatch &watch, QWidget *window, int timeoutMs = 30000);

// Queues the start-up stamp: once window is shown and idle, prints
// "BENCH idle_realtime_ms=... hwm_kb=..." and closes it.
void stampWhenIdle(const PaintWatch &watch, QWidget *window);

// Milliseconds on CLOCK_REALTIME (comparable between processes) and on the
// monotonic clock (for spans inside one process).
double realtimeMs();
double monotonicMs();

// VmHWM and VmRSS of this process, in KiB, from /proc/self/status.
long peakRssKb();
long currentRssKb();

// Ends the process with a message after ms, whatever it is doing: no run
// of the benchmark may hang on a window nobody answers.
void armWatchdog(int ms);
