#pragma once

// The child side: one measured run in a process of its own, started by the
// driver as "guijiqi-bench SCENARIO ARGS..."; it prints one line
// "BENCH key=value ...".

#include "idleprobe.h"

#include "mainwindow.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

class QApplication;

namespace bench {

void report(const QStringList &fields);
// Writes why to stderr; the exit code of a failed run.
int fail(const QString &why);
// Milliseconds as every BENCH field gives them.
QString ms(double value);

// The program as a user has it: the store, the look, the main window shown.
struct ShownWindow
{
    // The store, the style sheet and the font come before the window, as in
    // the program's own start-up.
    ShownWindow(const QString &folder, QApplication &app) : prepared(prepare(folder, app)) { window.show(); }
    static bool prepare(const QString &folder, QApplication &app);
    ~ShownWindow();

    template<typename W>
    W *widget(const char *name)
    {
        W *w = window.findChild<W *>(QString::fromLatin1(name));
        if (!w) {
            std::fprintf(stderr, "no widget %s\n", name);
            std::exit(2);
        }
        return w;
    }

    bool prepared;
    PaintWatch watch;
    MainWindow window;
};

// The child runs, one per scenario family's file; args follow the scenario.
int runImport(QApplication &app, const QStringList &args);
int runSearch(QApplication &app, const QStringList &args);
int runFirstPage(QApplication &app, const QStringList &args);
int runDetail(QApplication &app, const QStringList &args);
int runStartup(QApplication &app, const QStringList &args);

// Runs the child run named by the first argument.
int childMain(int argc, char **argv);

} // namespace bench
