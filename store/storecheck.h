#pragma once

// The background checks of the store file, each on a connection of its own
// in a pool thread (QtConcurrent), so that the window is never held up:
//
// - Structure, after every start: SQLite's quick_check of every table but
//   the attachments' T2 and their texts (documents, key sequence, checksums,
//   the schema) with their indexes, and a read of T2's indexes. It reads
//   what the structure needs, never the attachments' bytes or texts, so its
//   cost does not grow with them.
// - WholeFile: quick_check of the whole file, which follows every
//   attachment's overflow chain, at the system's lowest I/O priority; then
//   the proof of the text index (textindexcheck.h), which needs a connection
//   that may write and the text tokenizer.
//
// A damaged result goes to storeHealth(); a check that could not run (no
// file, a lock held elsewhere, stopped) reports nothing.

#include "statement.h"
#include "textindexcheck.h"

#include <QDateTime>
#include <QMutex>
#include <QMetaType>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

struct sqlite3;

// A running check's stop: the flag that its progress handler reads, and the
// one call that SQLite lets another thread make on a connection,
// sqlite3_interrupt(), which stops a quick_check's single long step. The
// check's thread opens, uses and closes its connection; it lends it here
// only for that call, under the mutex.
struct CheckStop
{
    std::atomic_bool cancelled{false};
    QMutex mutex;
    sqlite3 *running = nullptr;
    void interrupt();

    // The connection lent for interrupt() while it lives.
    class Lending
    {
    public:
        Lending(CheckStop &stop, sqlite3 *db) : stop(stop) { lend(db); }
        ~Lending() { lend(nullptr); }
        Lending(const Lending &) = delete;
        Lending &operator=(const Lending &) = delete;

    private:
        void lend(sqlite3 *db)
        {
            const QMutexLocker locker(&stop.mutex);
            stop.running = db;
        }
        CheckStop &stop;
    };
};

enum class CheckKind { Structure, WholeFile };
Q_DECLARE_METATYPE(CheckKind)

struct CheckResult
{
    enum Outcome { NotChecked, Sound, Damaged };
    Outcome outcome = NotChecked;
    QString problems;
    // Structure: when the last whole-file check found the store sound, if ever.
    QDateTime lastWholeCheck;
    // WholeFile, in a sound store: the texts and their index.
    TextIndexFindings texts;
};

class StoreCheck : public QObject
{
    Q_OBJECT
public:
    explicit StoreCheck(QObject *parent = nullptr);
    ~StoreCheck() override;

    // Starts a check of the file at path, replacing any running one; while
    // a pause is held, when the last pause ends.
    void start(const QString &path, CheckKind kind);
    bool isRunning() const { return stopping != nullptr; }
    // Stops a running check and waits until its connection has let go of the
    // file; gives the kind that was stopped, so that it can run again.
    std::optional<CheckKind> stop();
    // Stops any check, and forgets one waiting for the pauses to end.
    void abandon()
    {
        stop();
        pending.reset();
    }
    QString path() const { return checkedPath; }

signals:
    // After a completed whole-file run in a sound store, before finished.
    void textsChecked(const TextIndexFindings &texts);
    // After every completed run; ok is false when the store is damaged.
    void finished(CheckKind kind, bool ok, const QString &problems, const QDateTime &lastWholeCheck);

private:
    friend class CheckPause;
    void collect();

    int pauses = 0;
    std::optional<CheckKind> pending;   // to start when the pauses end

    QFutureWatcher<CheckResult> watcher;
    std::shared_ptr<CheckStop> stopping;   // while a check runs
    CheckKind runningKind = CheckKind::Structure;
    QString checkedPath;
};

// Held by every write on the store and by the actions that read it whole: a
// running check would keep a writer waiting for its lock, and compete for
// the disk, so it is stopped for their duration and run again after. The
// text recorder waits for them too.
class CheckPause
{
public:
    explicit CheckPause(StoreCheck *check);
    ~CheckPause();
    CheckPause(const CheckPause &) = delete;
    CheckPause &operator=(const CheckPause &) = delete;

private:
    BackgroundHold hold;
    QPointer<StoreCheck> check;
};
