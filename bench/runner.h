#pragma once

// The driver's common runner: child processes and their BENCH lines, the
// measuring loop, and the Bench object that owns the work folder and the
// results. The scenario families add their series in files of their own.

#include "childprocess.h"
#include "scenarios.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace bench {

struct Sample
{
    double ms = 0;
    long peakKb = 0;
    QMap<QString, QString> fields;
};

struct Series
{
    QString name;
    Scenario scenario;
    Yardstick yardstick = Yardstick::ShellStatements;   // what the floor side is
    QMap<Side, QVector<Sample>> samples;

    bool has(Side side) const { return !samples.value(side).isEmpty(); }
    QVector<double> figure(Side side, const std::function<double(const Sample &)> &f) const;
    double ms(Side side) const { return median(figure(side, [](const Sample &s) { return s.ms; })); }
    double peakKb(Side side) const { return median(figure(side, [](const Sample &s) { return double(s.peakKb); })); }
    // The program's median over the side's; 0 without that side.
    double ratio(Side side) const { return ms(side) > 0 ? ms(Side::Program) / ms(side) : 0; }
    QString field(Side side, const QString &key) const
    {
        return has(side) ? samples.value(side).last().fields.value(key) : QString();
    }
    double medianField(Side side, const QString &key) const
    {
        return median(figure(side, [&key](const Sample &s) { return s.fields.value(key).toDouble(); }));
    }
};

using SideRun = QPair<Side, std::function<Sample()>>;

class Bench
{
public:
    QString buildDir, workDir, reportPath, notesPath;
    int runs = 7;
    QStringList only;   // scenario groups to run; empty: all, and the report is written

    void prepare();
    void runAll();
    void writeReport() const;

private:
    QString dataPath(const QString &name) const;
    QString storeFolder(int documents) const { return dataPath(QStringLiteral("store-%1").arg(documents)); }
    // The data folder of a scenario's store.
    QString scenarioStore(const Scenario &scenario) const
    {
        return scenario.store.isEmpty() ? storeFolder(scenario.documents) : dataPath(scenario.store);
    }
    QString runFolder(const QString &scenario, const QString &side) const;
    QStringList childEnv(const QString &scenario);
    // A fresh toFolder holding a copy of fromFolder's store; with KeepFolder,
    // the store replaces the one in toFolder and the rest stays.
    enum CopyMode { FreshFolder, KeepFolder };
    void copyStore(const QString &fromFolder, const QString &toFolder, CopyMode mode = FreshFolder) const;
    void makeStore(const QString &folder, const QByteArray &sql, const QString &scriptName);
    Child run(const QString &scenario, const QStringList &args, const QString &stdinPath = QString());
    void sqlite(const QString &folder, const QString &scriptPath) const;
    QString sqliteScalar(const QString &folder, const QString &sql) const;

    // The measuring loop: one discarded warm-up run of each side, then runs
    // rounds, the order of the sides rotating from round to round.
    Series measure(const QString &name, const QVector<SideRun> &sides);
    // A run of the program or of the Qt yardstick, which both print "BENCH ms=...".
    Sample childSample(const QString &scenario, const QStringList &command);
    Sample programSample(const QString &scenario, const QStringList &args);

    // The yardsticks (yardsticks.cpp).
    Sample shellSample(const QString &scenario, const QString &folder, const QString &script);
    Sample qtSample(const QString &scenario, const QStringList &args);
    // cp of file into folder and sync of the copy, as two processes.
    Sample copySample(const QString &scenario, const QString &file, const QString &folder);

    // The scenario families, one file each.
    Series importSeries(const Scenario &scenario);
    Series searchSeries(const Scenario &scenario);
    Series firstPageSeries(const Scenario &scenario);
    Series detailSeries(const Scenario &scenario);
    Series startupSeries(const Scenario &scenario);
    // The program with the covering formation-date index against a plain one.
    void indexSeries(const Scenario &scenario);
    QString indexStore(const QString &store, const QString &kind) const
    {
        return dataPath(QStringLiteral("index-%1-%2").arg(store, kind));
    }

    void writePlots(const QString &folder, QString *markdown) const;

    QString self, sqlite3, sqlTimer, qtYardstick, makestore, minimal, programDir;
    int childCounter = 0;
    QMap<qint64, QString> importFiles;   // by size
    QVector<Series> results;
    QVector<Series> indexResults;
    QMap<QString, qint64> indexFileSizes;
    QString started;
    QString startLoad;
};

} // namespace bench
