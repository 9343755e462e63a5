/*
 * Runs one scenario in this process: runChild creates the application, arms the watchdog and calls
 * the run whose name matches, which can use ShownWindow and report.
 */
#include "childrun.h"

#include "contentindexer.h"
#include "startup.h"
#include "tinicfgdatamodule.h"

#include <QApplication>

namespace bench {

void report(const QStringList &fields)
{
    std::printf("BENCH %s\n", fields.join(QLatin1Char(' ')).toUtf8().constData());
    std::fflush(stdout);
}

int fail(const QString &why)
{
    std::fprintf(stderr, "%s\n", why.toUtf8().constData());
    return 2;
}

QString ms(double value)
{
    return QString::number(value, 'f', 3);
}

// Returns a value only so that it can initialize prepared, a member declared before window; that
// makes it run before the MainWindow constructor.
bool ShownWindow::prepare(const QString &folder, QApplication &app)
{
    openStoreIn(folder);
    applyStyleSheet(app);
    applyApplicationFont();
    return true;
}

// The body runs before the members are destroyed, so the store module goes while the window still
// exists, as in runProgram.
ShownWindow::~ShownWindow()
{
    deleteStoreModule();
}

WindowOptions::WindowOptions(const QStringList &options)
{
    for (const QString &option : options) {
        if (option == QLatin1String("contents"))
            inContents = true;
        else if (option.startsWith(QLatin1String("helper=")))
            helper = option.mid(7);
        else
            std::fprintf(stderr, "unknown option %s\n", option.toUtf8().constData());
    }
}

void WindowOptions::applyTo(MainWindow &window) const
{
    if (!helper.isEmpty())
        window.contentIndexer()->extractionJob()->setHelperProgram(helper);
}

int runChild(int argc, char **argv, std::initializer_list<ChildRun> runs, int watchdogMs)
{
    QApplication app(argc, argv);
    armWatchdog(watchdogMs);
    QStringList args = app.arguments().mid(1);
    // Needs at least one argument, as takeFirst must not be called on an empty list.
    const QString scenario = args.takeFirst();
    for (const ChildRun &r : runs) {
        if (scenario == QLatin1String(r.name))
            return r.run(app, args);
    }
    return fail(QStringLiteral("unknown scenario ") + scenario);
}

} // namespace bench
