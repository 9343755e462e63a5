#include "storehealth.h"

#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QSqlError>
#include <QStringList>
#include <QThread>
#include <functional>

#include <sqlite3.h>

void StoreHealth::markDamaged(const QString &reason)
{
    if (damaged)
        return;
    damaged = true;
    damageReason = reason;
    QMetaObject::invokeMethod(this, [this, reason] {
        if (damaged && !reported) {
            reported = true;
            emit damageFound(reason);
        }
    }, Qt::QueuedConnection);
}

void StoreHealth::reset()
{
    damaged = false;
    reported = false;
    damageReason.clear();
}

StoreHealth *storeHealth()
{
    static StoreHealth health;
    return &health;
}

// SQLite's "malformed" or "not a database", whatever the extended code.
static bool isDamageCode(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool isDamageError(const QSqlError &error)
{
    bool number = false;
    const int code = error.nativeErrorCode().toInt(&number);
    if (number)
        return isDamageCode(code);
    // The driver gives a failed BEGIN or COMMIT no code, only SQLite's words.
    const QString text = error.databaseText();
    return !text.isEmpty()
           && (text == QLatin1String(sqlite3_errstr(SQLITE_CORRUPT)) || text == QLatin1String(sqlite3_errstr(SQLITE_NOTADB)));
}

QString errorReason(const QSqlError &error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

bool noteStoreError(const QSqlError &error)
{
    if (!isDamageError(error))
        return false;
    storeHealth()->markDamaged(errorReason(error));
    return true;
}

// ---- The background check ---------------------------------------------------

namespace {

enum Outcome { NotChecked, Sound, Damaged };

QPointer<StoreCheck> currentCheck;

// A thread that runs one function (QThread::create needs std::future, which
// not every MinGW build of Qt has).
class WorkerThread : public QThread
{
public:
    explicit WorkerThread(std::function<void()> work)
        : work(std::move(work))
    {
    }

protected:
    void run() override { work(); }

private:
    std::function<void()> work;
};

} // namespace

// What the worker and the user-interface thread share: the worker's
// connection, so that interrupt() can reach it, and the request to stop.
struct StoreCheck::Shared
{
    QMutex mutex;
    sqlite3 *db = nullptr;
    bool stop = false;
};

static Outcome quickCheck(const QString &path, StoreCheck::Shared *shared, QString *problems)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return NotChecked;   // no file: nothing to check
    }
    {
        QMutexLocker lock(&shared->mutex);
        if (shared->stop) {
            sqlite3_close(db);
            return NotChecked;
        }
        shared->db = db;
    }
    // A writer elsewhere holds the file only briefly; a long lock means
    // another program works on it, and the check is skipped.
    sqlite3_busy_timeout(db, 500);
    QStringList lines;
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    }
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    {
        QMutexLocker lock(&shared->mutex);
        shared->db = nullptr;
    }
    sqlite3_close(db);

    if (isDamageCode(rc)) {
        *problems = message;
        return Damaged;
    }
    if (rc != SQLITE_DONE)
        return NotChecked;   // interrupted, busy
    if (lines == QStringList{QStringLiteral("ok")})
        return Sound;
    *problems = lines.mid(0, 10).join(QLatin1Char('\n'));
    return Damaged;
}

StoreCheck::StoreCheck(QObject *parent)
    : QObject(parent)
{
    currentCheck = this;
}

StoreCheck::~StoreCheck()
{
    interrupt();
}

StoreCheck *StoreCheck::current()
{
    return currentCheck;
}

bool StoreCheck::isRunning() const
{
    return worker != nullptr;
}

void StoreCheck::start(const QString &path)
{
    interrupt();
    checkedPath = path;
    shared = std::make_shared<Shared>();
    const int run = ++generation;
    // The worker keeps its own reference: it never touches this object.
    std::shared_ptr<Shared> state = shared;
    QPointer<StoreCheck> self(this);
    worker = new WorkerThread([state, path, run, self] {
        QString problems;
        const Outcome outcome = quickCheck(path, state.get(), &problems);
        // Queued to the thread of the check object; dropped if it is gone.
        if (self)
            QMetaObject::invokeMethod(self, [self, run, outcome, problems] {
                if (self)
                    self->deliver(run, outcome, problems);
            }, Qt::QueuedConnection);
    });
    worker->start();
}

void StoreCheck::interrupt()
{
    if (!worker)
        return;
    {
        QMutexLocker lock(&shared->mutex);
        shared->stop = true;
        if (shared->db)
            sqlite3_interrupt(shared->db);
    }
    worker->wait();
    delete worker;
    worker = nullptr;
    ++generation;   // the stopped run's result, still queued, is dropped
}

void StoreCheck::deliver(int run, int outcome, const QString &problems)
{
    if (run != generation)
        return;
    worker->wait();
    delete worker;
    worker = nullptr;
    if (outcome == NotChecked)
        return;
    if (outcome == Damaged)
        storeHealth()->markDamaged(problems);
    emit finished(outcome == Sound, problems);
}

CheckPause::CheckPause()
{
    StoreCheck *check = StoreCheck::current();
    if (check && check->isRunning()) {
        resumePath = check->path();
        check->interrupt();
    }
}

CheckPause::~CheckPause()
{
    if (!resumePath.isEmpty() && StoreCheck::current())
        StoreCheck::current()->start(resumePath);
}
