/*
 * Describes the machine and the software a report was measured with, as rows of a Markdown table.
 * The figures come from /proc, sysconf, Qt, build-time macros, an in-memory database opened
 * through the Qt driver, and a run of the shell with --version. A source that cannot be read
 * leaves its cell empty or zero instead of stopping the report.
 */
#include "machine.h"

#include "childprocess.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTextStream>
#include <QVariant>

#include <unistd.h>

namespace bench {

namespace {

QString firstLine(const QString &path, const QString &prefix)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Files under /proc report a size of 0, so the content is read whole and split here.
    // "MemTotal:   16777216 kB" comes back as "16777216 kB".
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(prefix.toLatin1()))
            return QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
    }
    return QString();
}

QString sqliteLibraryVersion()
{
    QString version;
    {
        // The inner scope destroys the query and the connection handle before removeDatabase,
        // which warns about a connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-version"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT sqlite_version()")) && query.next())
                version = query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-version"));
    return version;
}

} // namespace

QString machineRows(const QString &sqlite3)
{
    const QString cpu = firstLine(QStringLiteral("/proc/cpuinfo"), QStringLiteral("model name"));
    const QString ram = firstLine(QStringLiteral("/proc/meminfo"), QStringLiteral("MemTotal"));
    const Child shellVersion = spawnProcess({sqlite3, QStringLiteral("--version")},
                                            QProcessEnvironment::systemEnvironment().toStringList(), QString(),
                                            QStringLiteral("/dev/null"));
    QString rows;
    QTextStream r(&rows);
    r << "| CPU | " << cpu << " |\n";
    r << "| Processors (nproc) | " << sysconf(_SC_NPROCESSORS_ONLN) << " |\n";
    // MemTotal is in KiB, so dividing by 1048576 gives GiB: 16777216 becomes 16.0. An empty value
    // turns into 0.0.
    r << "| RAM | " << QString::number(ram.split(QLatin1Char(' ')).value(0).toDouble() / 1048576.0, 'f', 1) << " GiB |\n";
    r << "| System | " << QSysInfo::prettyProductName() << ", kernel " << QSysInfo::kernelVersion() << " |\n";
    r << "| Build | " << BENCH_BUILD_TYPE << ", g++ " << __VERSION__ << ", Qt " << qVersion() << " |\n";
    // The shell prints its version first and build details after a space; section keeps the first
    // word.
    r << "| SQLite | QSQLITE driver " << sqliteLibraryVersion() << "; shell "
      << QString::fromUtf8(shellVersion.out).section(QLatin1Char(' '), 0, 0) << " |\n";
    r.flush();
    return rows;
}

} // namespace bench
