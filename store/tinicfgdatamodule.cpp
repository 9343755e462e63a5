#include "tinicfgdatamodule.h"

#include "rawstatement.h"
#include "statement.h"
#include "storefile.h"
#include "storehealth.h"
#include "textindex.h"
#include "texttokenizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <utility>

#include <sqlite3.h>

namespace {
QPointer<TIniCfgDataModule> theStoreModule;

struct OpenFailed
{
    const char *what;
};

// A read-only file or folder: SQLite could write neither the file nor its journal.
bool canBeWritten(const QString &path)
{
    const QFileInfo file(path);
    return file.isWritable() && QFileInfo(file.absolutePath()).isWritable();
}
} // namespace

TIniCfgDataModule::TIniCfgDataModule(QObject *parent)
    : QObject(parent)
    , driverName(QStringLiteral("QSQLITE"))
    , connectionName(QStringLiteral("__qztconnection_sqlite_ini___"))
{
    wholeCheckTimer.setSingleShot(true);
    connect(&wholeCheckTimer, &QTimer::timeout, this, &TIniCfgDataModule::startWholeCheck);
    connect(&storeCheck, &StoreCheck::finished, this,
            [this](CheckKind kind, bool ok, const QString &, const QDateTime &last) { checkFinished(kind, ok, last); });
    connect(&storeCheck, &StoreCheck::textsChecked, this, &TIniCfgDataModule::textsChecked);
    // A fault of the text index, wherever it was met, is mended in the
    // background; the search reads the texts themselves meanwhile.
    connect(storeHealth(), &StoreHealth::indexFaultFound, this, [this] { recorder.repairIndex(true); });
    connect(&recorder, &TextRecorder::repaired, this, [](const IndexRepair &repair) {
        if (repair.ok && repair.rebuilt)
            storeHealth()->noteIndexRebuilt(false);
        else if (!repair.ok)
            storeHealth()->indexRebuildFailed();
    });
}

TIniCfgDataModule::~TIniCfgDataModule()
{
    closeDatabase();
}

bool TIniCfgDataModule::openDatabase(const QString &path)
{
    // As at the end: the recorder stops and the log goes back into the file.
    if (QSqlDatabase::database(connectionName, true).isOpen())
        closeDatabase();
    storeCheck.abandon();
    wholeCheckTimer.stop();
    storeHealth()->reset();
    storePath = path;
    upgraded = false;
    try {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(driverName, connectionName);
            db.setDatabaseName(path);
            // Another program holding the file gets a short wait, not a frozen window.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
            if (!db.open())
                throw OpenFailed{"failed to connect to database!"};
            // Before the schema: the texts' index is made and used with it.
            registerTextTokenizer(db);
            // The driver then hands on which "corrupt" it met: the text
            // index's own is no damage of the store.
            if (sqlite3 *handle = driverHandle(db))
                sqlite3_extended_result_codes(handle, 1);
            // The search's sets of hits stay in memory, never in files of their own.
            QSqlQuery(db).exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
        }
        delete moduleQuery;
        moduleQuery = new QSqlQuery(QSqlDatabase::database(connectionName, true));

        moduleQuery->prepare(QStringLiteral(
            "Select count(*) AS SL FROM sqlite_master where upper([type])= 'TABLE' AND upper([name])= 'AA10A1' "));
        const bool schemaRead = moduleQuery->exec() && moduleQuery->first();
        const int existing = schemaRead ? moduleQuery->value(QStringLiteral("SL")).toInt() : 0;
        if (existing == 0) {
            moduleQuery->prepare(QStringLiteral(
                "CREATE TABLE [AA10A1] ( [AAA102] INTEGER PRIMARY KEY NOT NULL ,[AAE100] INTEGER,                    [AAE036] DATETIME, [AAA103] NVARCHAR(250), [AKC264] DECIMAL(12,4),[AAE103] BLOB) "));
            moduleQuery->exec();
            moduleQuery->prepare(QStringLiteral("INSERT INTO AA10A1([AAA102],[AAE100],[AAE036]) VALUES ( ")
                                 + QString::number(1)
                                 + QStringLiteral(",1, datetime('now','localtime') )"));
            moduleQuery->exec();
            moduleQuery->clear();
        }
        // Without this the count query stays active and holds a read lock on the file.
        moduleQuery->finish();
        // A file that another program holds is brought up to date at the first write.
        if (schemaRead)
            upgradeStore();
        recorder.open(path);
    } catch (...) {
        return false;
    }
    return true;
}

void TIniCfgDataModule::closeDatabase()
{
    storeCheck.abandon();
    wholeCheckTimer.stop();
    recorder.close();
    // A connection whose open failed is still registered: unregister it too.
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        // The log back into the file, which is then the whole store again;
        // another program that still has it open keeps it in WAL mode.
        if (recorder.switchedToWriteAheadLog() && moduleQuery) {
            // A read first: the connection learns of the mode that the recorder set.
            runStatement(*moduleQuery, QStringLiteral("SELECT count(*) FROM sqlite_master"), {}, nullptr);
            runStatement(*moduleQuery, QStringLiteral("PRAGMA journal_mode=DELETE"), {}, nullptr);
        }
        if (moduleQuery) {
            moduleQuery->clear();
            delete moduleQuery;
            moduleQuery = nullptr;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

qint64 TIniCfgDataModule::nextDocumentKey()
{
    if (!QSqlDatabase::database(connectionName, true).isOpen() || !moduleQuery)
        return -1;
    const CheckPause pause = pauseCheck();
    // The largest integer key in use; a crafted file may hold other values too.
    const QString largestKey = QStringLiteral(
        "coalesce((SELECT max(KB02) FROM T1 WHERE typeof(KB02) = 'integer'), 0)");
    // A sequence left without its row (a store made half, say) starts again
    // from the keys in use instead of handing out none for ever.
    const QString restart = QStringLiteral("INSERT INTO SEQ_KB02 (F1) SELECT ") + largestKey
                            + QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM SEQ_KB02)");
    // Past both the sequence and every key in use: a sequence behind the data
    // (a restored copy, another tool) must not hand out a key that is taken.
    // The largest 64-bit key has no successor.
    const QString increment = QStringLiteral(" UPDATE SEQ_KB02 SET F1 = max(F1, ") + largestKey
                              + QStringLiteral(") + 1 WHERE max(F1, ") + largestKey
                              + QStringLiteral(") < 9223372036854775807 ");
    qint64 key = -1;
    // A failed increment (a locked or read-only file) must not hand out the
    // last key again, nor one that changed nothing.
    if (runStatement(*moduleQuery, restart, {}, nullptr) && runStatement(*moduleQuery, increment, {}, nullptr)
        && moduleQuery->numRowsAffected() >= 1
        && runStatement(*moduleQuery, QStringLiteral("SELECT F1 FROM SEQ_KB02"), {}, nullptr) && moduleQuery->first())
        documentKeyFrom(moduleQuery->value(QStringLiteral("F1")), &key);   // stays -1 unless an integer
    moduleQuery->clear();
    return key;
}

bool TIniCfgDataModule::isWritable() const
{
    return !storePath.isEmpty() && canBeWritten(storePath);
}

void TIniCfgDataModule::upgradeStore()
{
    if (upgraded || !moduleQuery || storeHealth()->isDamaged() || !canBeWritten(storePath))
        return;
    QSqlDatabase db = QSqlDatabase::database(connectionName, true);
    // Looked for without noting a failure as damage: at open, the start's
    // check reports it once the window watches for it; in a write, the
    // write's own statements meet it. The index of the texts whole, from
    // before they were indexed in parts: its texts wait for their parts,
    // and the background indexes them.
    QStringList present;
    if (!schemaHolds(driverHandle(db),
                     QStringList{QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("ATTACHMENT_TEXT_FTS"),
                                 QStringLiteral("ATTACHMENT_TEXT")}
                         + textIndexTables(),
                     &present))
        return;
    const auto holds = [&](const QString &name) { return present.contains(name, Qt::CaseInsensitive); };
    if (!holds(QStringLiteral("T1")) || !holds(QStringLiteral("T2")))
        return;
    QStringList statements = schemaUpgradeStatements();
    // The texts' rows gained the version of their extraction: the rows of
    // older ones have none, and are made again in the background.
    if (holds(QStringLiteral("ATTACHMENT_TEXT"))) {
        bool versioned = false;
        runRaw(driverHandle(db),
               QStringLiteral("SELECT 1 FROM pragma_table_info('ATTACHMENT_TEXT') WHERE upper(name) = 'EXTRACTOR'"), {},
               nullptr, [&](sqlite3_stmt *) { versioned = true; });
        if (!versioned)
            statements.prepend(QStringLiteral("ALTER TABLE ATTACHMENT_TEXT ADD COLUMN EXTRACTOR INTEGER"));
    }
    if (holds(QStringLiteral("ATTACHMENT_TEXT_FTS")))
        statements << QStringLiteral("INSERT OR IGNORE INTO ATTACHMENT_TEXT_UNINDEXED (T2ROWID)"
                                     " SELECT T2ROWID FROM ATTACHMENT_TEXT WHERE STATUS = 'text'")
                   << QStringLiteral("DROP TABLE ATTACHMENT_TEXT_FTS");
    // Texts whose index, parts or queue another program took away: the index
    // made again from them, as after any fault of the index.
    const bool indexLost = textIndexLost(present);
    // Where everything is there already, the transaction only reads the schema.
    upgraded = !statements.isEmpty() && inTransaction(db, nullptr, [&] {
        for (const QString &statement : statements)
            if (!runStatement(*moduleQuery, statement, {}, nullptr))
                return false;
        moduleQuery->clear();
        RawOutcome outcome;
        if (indexLost && !resetTextIndex(driverHandle(db), &outcome)) {
            noteRawFailure(outcome, nullptr);
            return false;
        }
        return true;
    });
    moduleQuery->clear();
    if (upgraded && indexLost)
        storeHealth()->noteIndexRebuilt(false);
}

void TIniCfgDataModule::startCheck()
{
    if (!storePath.isEmpty())
        storeCheck.start(storePath, CheckKind::Structure);
}

void TIniCfgDataModule::startWholeCheck()
{
    if (!storePath.isEmpty() && !storeHealth()->isDamaged())
        storeCheck.start(storePath, CheckKind::WholeFile);
}

void TIniCfgDataModule::textsChecked(const TextIndexFindings &texts)
{
    textsNeedRebuild = texts.needsRebuild();
    if (textsNeedRebuild)
        storeHealth()->noteIndexFault(texts.reason());
    else if (texts.staleTexts > 0)
        recorder.repairIndex(false);
}

void TIniCfgDataModule::checkFinished(CheckKind kind, bool ok, const QDateTime &lastWholeCheck)
{
    if (!ok)
        return;
    if (kind == CheckKind::WholeFile) {
        // A faulty index is no damage, but the check is not done until the
        // index is made again: the next start checks again.
        if (!std::exchange(textsNeedRebuild, false))
            recordWholeCheck();
        return;
    }
    // A store that cannot be written could not record the check, which would
    // then read it whole at every start: 检查 reads it whole on request.
    if (!canBeWritten(storePath))
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const bool due = !lastWholeCheck.isValid() || lastWholeCheck > now
                     || lastWholeCheck.secsTo(now) >= wholeCheckIntervalSecs;
    if (due)
        wholeCheckTimer.start(wholeCheckDelayMs);
}

void TIniCfgDataModule::recordWholeCheck()
{
    if (!moduleQuery || storeHealth()->isDamaged())
        return;
    upgradeStore();
    // One row: the last time the whole file was found sound. A store that
    // cannot take it (read-only, locked) simply keeps the old row.
    inTransaction(QSqlDatabase::database(connectionName, true), nullptr, [this] {
        return runStatement(*moduleQuery, QStringLiteral("DELETE FROM STORE_CHECK"), {}, nullptr)
               && runStatement(*moduleQuery,
                               QStringLiteral("INSERT INTO STORE_CHECK (CHECKED_AT, RESULT)"
                                              " VALUES (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), 'ok')"),
                               {}, nullptr);
    });
    moduleQuery->clear();
}

TIniCfgDataModule *storeModule()
{
    if (!theStoreModule)
        theStoreModule = new TIniCfgDataModule(QCoreApplication::instance());
    return theStoreModule;
}

QSqlDatabase storeConnection()
{
    return QSqlDatabase::database(storeModule()->connectionName, true);
}

void deleteStoreModule()
{
    delete theStoreModule.data();
    theStoreModule = nullptr;
}

void openStore()
{
    openStoreIn(QCoreApplication::applicationDirPath());
}

void openStoreIn(const QString &folder)
{
    storeModule()->openDatabase(QDir(folder).filePath(QStringLiteral("shuju.db3")));
}

bool documentKeyFrom(const QVariant &value, qint64 *key)
{
    // The SQLite driver hands back integers as 64-bit values, text as text
    // and reals as doubles; a NULL is a null variant.
    if (value.isNull() || (value.type() != QVariant::LongLong && value.type() != QVariant::Int))
        return false;
    *key = value.toLongLong();
    return true;
}
