#include "storebackup.h"

#include "platform.h"
#include "rawstatement.h"
#include "storehealth.h"
#include "tinicfgdatamodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QLockFile>
#include <QPair>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

namespace {

// About 4 MB per step: progress moves and a cancel is seen quickly.
constexpr qint64 bytesPerStep = 4 * 1024 * 1024;

// The reasons reach the user as they are: in the program's words, and
// SQLite's own marked as the database's.
QString said(const char *text)
{
    return QCoreApplication::translate("BackupReason", text);
}

QString databaseSaid(const QString &reason)
{
    return said("数据库报告: %1").arg(reason);
}

QString messageOf(sqlite3 *db)
{
    return db ? databaseSaid(QString::fromUtf8(sqlite3_errmsg(db))) : said("内存不足");
}

bool run(sqlite3 *db, const QString &sql, QString *error)
{
    RawOutcome outcome;
    if (runRaw(db, sql, {}, &outcome))
        return true;
    *error = databaseSaid(outcome.reason);
    return false;
}

// The store's own files: the live file and its journals are never copied as files.
bool isStoreFile(const QString &name, const QString &storeName)
{
    return name == storeName || name == storeName + QLatin1String("-journal")
           || name == storeName + QLatin1String("-wal") || name == storeName + QLatin1String("-shm");
}

// The first column of each row of sql on db; false with the reason (and
// SQLite's code) on failure.
bool column(sqlite3 *db, const QString &sql, QStringList *values, int *code, QString *error)
{
    RawOutcome outcome;
    const bool read = runRaw(db, sql, {}, &outcome, [&](sqlite3_stmt *s) { *values << rawText(s, 0); });
    *code = outcome.code;
    if (!read)
        *error = outcome.reason;
    return read;
}

// The number of documents and of attachments, where the tables exist.
bool countRows(sqlite3 *db, QStringList *counts, int *code, QString *error)
{
    QStringList tables;
    RawOutcome outcome;
    if (!schemaHolds(db, {QStringLiteral("T1"), QStringLiteral("T2")}, &tables, &outcome)) {
        *code = outcome.code;
        *error = outcome.reason;
        return false;
    }
    *counts = tables;
    for (const QString &table : tables) {
        QStringList count;
        if (!column(db, QStringLiteral("SELECT count(*) FROM %1").arg(table), &count, code, error))
            return false;
        *counts << count;
    }
    return true;
}

// A copy is whole when SQLite finds it sound and it holds what the store
// held under the same read lock.
BackupResult verifyCopy(sqlite3 *source, sqlite3 *copy, QString *why)
{
    QStringList sourceCounts, copyCounts, check;
    int code = SQLITE_OK;
    // Damage is told with SQLite's words by the caller; a failure in ours.
    const auto failed = [&] {
        if (isDamageCode(code))
            return BackupResult::Damaged;
        *why = databaseSaid(*why);
        return BackupResult::Failed;
    };
    if (!countRows(source, &sourceCounts, &code, why))
        return failed();
    if (!column(copy, QStringLiteral("PRAGMA quick_check"), &check, &code, why))
        return failed();
    if (check != QStringList{QStringLiteral("ok")}) {
        *why = check.mid(0, 10).join(QLatin1Char('\n'));
        return BackupResult::Damaged;
    }
    if (!countRows(copy, &copyCounts, &code, why)) {
        *why = databaseSaid(*why);
        return BackupResult::Failed;
    }
    if (copyCounts != sourceCounts) {
        *why = said("副本中的行与数据库中的不符(副本: %1；数据库: %2)")
                   .arg(copyCounts.join(QLatin1Char(' ')), sourceCounts.join(QLatin1Char(' ')));
        return BackupResult::Failed;
    }
    return BackupResult::Done;
}

// A folder under construction: its name says it is none, and its lock file
// tells the next backup whether the process that made it is still at work.
const QString buildingPrefix = QStringLiteral(".未完成的备份-请勿使用-");
const QString buildingLock = QStringLiteral(".未完成.lock");

// What earlier attempts that were killed left in parent (also the names
// older versions gave them), unless a live backup is still building it.
void removeLeftovers(const QString &parent)
{
    static const QRegularExpression olderName(QStringLiteral("-备份-.*\\.incomplete-[A-Za-z0-9]{6}$"));
    const QFileInfoList entries =
        QDir(parent).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (!name.startsWith(buildingPrefix) && !olderName.match(name).hasMatch())
            continue;
        QLockFile lock(QDir(entry.absoluteFilePath()).filePath(buildingLock));
        lock.setStaleLockTime(0);   // only a lock whose process is gone is stale
        if (lock.tryLock(0)) {
            lock.unlock();
            QDir(entry.absoluteFilePath()).removeRecursively();
        }
    }
}

} // namespace

BackupResult backupStoreFile(const QString &storePath, const QString &target, const BackupProgress &progress,
                             QString *error)
{
    QString why;
    BackupResult result = BackupResult::Failed;
    sqlite3 *source = nullptr;
    sqlite3 *copy = nullptr;
    sqlite3_backup *backup = nullptr;
    bool reading = false;

    if (QFileInfo::exists(target)) {
        why = said("%1 已经存在").arg(QDir::toNativeSeparators(target));
    } else if (sqlite3_open_v2(storePath.toUtf8().constData(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        why = messageOf(source);
    } else {
        // A writer finishing its transaction is waited for.
        sqlite3_busy_timeout(source, 10000);
        // The read lock held from here to the end keeps every step on the
        // same state of the store; without it a change elsewhere would
        // restart the copy, or, between steps, leave it a mix of two states.
        reading = run(source, QStringLiteral("BEGIN"), &why)
                  && run(source, QStringLiteral("SELECT count(*) FROM sqlite_master"), &why);
        if (reading && sqlite3_open_v2(target.toUtf8().constData(), &copy,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            why = messageOf(copy);
        else if (reading && !(backup = sqlite3_backup_init(copy, "main", source, "main")))
            why = messageOf(copy);
    }

    if (backup) {
        qint64 pageBytes = 4096;
        runRaw(source, QStringLiteral("PRAGMA page_size"), {}, nullptr,
               [&](sqlite3_stmt *s) { pageBytes = qMax<qint64>(512, sqlite3_column_int64(s, 0)); });
        const int pagesPerStep = int(qMax<qint64>(1, bytesPerStep / pageBytes));
        for (;;) {
            const int rc = sqlite3_backup_step(backup, pagesPerStep);
            const qint64 all = qint64(sqlite3_backup_pagecount(backup)) * pageBytes;
            const qint64 left = qint64(sqlite3_backup_remaining(backup)) * pageBytes;
            if (rc == SQLITE_DONE) {
                result = BackupResult::Done;
                if (progress)
                    progress(all, all);
                break;
            }
            if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) {
                why = databaseSaid(QString::fromUtf8(sqlite3_errstr(rc)));
                break;
            }
            if (progress && !progress(all - left, all)) {
                result = BackupResult::Cancelled;
                break;
            }
            if (rc != SQLITE_OK)
                QThread::msleep(20);
        }
        if (sqlite3_backup_finish(backup) != SQLITE_OK && result == BackupResult::Done) {
            why = messageOf(copy);
            result = BackupResult::Failed;
        }
        // A store in WAL mode gives its copy that mode too: the copy, a file
        // on its own, is to open anywhere, read-only media included.
        if (result == BackupResult::Done && !run(copy, QStringLiteral("PRAGMA journal_mode=DELETE"), &why))
            result = BackupResult::Failed;
        if (result == BackupResult::Done)
            result = verifyCopy(source, copy, &why);
    }
    if (reading)
        runRaw(source, QStringLiteral("COMMIT"));
    sqlite3_close(source);
    if (copy && sqlite3_close(copy) != SQLITE_OK && result == BackupResult::Done) {
        why = said("副本无法关闭");
        result = BackupResult::Failed;
    }
    if (result != BackupResult::Done && result != BackupResult::Damaged && copy) {
        QFile::remove(target);
        QFile::remove(target + QLatin1String("-journal"));
    }
    if ((result == BackupResult::Failed || result == BackupResult::Damaged) && error)
        *error = why;
    return result;
}

BackupResult backupProgramFolder(const QString &storePath, const QString &target, const BackupProgress &progress,
                                 QString *error)
{
    // The background check and the text recorder would compete with the
    // copy for the disk, and the check hold the file.
    const CheckPause pause = storeModule()->pauseCheck();
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return BackupResult::Failed;
    };
    const QFileInfo store(storePath);
    const QDir programDir = store.absoluteDir();
    const QString finalPath = QFileInfo(target).absoluteFilePath();
    const QString programPath = programDir.canonicalPath();
    if (QFileInfo::exists(finalPath))
        return fail(said("%1 已经存在").arg(QDir::toNativeSeparators(finalPath)));
    const QString parent = QFileInfo(finalPath).absolutePath();
    const QString canonicalParent = QFileInfo(parent).canonicalFilePath();
    if (canonicalParent.isEmpty())
        return fail(said("%1 不存在").arg(QDir::toNativeSeparators(parent)));
    // A backup inside the folder it copies would copy itself.
    const Qt::CaseSensitivity sensitivity = fileNameCase();
    if (canonicalParent.compare(programPath, sensitivity) == 0
        || canonicalParent.startsWith(programPath + QLatin1Char('/'), sensitivity))
        return fail(said("存放备份的文件夹在程序文件夹之内，副本会把自己也复制进去。请选择程序文件夹以外的文件夹"));

    // Everything but the store, with its size, so that progress covers it all.
    QList<QPair<QString, qint64>> files;
    QStringList folders;
    qint64 total = store.size();
    QDirIterator it(programDir.absolutePath(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = programDir.relativeFilePath(info.absoluteFilePath());
        if (info.isDir()) {
            folders << relative;
        } else if (!isStoreFile(relative, store.fileName())) {
            files << qMakePair(relative, info.size());
            total += info.size();
        }
    }

    removeLeftovers(parent);
    QTemporaryDir building(QDir(parent).filePath(buildingPrefix + QStringLiteral("XXXXXX")));
    if (!building.isValid())
        return fail(said("无法在 %1 中新建文件夹").arg(QDir::toNativeSeparators(parent)));
    const QDir copyDir(building.path());
    QLockFile lock(copyDir.filePath(buildingLock));
    if (!lock.tryLock(0))
        return fail(said("无法创建 %1").arg(QDir::toNativeSeparators(copyDir.filePath(buildingLock))));
    for (const QString &folder : folders)
        if (!copyDir.mkpath(folder))
            return fail(said("无法创建 %1").arg(QDir::toNativeSeparators(copyDir.filePath(folder))));

    qint64 done = 0;
    for (const auto &[relative, size] : files) {
        if (progress && !progress(done, total))
            return BackupResult::Cancelled;
        if (!QFile::copy(programDir.filePath(relative), copyDir.filePath(relative)))
            return fail(said("无法复制 %1").arg(QDir::toNativeSeparators(programDir.filePath(relative))));
        done += size;
    }

    const qint64 before = done;
    BackupResult result = backupStoreFile(
        storePath, copyDir.filePath(store.fileName()),
        [&](qint64 storeDone, qint64 storeTotal) {
            // The store's own page count replaces its size on disk of a moment ago.
            return !progress || progress(before + storeDone, before + storeTotal);
        },
        error);
    if (result != BackupResult::Done && result != BackupResult::Damaged)
        return result;
    // What the program found wrong with the store may lie where the copy's
    // check does not look: such a copy is no backup either.
    if (result == BackupResult::Done && storeHealth()->isDamaged()
        && QFileInfo(storePath) == QFileInfo(currentStorePath())) {
        result = BackupResult::Damaged;
        if (error)
            *error = storeHealth()->reason();
    }

    const QString madePath = result == BackupResult::Damaged ? damagedBackupPath(finalPath) : finalPath;
    if (QFileInfo::exists(madePath))
        return fail(said("%1 已经存在").arg(QDir::toNativeSeparators(madePath)));
    lock.unlock();
    if (!QDir().rename(building.path(), madePath))
        return fail(said("无法把 %1 改名为 %2")
                        .arg(QDir::toNativeSeparators(building.path()), QDir::toNativeSeparators(madePath)));
    building.setAutoRemove(false);
    return result;
}

QString damagedBackupPath(const QString &target)
{
    return target + QStringLiteral("(已损坏)");
}

QString currentStorePath()
{
    if (!QSqlDatabase::contains(storeModule()->connectionName))
        return QString();
    return QSqlDatabase::database(storeModule()->connectionName, false).databaseName();
}
