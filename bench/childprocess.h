#pragma once

// Processes the driver starts and what they print: one child at a time,
// its BENCH lines, and the small helpers every driver shares.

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

// The measuring loop: one discarded warm-up run of each of sides sides, then
// runs rounds of one run of every side, the order rotating from round to
// round; a dot on stdout after each round.
void measureInRounds(int sides, int runs, const std::function<void(int side, bool warmUp)> &run);

void writeText(const QString &path, const QByteArray &text);

// A copy of the file from, written out (fsync) before it returns.
void copySynced(const QString &from, const QString &to);

// The environment of a measured child: offscreen, with its own TMPDIR (the
// single-instance guard lives there) made here, and the runtime folder xdg.
QStringList offscreenEnvironment(const QString &tmp, const QString &xdg);

// How busy the shared machine was: the load averages now.
QString loadAverage();

} // namespace bench
