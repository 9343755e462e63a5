/*
 * Sets the high-DPI attributes before QApplication exists, then leaves the rest to runProgram.
 */
#include "startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    enableHighDpiScaling();
    QApplication app(argc, argv);
    return runProgram(app, QCoreApplication::applicationDirPath());
}
