// The start-up family: the program's own start-up with the largest store to
// the idle main window, against an empty QMainWindow and the Qt yardstick.

#include "childrun.h"
#include "runner.h"

#include "startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QProcessEnvironment>
#include <QTimer>

namespace bench {

// startup PROGRAM_DIR: the program's own start-up; reports the moment the
// main window is shown and idle, then closes it.
int runStartup(QApplication &app, const QStringList &args)
{
    PaintWatch watch;
    QTimer::singleShot(0, &app, [&] {
        QMainWindow *window = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *main = qobject_cast<QMainWindow *>(w))
                window = main;
        }
        if (!window || !waitShownAndIdle(watch, window)) {
            std::fprintf(stderr, "the main window was never shown\n");
            QApplication::exit(2);
            return;
        }
        report({QStringLiteral("idle_realtime_ms=") + ms(realtimeMs()), QStringLiteral("hwm_kb=%1").arg(peakRssKb())});
        window->close();
    });
    return runProgram(app, args.value(0));
}

Series Bench::startupSeries(const Scenario &scenario)
{
    // A copy of the program folder with the 100,000-document store; the
    // warm-up run creates the store's AA10A1 row, as any first start does.
    const QString folder = runFolder(QStringLiteral("startup"), QStringLiteral("program"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const Child copied = spawnProcess({QStringLiteral("/bin/cp"), QStringLiteral("-a"), programDir + QStringLiteral("/."), folder},
                                      QProcessEnvironment::systemEnvironment().toStringList(), QString(),
                                      QDir(workDir).filePath(QStringLiteral("logs/startup.log")));
    if (copied.exitCode != 0)
        die(QStringLiteral("cannot copy the program folder"));
    QFile::remove(QDir(folder).filePath(QStringLiteral("shuju.db3")));
    copyStore(scenarioStore(scenario), folder);

    const auto idleSample = [this](const QStringList &args) {
        const Child c = run(QStringLiteral("startup"), args);
        Sample s;
        s.fields = benchFields(c.out);
        if (!s.fields.contains(QStringLiteral("idle_realtime_ms")))
            die(QStringLiteral("start-up: no idle stamp in the output of ") + args.first());
        s.ms = s.fields.value(QStringLiteral("idle_realtime_ms")).toDouble() - c.spawnedAtRealtimeMs;
        s.peakKb = s.fields.value(QStringLiteral("hwm_kb")).toLong();
        return s;
    };
    Series s = measure(
        QStringLiteral("Start-up to the idle main window"),
        [&] { return idleSample({self, QStringLiteral("startup"), folder}); },
        [&] { return idleSample({minimal}); },
        [&] { return idleSample({qtYardstick, QStringLiteral("startup")}); });
    s.scenario = scenario;
    s.yardstick = Yardstick::EmptyWindow;
    return s;
}

} // namespace bench
