#pragma once

// What the program knows about the soundness of the store file. Damage is
// noted by the background check after start-up and by any statement that
// SQLite answers with "malformed" or "not a database"; once it is known,
// nothing is filed into or deleted from the store.

#include <QObject>
#include <QString>
#include <memory>

class QSqlError;
class QThread;

class StoreHealth : public QObject
{
    Q_OBJECT
public:
    bool isDamaged() const { return damaged; }
    QString reason() const { return damageReason; }
    // Records the damage; the first time, damageFound follows (queued, so
    // that no box opens inside a store function), unless the damage was
    // reported meanwhile.
    void markDamaged(const QString &reason);
    // The window reported the damage itself: damageFound is not needed.
    void markReported() { reported = true; }
    // A newly opened store is not known to be damaged.
    void reset();

signals:
    void damageFound(const QString &reason);

private:
    bool damaged = false;
    bool reported = false;
    QString damageReason;
};

// The program-wide health record of the open store.
StoreHealth *storeHealth();

// True when the error is SQLite's "malformed" or "not a database".
bool isDamageError(const QSqlError &error);
// The database's own words for the failure, else Qt's.
QString errorReason(const QSqlError &error);
// Marks the store damaged when the error says so; returns whether it did.
bool noteStoreError(const QSqlError &error);

// PRAGMA quick_check of a store file on a connection of its own, in a worker
// thread, so that a large store does not hold up the window. A damaged
// result goes to storeHealth(); a check that could not run (no file, a lock
// held elsewhere) reports nothing.
class StoreCheck : public QObject
{
    Q_OBJECT
public:
    explicit StoreCheck(QObject *parent = nullptr);
    ~StoreCheck() override;

    void start(const QString &path);
    bool isRunning() const;
    // Stops a running check and waits until its read lock is gone.
    void interrupt();
    QString path() const { return checkedPath; }

    // The check that writes pause (the one most recently created).
    static StoreCheck *current();

    struct Shared;   // between the worker and this object

signals:
    // After every completed run; ok is false when the store is damaged.
    void finished(bool ok, const QString &problems);

private:
    void deliver(int generation, int outcome, const QString &problems);

    std::shared_ptr<Shared> shared;
    QThread *worker = nullptr;
    QString checkedPath;
    int generation = 0;
};

// Held by every write on the store: a running check would keep the writer
// waiting for its lock, so it is stopped for the write and run again after.
class CheckPause
{
public:
    CheckPause();
    ~CheckPause();
    CheckPause(const CheckPause &) = delete;
    CheckPause &operator=(const CheckPause &) = delete;

private:
    QString resumePath;
};
