// The start-up yardstick: an empty QMainWindow, shown, reporting the moment
// it is idle exactly as the program's start-up run does.

#include "idleprobe.h"

#include <QApplication>
#include <QMainWindow>


int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    armWatchdog(60000);
    PaintWatch watch;
    QMainWindow window;
    window.show();
    stampWhenIdle(watch, &window);
    return app.exec();
}
