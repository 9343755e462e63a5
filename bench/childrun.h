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
#include <initializer_list>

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

// What may follow a window run's own arguments: "contents", the search in
// the attachments' contents checked; "helper=PATH", the text extractor's
// helper that the window's indexer runs. Without it the indexer looks beside
// the benchmark's executable, where there is none: nothing is extracted.
struct WindowOptions
{
    explicit WindowOptions(const QStringList &options);
    // The helper, when one is named.
    void applyTo(MainWindow &window) const;
    bool inContents = false;
    QString helper;
};

// The child runs, one per scenario family's file; args follow the scenario.
int runImport(QApplication &app, const QStringList &args);
int runSearch(QApplication &app, const QStringList &args);
int runFirstPage(QApplication &app, const QStringList &args);
int runDetail(QApplication &app, const QStringList &args);
int runStartup(QApplication &app, const QStringList &args);

struct ChildRun
{
    const char *name;
    int (*run)(QApplication &, const QStringList &);
};
// The application object, the watchdog, then the run of runs named by the
// first argument, with the arguments after it.
int runChild(int argc, char **argv, std::initializer_list<ChildRun> runs, int watchdogMs = 120000);

// guijiqi-bench's child runs (main.cpp).
int childMain(int argc, char **argv);

} // namespace bench
