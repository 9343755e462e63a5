#include "textrecorder.h"

#include "platform.h"
#include "rawstatement.h"
#include "statement.h"
#include "storehealth.h"
#include "storewrite.h"
#include "texttokenizer.h"
#include "tinicfgdatamodule.h"
#include "utf8.h"

#include <QTimer>

#include <sqlite3.h>

#include <utility>

// The recorder's connection, in the recorder's thread from its first step
// to its deletion there when the thread ends.
class TextConnection : public QObject
{
    Q_OBJECT
public:
    TextConnection(const QString &path, std::shared_ptr<std::atomic_bool> stopping,
                   std::shared_ptr<std::atomic_bool> switched)
        : path(path), stopping(std::move(stopping)), switchedToLog(std::move(switched))
    {
    }
    ~TextConnection() override { closeConnection(); }

    void closeConnection()
    {
        sqlite3_close(db);
        db = nullptr;
    }

    // Runs step on the connection once no hold is held, again while it
    // yields to one or to another connection's lock; a stop ends it as
    // yielded.
    template<typename Result, typename Step>
    Result run(Step step)
    {
        Result result;
        do {
            if (!waitForTurn()) {
                result = Result();
                result.yielded = true;
                return result;
            }
            if (!connected(result))
                return result;
            result = step(db);
            // Another program's lock, or a read in the rollback journal's
            // way: its turn comes a little later.
            if (result.yielded && !BackgroundHold::isHeld())
                QThread::msleep(50);
        } while (result.yielded && !*stopping);
        return result;
    }

    // Before the first write: WAL mode, in which the window's reads and
    // these writes never wait for each other. Not on a network share, and
    // not while the window reads (the switch needs the file to itself): the
    // rollback journal then stays, for now.
    void useWriteAheadLog()
    {
        if (triedLog || isOnNetworkShare(path))
            return;
        QString before, after;
        runRaw(db, QStringLiteral("PRAGMA journal_mode"), {}, nullptr, [&](sqlite3_stmt *s) { before = rawText(s, 0); });
        if (before.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) {
            triedLog = true;
            return;
        }
        runRaw(db, QStringLiteral("PRAGMA journal_mode=WAL"), {}, nullptr, [&](sqlite3_stmt *s) { after = rawText(s, 0); });
        triedLog = after.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
        if (triedLog)
            *switchedToLog = true;
        // In the rollback journal, a long text must not spill into the file
        // before its commit, which would lock out the window's reads: a
        // cache large enough, used only as far as a text needs it.
        else
            runRaw(db, QStringLiteral("PRAGMA cache_size=-262144"));
    }

    // After a step that held a long text: what it cached and allocated goes
    // back to the system.
    void releaseMemory()
    {
        if (db)
            sqlite3_db_release_memory(db);
        returnFreedMemory();
    }

    // Empties the log into the file, tried again while a read of an older
    // state of the store is in its way.
    void emptyLog(int triesLeft)
    {
        TextStep step;
        if (*stopping || !waitForTurn() || !connected(step))
            return;
        int logFrames = 0;
        int copied = 0;
        if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copied) == SQLITE_BUSY
            && triesLeft > 0)
            QTimer::singleShot(200, this, [this, triesLeft] { emptyLog(triesLeft - 1); });
    }

signals:
    void listed(const WaitingList &list);
    void attachmentRead(const AttachmentRead &read);
    void recorded(const TextStep &step);
    void repaired(const IndexRepair &repair);
    void indexing(int left);

private:
    bool waitForTurn()
    {
        while (BackgroundHold::isHeld() && !*stopping)
            QThread::msleep(5);
        return !*stopping;
    }

    bool connected(TextStep &step)
    {
        if (db)
            return true;
        RawOutcome outcome;
        db = openWithTextTokenizer(path, false, &outcome);
        if (!db) {
            step.error = outcome.reason;
            return false;
        }
        // Busy is to wait for its turn, never to hold up the window.
        sqlite3_busy_timeout(db, 0);
        // A window's write, 备份 or 检查 (or the end) cuts a step short.
        sqlite3_progress_handler(
            db, 1000, [](void *flag) { return int(BackgroundHold::isHeld() || *static_cast<std::atomic_bool *>(flag)); },
            stopping.get());
        return true;
    }

    const QString path;
    const std::shared_ptr<std::atomic_bool> stopping;
    const std::shared_ptr<std::atomic_bool> switchedToLog;
    sqlite3 *db = nullptr;
    bool triedLog = false;
};

namespace {

// Whether the character at byte at (its first byte) is a combining mark.
bool startsWithMark(const QByteArray &bytes, int at)
{
    int end = at + 1;
    while (end < bytes.size() && isUtf8Continuation(bytes[end]))
        ++end;
    const QString c = QString::fromUtf8(bytes.constData() + at, end - at);
    return !c.isEmpty() && QChar::isMark(c.toUcs4().value(0));
}

} // namespace

TextRecorder::TextRecorder(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<WaitingAttachment>();
    qRegisterMetaType<WaitingList>();
    qRegisterMetaType<AttachmentRead>();
    qRegisterMetaType<TextStep>();
    qRegisterMetaType<IndexRepair>();
    thread.setObjectName(QStringLiteral("text recorder"));
}

TextRecorder::~TextRecorder()
{
    close();
}

void TextRecorder::open(const QString &path)
{
    close();
    stopping = std::make_shared<std::atomic_bool>(false);
    switchedToLog = std::make_shared<std::atomic_bool>(false);
    connection = new TextConnection(path, stopping, switchedToLog);
    connection->moveToThread(&thread);
    connect(&thread, &QThread::finished, connection, &QObject::deleteLater);
    relay(&TextConnection::listed, &TextRecorder::listed);
    relay(&TextConnection::attachmentRead, &TextRecorder::attachmentRead);
    relay(&TextConnection::recorded, &TextRecorder::recorded);
    relay(&TextConnection::repaired, &TextRecorder::repaired);
    connect(connection, &TextConnection::indexing, this, &TextRecorder::indexing);
    thread.start(QThread::LowPriority);
}

void TextRecorder::close()
{
    if (!thread.isRunning())
        return;
    *stopping = true;
    // Nothing it answers now reaches the window.
    disconnect(connection, nullptr, this, nullptr);
    // Closed in its thread, before the store module takes the file back
    // from WAL mode, which needs the file to itself. The steps queued before
    // end at once.
    QMetaObject::invokeMethod(connection, [c = connection.data()] { c->closeConnection(); },
                              Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    busy = 0;
}

bool TextRecorder::switchedToWriteAheadLog() const
{
    return switchedToLog && *switchedToLog;
}

template<typename Step>
void TextRecorder::dispatch(Step step)
{
    ++busy;
    QMetaObject::invokeMethod(connection, [c = connection.data(), step]() mutable { step(c); }, Qt::QueuedConnection);
}

template<typename Result>
void TextRecorder::relay(void (TextConnection::*from)(const Result &), void (TextRecorder::*to)(const Result &))
{
    connect(connection, from, this, [this, to](const Result &result) {
        answered(result);
        emit(this->*to)(result);
    });
}

template<typename Result>
void TextRecorder::refuse(void (TextRecorder::*answer)(const Result &), const QString &why)
{
    ++busy;
    QMetaObject::invokeMethod(this, [this, answer, why] {
        Result refused;
        refused.error = why;
        answered(refused);
        emit(this->*answer)(refused);
    }, Qt::QueuedConnection);
}

void TextRecorder::answered(const TextStep &step)
{
    busy = qMax(0, busy - 1);
    if (step.damaged)
        storeHealth()->markDamaged(step.error);
    else if (step.indexFault)
        storeHealth()->noteIndexFault(step.error);
}

void TextRecorder::listWaiting()
{
    // The text tables of a store that an older version filed into, and the
    // parts of texts that it indexed whole, where the store takes them.
    if (!connection)
        return refuse(&TextRecorder::listed, QStringLiteral("the store is not open"));
    const bool writes = storeModule()->isWritable() && mayWrite(nullptr);
    dispatch([writes](TextConnection *c) {
        // An index that another program took away is made again first.
        bool indexLost = false;
        TextStep indexed = c->run<TextStep>([&](sqlite3 *db) { return checkTextTables(db, &indexLost); });
        if (indexed.ok && indexLost) {
            indexed.ok = false;
            indexed.indexFault = true;
            indexed.error = QStringLiteral("the tables of the text index are missing");
        }
        // Nothing is written, and the store not switched, while none waits.
        int left = 0;
        if (indexed.ok)
            indexed = c->run<TextStep>([&](sqlite3 *db) { return countWaitingTexts(db, &left); });
        if (indexed.ok && writes && left > 0)
            emit c->indexing(left);
        while (indexed.ok && writes && left > 0) {
            indexed = c->run<TextStep>([&](sqlite3 *db) {
                c->useWriteAheadLog();
                return indexNextWaitingText(db, &left);
            });
            if (indexed.ok)
                emit c->indexing(left);
        }
        if (!indexed.ok) {
            WaitingList failed;
            static_cast<TextStep &>(failed) = indexed;
            emit c->listed(failed);
            return;
        }
        emit c->listed(c->run<WaitingList>(listWaitingAttachments));
    });
}

void TextRecorder::readAttachment(qint64 rowId)
{
    if (!connection)
        return refuse(&TextRecorder::attachmentRead, QStringLiteral("the store is not open"));
    dispatch([rowId](TextConnection *c) {
        const AttachmentRead read =
            c->run<AttachmentRead>([rowId](sqlite3 *db) { return readWaitingAttachment(db, rowId); });
        c->releaseMemory();
        emit c->attachmentRead(read);
    });
}

QString TextRecorder::whyNoWrite() const
{
    QString why;
    if (!connection)
        why = QStringLiteral("the store is not open");
    else if (!storeModule()->isWritable())
        why = QStringLiteral("the store cannot be written");
    // Writing into a damaged store could only spread the damage.
    else if (!mayWrite(&why) && why.isEmpty())
        why = QStringLiteral("the store is damaged");
    return why;
}

void TextRecorder::record(const QVector<TextRecord> &records)
{
    const QString why = whyNoWrite();
    if (!why.isEmpty())
        return refuse(&TextRecorder::recorded, why);
    dispatch([given = records](TextConnection *c) mutable {
        TextStep step;
        {
            // The last references to the texts are here: they go before the memory is given back.
            for (TextRecord &r : given)
                if (r.hasText && !r.ocrFailed)
                    r.textOrReason = indexableUtf8(std::exchange(r.textOrReason, QByteArray()));
            step = c->run<TextStep>([&](sqlite3 *db) {
                c->useWriteAheadLog();
                TextStep written = writeAttachmentTexts(db, given);
                // The texts' pages from the log into the file, without waiting for anyone.
                if (written.ok)
                    runRaw(db, QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
                return written;
            });
            given.clear();
        }
        c->releaseMemory();
        emit c->recorded(step);
    });
}

void TextRecorder::recordText(const WaitingAttachment &attachment, bool hasText, const QByteArray &textOrReason)
{
    record({TextRecord{attachment, hasText, textOrReason, QString(), false, false}});
}

void TextRecorder::repairIndex(bool rebuild)
{
    const QString why = whyNoWrite();
    if (!why.isEmpty())
        return refuse(&TextRecorder::repaired, why);
    dispatch([rebuild](TextConnection *c) {
        const IndexRepair repair = c->run<IndexRepair>([rebuild, c](sqlite3 *db) {
            c->useWriteAheadLog();
            return repairTextIndex(db, rebuild);
        });
        c->releaseMemory();
        emit c->repaired(repair);
    });
}

void TextRecorder::emptyLog()
{
    if (connection)
        QMetaObject::invokeMethod(connection, [c = connection.data()] { c->emptyLog(150); }, Qt::QueuedConnection);
}

QByteArray indexableUtf8(const QByteArray &bytes)
{
    // A piece at a time, each ending before a character that combines with
    // none before it, so that a long text is never held three times over.
    constexpr int piece = 1 << 20;
    QByteArray made;
    made.reserve(bytes.size());
    for (int from = 0; from < bytes.size();) {
        int to = qMin(from + piece, int(bytes.size()));
        QString text;
        for (;;) {
            while (to < bytes.size() && isUtf8Continuation(bytes[to]))
                ++to;
            text = QString::fromUtf8(bytes.constData() + from, to - from);
            if (to >= bytes.size() || !startsWithMark(bytes, to))
                break;
            ++to;
        }
        made += text.normalized(QString::NormalizationForm_KC).toUtf8();
        from = to;
    }
    // SQLite's substr(), which cuts the index's parts, stops at a NUL.
    if (made.contains('\0'))
        made.replace('\0', ' ');
    return made;
}

#include "textrecorder.moc"
