#include "storecheck.h"

#include "platform.h"
#include "rawstatement.h"
#include "storehealth.h"
#include "texttokenizer.h"

#include <QStringList>
#include <QThread>
#include <QtConcurrent>

#include <sqlite3.h>

namespace {

// The table whose bytes the structure check leaves to the whole-file check.
const char attachmentTable[] = "T2";

QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// One statement's outcome: the rows of its first column, or the reason it failed.
struct Answer
{
    int rc = SQLITE_OK;
    QStringList rows;
    QString message;
};

Answer ask(sqlite3 *db, const QString &sql)
{
    Answer answer;
    RawOutcome outcome;
    const bool done = runRaw(db, sql, {}, &outcome, [&](sqlite3_stmt *s) { answer.rows << rawText(s, 0); });
    answer.rc = done ? SQLITE_DONE : outcome.code;
    answer.message = outcome.reason;
    return answer;
}

// Adds a statement's findings to result; false when the check cannot go on.
bool take(const Answer &answer, CheckResult *result, QStringList *problems, bool quickCheck)
{
    if (isDamageCode(answer.rc)) {
        result->outcome = CheckResult::Damaged;
        *problems << answer.message;
        return false;
    }
    if (answer.rc != SQLITE_DONE) {
        result->outcome = CheckResult::NotChecked;   // stopped, busy
        return false;
    }
    if (quickCheck && answer.rows != QStringList{QStringLiteral("ok")}) {
        result->outcome = CheckResult::Damaged;
        *problems << answer.rows;
    }
    return true;
}

// What the structure needs: every table but the attachments and their texts,
// with its indexes, the schema, and the attachments' indexes (small: a key
// and a row id each).
QStringList structureStatements(sqlite3 *db, CheckResult *result, QStringList *problems)
{
    // The attachments' texts and their index grow with the attachments too.
    const Answer tables = ask(db, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND rootpage > 0"
                                                 " AND name <> '%1' AND name <> 'ATTACHMENT_TEXT'"
                                                 " AND name NOT GLOB 'ATTACHMENT_TEXT_INDEX_*'"
                                                 " AND name NOT GLOB 'ATTACHMENT_TEXT_FTS_*'")
                                      .arg(QLatin1String(attachmentTable)));
    if (!take(tables, result, problems, false))
        return {};
    const Answer indexes = ask(db, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'index' AND tbl_name = '%1'")
                                       .arg(QLatin1String(attachmentTable)));
    if (!take(indexes, result, problems, false))
        return {};
    QStringList statements{QStringLiteral("PRAGMA quick_check(sqlite_schema)")};
    for (const QString &table : tables.rows)
        statements << QStringLiteral("PRAGMA quick_check(%1)").arg(quoted(table));
    // Counting through an index reads each of its pages, which SQLite checks
    // (with cell_size_check, each cell too) as it reads them.
    for (const QString &index : indexes.rows)
        statements << QStringLiteral("SELECT count(*) FROM %1 INDEXED BY %2").arg(QLatin1String(attachmentTable), quoted(index));
    return statements;
}

QDateTime lastWholeCheckIn(sqlite3 *db)
{
    QStringList present;
    if (!schemaHolds(db, {QStringLiteral("STORE_CHECK")}, &present) || present.isEmpty())
        return QDateTime();
    const Answer when = ask(db, QStringLiteral("SELECT CHECKED_AT FROM STORE_CHECK WHERE RESULT = 'ok'"));
    return when.rows.isEmpty() ? QDateTime() : QDateTime::fromString(when.rows.first(), Qt::ISODate);
}

CheckResult checkOn(sqlite3 *db, CheckKind kind, std::atomic_bool *cancelled)
{
    CheckResult result;
    if (*cancelled)
        return result;
    std::optional<LowIoPriority> low;
    if (kind == CheckKind::WholeFile)
        low.emplace();
    // Stops between statements and within one; sqlite3_interrupt() stops
    // the long quick_check step itself.
    sqlite3_progress_handler(db, 100, [](void *flag) { return int(static_cast<std::atomic_bool *>(flag)->load()); },
                             cancelled);
    QStringList problems;
    result.outcome = CheckResult::Sound;
    if (!take(ask(db, QStringLiteral("PRAGMA cell_size_check = ON")), &result, &problems, false))
        return result;
    const QStringList statements = kind == CheckKind::WholeFile ? QStringList{QStringLiteral("PRAGMA quick_check")}
                                                                : structureStatements(db, &result, &problems);
    for (const QString &sql : statements) {
        if (*cancelled || !take(ask(db, sql), &result, &problems, sql.startsWith(QLatin1String("PRAGMA quick_check"))))
            break;
    }
    if (*cancelled && result.outcome == CheckResult::Sound)
        result.outcome = CheckResult::NotChecked;
    if (result.outcome == CheckResult::Sound && kind == CheckKind::Structure)
        result.lastWholeCheck = lastWholeCheckIn(db);
    if (result.outcome == CheckResult::Sound && kind == CheckKind::WholeFile) {
        result.texts = checkTextIndex(db);
        // Damage met in the texts is the store's; a stop or a lock held
        // elsewhere leaves the whole run unchecked, to run again.
        if (result.texts.failure.damaged()) {
            result.outcome = CheckResult::Damaged;
            problems << result.texts.failure.reason;
        } else if (!result.texts.checked) {
            result.outcome = CheckResult::NotChecked;
        }
    }
    result.problems = problems.mid(0, 10).join(QLatin1Char('\n'));
    return result;
}

// The whole run in the pool thread: its own connection, opened, used and
// closed there.
CheckResult runCheck(const QString &path, CheckKind kind, const std::shared_ptr<CheckStop> &stop)
{
    // FTS5's check of the text index is a write that writes nothing.
    const bool provesTexts = kind == CheckKind::WholeFile;
    sqlite3 *db = provesTexts ? openWithTextTokenizer(path, false) : openRaw(path, true);
    if (!db)
        return CheckResult();   // no file: nothing to check
    // A writer elsewhere holds the file only briefly; a long lock means
    // another program works on it, and the check is skipped.
    sqlite3_busy_timeout(db, 500);
    CheckResult result;
    {
        const CheckStop::Lending lent(*stop, db);
        result = checkOn(db, kind, &stop->cancelled);
    }
    sqlite3_close(db);
    return result;
}

} // namespace

void CheckStop::interrupt()
{
    cancelled = true;
    const QMutexLocker locker(&mutex);
    if (running)
        sqlite3_interrupt(running);
}

StoreCheck::StoreCheck(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<CheckKind>();
    qRegisterMetaType<TextIndexFindings>();
    connect(&watcher, &QFutureWatcher<CheckResult>::finished, this, &StoreCheck::collect);
}

StoreCheck::~StoreCheck()
{
    stop();
}

void StoreCheck::start(const QString &path, CheckKind kind)
{
    stop();
    checkedPath = path;
    if (pauses > 0) {
        pending = kind;
        return;
    }
    runningKind = kind;
    stopping = std::make_shared<CheckStop>();
    const std::shared_ptr<CheckStop> stop = stopping;
    watcher.setFuture(QtConcurrent::run([path, kind, stop] { return runCheck(path, kind, stop); }));
}

std::optional<CheckKind> StoreCheck::stop()
{
    if (!stopping)
        return std::nullopt;
    // An interrupt before the statement starts is forgotten by SQLite: repeat
    // it until the run has ended.
    const QFuture<CheckResult> running = watcher.future();
    while (!running.isFinished()) {
        stopping->interrupt();
        QThread::msleep(2);
    }
    // The stopped run's result, perhaps already queued, is dropped with it.
    watcher.setFuture(QFuture<CheckResult>());
    stopping.reset();
    return runningKind;
}

void StoreCheck::collect()
{
    if (!stopping || !watcher.future().isFinished())
        return;
    const CheckResult result = watcher.result();
    stopping.reset();
    if (result.outcome == CheckResult::NotChecked)
        return;
    if (result.outcome == CheckResult::Damaged)
        storeHealth()->markDamaged(result.problems);
    if (result.outcome == CheckResult::Sound && runningKind == CheckKind::WholeFile)
        emit textsChecked(result.texts);
    emit finished(runningKind, result.outcome == CheckResult::Sound, result.problems, result.lastWholeCheck);
}

CheckPause::CheckPause(StoreCheck *check)
    : check(check)
{
    if (!check)
        return;
    if (const std::optional<CheckKind> stopped = check->stop())
        check->pending = stopped;
    ++check->pauses;
}

CheckPause::~CheckPause()
{
    if (!check || --check->pauses > 0 || !check->pending)
        return;
    const CheckKind kind = *check->pending;
    check->pending.reset();
    check->start(check->path(), kind);
}
