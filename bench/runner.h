#pragma once

// The driver's common runner: child processes and their BENCH lines, the
// measuring loop, and the Bench object that owns the work folder and the
// results. The scenario families add their series in files of their own.

#include "scenarios.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace bench {

struct Child
{
    int exitCode = -1;
    double wallMs = 0;
    double spawnedAtRealtimeMs = 0;
    QByteArray out;
};

[[noreturn]] void die(const QString &why);

// Runs a process with stdin from a file and stderr appended to a log; the
// clocks start just before the spawn.
Child spawnProcess(const QStringList &args, const QStringList &env, const QString &stdinPath, const QString &logPath);

// The key=value pairs of the BENCH lines in a child's output.
QMap<QString, QString> benchFields(const QByteArray &out);

double median(QVector<double> values);

void writeText(const QString &path, const QByteArray &text);

// How busy the shared machine was: the load averages now.
QString loadAverage();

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
    Yardstick yardstick = Yardstick::ShellStatements;
    QVector<Sample> program;
    QVector<Sample> other;
    QVector<Sample> qt;   // the Qt yardstick of the window scenarios; empty elsewhere

    static QVector<double> figure(const QVector<Sample> &samples, const std::function<double(const Sample &)> &f);
    double programMs() const { return median(figure(program, [](const Sample &s) { return s.ms; })); }
    double otherMs() const { return median(figure(other, [](const Sample &s) { return s.ms; })); }
    double programPeakKb() const { return median(figure(program, [](const Sample &s) { return double(s.peakKb); })); }
    double otherPeakKb() const { return median(figure(other, [](const Sample &s) { return double(s.peakKb); })); }
    double qtMs() const { return median(figure(qt, [](const Sample &s) { return s.ms; })); }
    double ratio() const { return otherMs() > 0 ? programMs() / otherMs() : 0; }
    double qtRatio() const { return qtMs() > 0 ? programMs() / qtMs() : 0; }
    QString programField(const QString &key) const { return program.isEmpty() ? QString() : program.last().fields.value(key); }
    QString otherField(const QString &key) const { return other.isEmpty() ? QString() : other.last().fields.value(key); }
    QString qtField(const QString &key) const { return qt.isEmpty() ? QString() : qt.last().fields.value(key); }
};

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
    void copyStore(const QString &fromFolder, const QString &toFolder) const;
    void makeStore(const QString &folder, const QByteArray &sql, const QString &scriptName);
    Child run(const QString &scenario, const QStringList &args, const QString &stdinPath = QString());
    void sqlite(const QString &folder, const QString &scriptPath) const;
    QString sqliteScalar(const QString &folder, const QString &sql) const;

    // The measuring loop: one discarded warm-up run of each side, then runs
    // rounds, the order of the sides rotating from round to round.
    Series measure(const QString &name, const std::function<Sample()> &program, const std::function<Sample()> &other,
                   const std::function<Sample()> &qt = {});
    // A run of the program or of the Qt yardstick, which both print "BENCH ms=...".
    Sample childSample(const QString &scenario, const QStringList &command);
    Sample programSample(const QString &scenario, const QStringList &args);

    // The yardsticks (yardsticks.cpp).
    Sample shellSample(const QString &scenario, const QString &folder, const QString &script);
    Sample qtSample(const QString &scenario, const QStringList &args);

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

    QString self, sqlite3, sqlTimer, qtYardstick, makestore, minimal, programDir;
    int childCounter = 0;
    QString importFile;
    QVector<Series> results;
    QVector<Series> indexResults;
    QMap<QString, qint64> indexFileSizes;
    QString started;
    QString startLoad;
};

} // namespace bench
