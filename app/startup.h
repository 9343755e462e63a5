#pragma once

#include <QString>

class QApplication;
class QWidget;

// Replaces the plug-in search list by "plugins4qt" in programDir, then programDir.
void setPluginPaths(const QString &programDir);

// Turns on Qt's high-DPI scaling; before the application object exists.
void enableHighDpiScaling();

// Installs the application style sheet from the resources, if present.
void applyStyleSheet(QApplication &app);
// Installs Qt's own Simplified Chinese texts (standard buttons, file
// dialog); the program's texts are written in Chinese already.
void installQtTranslation(QApplication &app);
// The program's picture as every window's icon.
void setProgramIcon(QApplication &app);
// Installs the application font.
void applyApplicationFont();

// Reports damage of the store in an error box over window, and starts the
// background checks of the open store (the store module owns them).
void startStoreWatch(QWidget *window);

// Everything after the application object exists: the plug-in path, the
// single-instance guard, the store, the look, the main window and the event
// loop, then the shutdown. programDir is the executable's folder (tests
// pass a folder of their own). Returns the exit code.
int runProgram(QApplication &app, const QString &programDir);
