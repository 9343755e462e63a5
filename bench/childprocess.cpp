/*
 * Starts the measured processes, collects what they print and helps to evaluate it. spawnProcess
 * blocks until its child has ended and returns output, times and exit code; benchFields then turns
 * the output into named values, and median sums up a series of them. measureInRounds only decides
 * the order of runs and leaves the work to its callback. Set-up errors end the whole driver
 * through die.
 */
#include "childprocess.h"

#include "idleprobe.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

// std::exit does not run the destructors of the callers' local objects, so nothing they would
// clean up is cleaned up.
[[noreturn]] void die(const QString &why)
{
    std::fprintf(stderr, "bench: %s\n", why.toUtf8().constData());
    std::exit(1);
}

// args must not be empty: its first entry is the program's path, which posix_spawn does not look
// up in PATH.
Child spawnProcess(const QStringList &args, const QStringList &env, const QString &stdinPath, const QString &logPath)
{
    // These arrays own the characters that argv and envp point to, so they must live until
    // posix_spawn has returned.
    std::vector<QByteArray> argBytes, envBytes;
    for (const QString &a : args)
        argBytes.push_back(QFile::encodeName(a));
    for (const QString &e : env)
        envBytes.push_back(e.toLocal8Bit());
    std::vector<char *> argv, envp;
    for (QByteArray &a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (QByteArray &e : envBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes as descriptor
    // 1 does not carry the flag.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        die(QStringLiteral("pipe failed"));
    const QByteArray in = QFile::encodeName(stdinPath.isEmpty() ? QStringLiteral("/dev/null") : stdinPath);
    const QByteArray log = QFile::encodeName(logPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.constData(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);

    Child child;
    pid_t pid = 0;
    child.spawnedAtRealtimeMs = realtimeMs();
    const double start = monotonicMs();
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds a write end, read never reports the end of the pipe and the loop
    // below would hang.
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        die(QStringLiteral("cannot start %1").arg(args.first()));
    }
    char buffer[65536];
    // The pipe is emptied before waitpid, since a child blocked on a full pipe would never exit.
    // An interrupted read is repeated; another error ends the loop with the output so far.
    for (;;) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0)
            child.out.append(buffer, int(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    child.wallMs = monotonicMs() - start;
    // A child ended by a signal gets 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
    child.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return child;
}

QMap<QString, QString> benchFields(const QByteArray &out)
{
    QMap<QString, QString> fields;
    for (const QByteArray &line : out.split('\n')) {
        if (!line.startsWith("BENCH "))
            continue;
        for (const QString &pair : QString::fromUtf8(line.mid(6)).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // Only the first equals sign splits, so a=b=c gives a the value b=c. A word without
            // one becomes both key and value, and a repeated key keeps its last value.
            const int eq = pair.indexOf(QLatin1Char('='));
            fields.insert(pair.left(eq), pair.mid(eq + 1));
        }
    }
    return fields;
}

// Sorts its own copy. An even count averages the middle two: 4, 1, 3, 2 gives 2.5. No values give
// 0.
double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void measureInRounds(int sides, int runs, const std::function<void(int side, bool warmUp)> &run)
{
    for (int k = 0; k < sides; ++k)
        run(k, true);
    for (int i = 0; i < runs; ++i) {
        // With three sides the rounds run 0 1 2, 1 2 0, 2 0 1, so that no side always has the same
        // place in a round.
        for (int k = 0; k < sides; ++k)
            run((i + k) % sides, false);
        std::printf(".");
        std::fflush(stdout);
    }
}

void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        die(QStringLiteral("cannot write ") + path);
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QStringList parts = QString::fromLatin1(file.readAll()).split(QLatin1Char(' '));
    return QStringLiteral("%1 (1 min), %2 (5 min), %3 (15 min)").arg(parts.value(0), parts.value(1), parts.value(2));
}

void copySynced(const QString &from, const QString &to)
{
    // QFile::copy does not overwrite, so an older copy has to go first.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        die(QStringLiteral("cannot copy %1 to %2").arg(from, to));
    // Written out before the run, so that no run pays for the copy's write-back.
    const int fd = open(QFile::encodeName(to).constData(), O_RDONLY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

QStringList offscreenEnvironment(const QString &tmp, const QString &xdg)
{
    QDir().mkpath(tmp);
    // Starts from the driver's own environment; insert replaces an inherited value of the same
    // name.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), tmp);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), xdg);
    return env.toStringList();
}

} // namespace bench
