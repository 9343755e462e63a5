// The start-up family: the program's own start-up with the largest store to
// the idle main window, against an empty QMainWindow and the Qt yardstick.

#include "childrun.h"
#include "runner.h"

#include "startup.h"
#include "tinicfgdatamodule.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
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
        const double idle = realtimeMs();
        // The store the window opened: its connection, and the row of AA10A1
        // that opening the store reads (and the first start writes).
        QSqlDatabase db = QSqlDatabase::database(storeModule()->connectionName, false);
        QSqlQuery query(db);
        const int rows = db.isOpen() && query.exec(QStringLiteral("SELECT count(*) FROM AA10A1")) && query.next()
                             ? query.value(0).toInt() : -1;
        query.clear();
        report({QStringLiteral("idle_realtime_ms=") + ms(idle), QStringLiteral("hwm_kb=%1").arg(peakRssKb()),
                QStringLiteral("store_open=%1").arg(db.isOpen() ? 1 : 0), QStringLiteral("aa10a1_rows=%1").arg(rows)});
        window->close();
    });
    return runProgram(app, args.value(0));
}

Series Bench::startupSeries(const Scenario &scenario)
{
    // A copy of the program folder (its plug-ins included) with the
    // 100,000-document store in place of its empty one; the warm-up run
    // creates the store's AA10A1 row, as any first start does.
    const QString folder = runFolder(QStringLiteral("startup"), QStringLiteral("program"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const Child copied = spawnProcess({QStringLiteral("/bin/cp"), QStringLiteral("-a"), programDir + QStringLiteral("/."), folder},
                                      QProcessEnvironment::systemEnvironment().toStringList(), QString(),
                                      QDir(workDir).filePath(QStringLiteral("logs/startup.log")));
    if (copied.exitCode != 0)
        die(QStringLiteral("cannot copy the program folder"));
    copyStore(scenarioStore(scenario), folder, KeepFolder);
    const QString yardstickFolder = runFolder(QStringLiteral("startup"), QStringLiteral("qt"));
    copyStore(scenarioStore(scenario), yardstickFolder);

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
    const auto programSide = [&] {
        Sample sample = idleSample({self, QStringLiteral("startup"), folder});
        // The warm-up run creates the row (as any first start does); every later run reads it.
        if (sample.fields.value(QStringLiteral("store_open")) != QLatin1String("1")
            || sample.fields.value(QStringLiteral("aa10a1_rows")).toInt() != 1)
            die(QStringLiteral("start-up: the program did not open its store (see logs/startup.log)"));
        return sample;
    };
    Series s = measure(
        QStringLiteral("Start-up to the idle main window, store of %L1 documents opened").arg(scenario.documents),
        {{Side::Program, programSide},
         {Side::Floor, [&] { return idleSample({minimal}); }},
         {Side::BareQt, [&] {
              Sample sample = idleSample({qtYardstick, QStringLiteral("startup"), yardstickFolder});
              if (sample.fields.value(QStringLiteral("store_open")) != QLatin1String("1"))
                  die(QStringLiteral("start-up: the Qt yardstick did not open the store"));
              return sample;
          }}});
    s.scenario = scenario;
    s.yardstick = Yardstick::EmptyWindow;
    return s;
}

} // namespace bench
