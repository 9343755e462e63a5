// The start-up yardstick: an empty QMainWindow, shown, reporting the moment
// it is idle exactly as the program's start-up run does.

#include "idleprobe.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    armWatchdog(60000);
    PaintWatch watch;
    QMainWindow window;
    window.show();
    QTimer::singleShot(0, &window, [&] {
        if (!waitShownAndIdle(watch, &window))
            std::fprintf(stderr, "the window was never shown\n");
        else
            std::printf("BENCH idle_realtime_ms=%.3f hwm_kb=%ld\n", realtimeMs(), peakRssKb());
        std::fflush(stdout);
        window.close();
    });
    return app.exec();
}
