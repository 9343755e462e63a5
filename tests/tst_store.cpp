// The store module: the first open, bringing an older store up to date, the
// key sequence, the connection and the column positions of the result
// statements.

#include "documentstore.h"
#include "filedocument.h"
#include "platform.h"
#include "sqlverify.h"
#include "testfolder.h"
#include "textrecorder.h"
#include "textrecording.h"
#include "tinicfgdatamodule.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

// Checks the store module against real SQLite files, each test working in a test folder of its
// own. A test typically shapes the file through a second connection, opens it through the module,
// and then reads back through the second connection what the module left there, so that the
// module's own view is not what proves it. The module is shared by the whole program and reached
// through storeModule(), so it has to be closed before the next test opens another file. The later
// tests file documents and hand their texts to the recorder, whose outcome arrives as a signal.
class StoreTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test and every data row, also when a failed check returned early, so an
    // open store does not leak into the next one.
    void cleanup() { closeTestStore(); }

    void firstOpenWritesOneAa10a1Row();
    void existingAa10a1InAnyCaseIsKept();
    void openingBringsAnOlderStoreUpToDate_data();
    void openingBringsAnOlderStoreUpToDate();
    void keysCountUpFromTheSequence();
    void emptySequenceStartsPastTheKeysInUse_data();
    void emptySequenceStartsPastTheKeysInUse();
    void failedIncrementGivesNoKey();
    void failedOpenGivesNoKey();
    void deletingTheModuleClosesTheConnection();
    void writeAheadLogOnlyWhileTextsAreRecorded();
    void recorderWaitsItsTurnBehindAReader();
    void recordsAreWrittenAllOrNone();
    void columnPositionsMatchTheStatements_data();
    void columnPositionsMatchTheStatements();
};

// The first open must write the row and the second must find it. The row's time is held against a
// window taken around the first open only.
void StoreTest::firstOpenWritesOneAa10a1Row()
{
    TestFolder folder;
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QVERIFY(openTestStore(folder.dbPath()));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    closeTestStore();
    QVERIFY(openTestStore(folder.dbPath()));   // a second open adds nothing
    closeTestStore();

    SecondConnection db(folder.dbPath());
    const auto rows = db.rows(QStringLiteral("SELECT AAA102, AAE100, AAE036, AAA103 FROM AA10A1"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0].toInt(), 1);
    QCOMPARE(rows[0][1].toInt(), 1);
    // The stored text has whole seconds: an open at 12:00:05.900 reads back as 12:00:05.000,
    // earlier than the moment the test began. The second taken off in before, and the one more
    // below, allow for that. The text is parsed as local time, so a time stored in UTC would fail
    // wherever the two differ.
    const QDateTime written = QDateTime::fromString(rows[0][2].toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY2(written >= before.addSecs(-1) && written <= after, qPrintable(rows[0][2].toString()));
    QVERIFY(rows[0][3].isNull());
}

// SQLite matches table names without regard to case, so a table spelled aa10A1 already takes the
// name AA10A1. Its single column x shows whether the open leaves a foreign layout alone.
void StoreTest::existingAa10a1InAnyCaseIsKept()
{
    TestFolder folder;
    {
        SecondConnection db(folder.dbPath());
        VERIFY_SQL(db, exec(QStringLiteral("CREATE TABLE aa10A1 (x INTEGER)")));
    }
    QVERIFY(openTestStore(folder.dbPath()));
    closeTestStore();
    SecondConnection db(folder.dbPath());
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE upper(name) = 'AA10A1'")).toInt(), 1);
    // Still empty: the open adds its row only along with a table it makes itself.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM aa10A1")).toInt(), 0);
}

// "current" drops nothing, "older" and "held" drop the two newer tables, and "no store" drops the
// document tables and the sequence as well.
void StoreTest::openingBringsAnOlderStoreUpToDate_data()
{
    QTest::addColumn<QString>("store");
    QTest::newRow("up to date") << "current";
    QTest::newRow("older") << "older";
    QTest::newRow("older, held by another program at open") << "held";
    QTest::newRow("no document tables") << "no store";
}

void StoreTest::openingBringsAnOlderStoreUpToDate()
{
    QFETCH(QString, store);
    TestFolder folder;
    // Gets the AA10A1 row written now. Otherwise the open under test would write it, and the byte
    // comparison at the end could not hold.
    QVERIFY(openTestStore(folder.dbPath()));   // the first open's own table
    closeTestStore();
    const QStringList newer{QStringLiteral("ATTACHMENT_CHECKSUM"), QStringLiteral("STORE_CHECK")};
    SecondConnection db(folder.dbPath());
    QStringList dropped;
    if (store != QLatin1String("current"))
        dropped = newer;
    if (store == QLatin1String("no store"))
        dropped << QStringLiteral("T1") << QStringLiteral("T2") << QStringLiteral("SEQ_KB02");
    for (const QString &table : dropped)
        VERIFY_SQL(db, exec(QStringLiteral("DROP TABLE ") + table));
    // Counts three names although only two tables are dropped. The third has to vanish along with
    // its table, as SQLite does with a table's indexes and triggers; the held case relies on it by
    // expecting 0.
    const auto tables = [&] {
        return db.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE name IN ('ATTACHMENT_CHECKSUM',"
                                      " 'ATTACHMENT_CHECKSUM_KB02', 'STORE_CHECK') ORDER BY name")).size();
    };
    // Taken after the drops, so the comparison covers only what the open under test writes.
    const QByteArray before = contentOf(folder.dbPath());

    if (store == QLatin1String("held")) {
        // Nothing can be written under the other program's lock; the first
        // write after it let go brings the store up to date.
        VERIFY_SQL(db, exec(QStringLiteral("BEGIN EXCLUSIVE")));
        // The open has to report success although the lock keeps it from adding the tables.
        QVERIFY(openTestStore(folder.dbPath()));
        VERIFY_SQL(db, exec(QStringLiteral("COMMIT")));
        // Letting go of the lock changes nothing by itself; the tables are still missing until
        // something is written.
        QCOMPARE(tables(), 0);
        qint64 key = -1;
        QString error;
        QVERIFY2(fileNewDocument({QStringLiteral("新文档"), QString(), QDate(2021, 1, 2),
                                  {NewAttachment{QStringLiteral("a.txt"), "abc", 3}}},
                                 &key, &error),
                 qPrintable(error));
        // The filing that brought the tables back must also have used them: its one attachment has
        // its checksum row.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_CHECKSUM WHERE KB02 = ?"), {key}).toInt(), 1);
    } else {
        QVERIFY(openTestStore(folder.dbPath()));
    }
    closeTestStore();
    if (store == QLatin1String("current") || store == QLatin1String("no store"))
        QVERIFY(contentOf(folder.dbPath()) == before);   // not a byte written
    // Without document tables the open adds none of the newer ones. In the other three cases all
    // three names are there, for "held" only through the filing.
    QCOMPARE(tables(), store == QLatin1String("no store") ? 0 : 3);
}

// F1 holds the last key given out, not the next one: 41 gives 42, and 42 is in the file by the
// time the call returns, where another connection can see it.
void StoreTest::keysCountUpFromTheSequence()
{
    TestFolder folder;
    {
        SecondConnection db(folder.dbPath());
        VERIFY_SQL(db, exec(QStringLiteral("UPDATE SEQ_KB02 SET F1 = 41")));
    }
    QVERIFY(openTestStore(folder.dbPath()));
    QCOMPARE(storeModule()->nextDocumentKey(), 42);
    {
        SecondConnection db(folder.dbPath());
        QCOMPARE(db.scalar(QStringLiteral("SELECT F1 FROM SEQ_KB02")).toInt(), 42);
    }
    QCOMPARE(storeModule()->nextDocumentKey(), 43);
}

// A store made half (the sequence's row never written) gets its row back.
void StoreTest::emptySequenceStartsPastTheKeysInUse_data()
{
    // Pasted behind VALUES as it stands, so each key needs its own parentheses; an empty string
    // inserts nothing.
    QTest::addColumn<QString>("keys");   // inserted into T1 before
    QTest::addColumn<qint64>("next");
    QTest::newRow("no documents") << QString() << qint64(1);
    QTest::newRow("documents") << QStringLiteral("(3), (17), (5)") << qint64(18);
    // 4294967297 is 2^32 + 1. Cut to 32 bits it would be 1 and the next key 2, so this row fails
    // if any step narrows the key.
    QTest::newRow("a 64-bit key") << QStringLiteral("(4294967297)") << qint64(4294967298);
}

// The first call has to work from the largest key in T1, not the last inserted or the number of
// rows: 3, 17 and 5 give 18. The second call counts on from the sequence.
void StoreTest::emptySequenceStartsPastTheKeysInUse()
{
    QFETCH(QString, keys);
    QFETCH(qint64, next);
    TestFolder folder;
    {
        SecondConnection db(folder.dbPath());
        VERIFY_SQL(db, exec(QStringLiteral("DELETE FROM SEQ_KB02")));
        if (!keys.isEmpty())
            VERIFY_SQL(db, exec(QStringLiteral("INSERT INTO T1 (KB02) VALUES ") + keys));
    }
    QVERIFY(openTestStore(folder.dbPath()));
    QCOMPARE(storeModule()->nextDocumentKey(), next);
    QCOMPARE(storeModule()->nextDocumentKey(), next + 1);
    SecondConnection db(folder.dbPath());
    // Compares the whole table, so a second row would fail too: after 18 and 19 there is one row
    // holding 19.
    QCOMPARE(db.rows(QStringLiteral("SELECT F1 FROM SEQ_KB02")), (QList<QVariantList>{{next + 1}}));
}

// The trigger makes the increment fail while reading F1 still works. Handing out the value read
// would give a key that may already be in use. The sequence is set first, since the trigger would
// refuse that update as well.
void StoreTest::failedIncrementGivesNoKey()
{
    TestFolder folder;
    SecondConnection db(folder.dbPath());
    VERIFY_SQL(db, exec(QStringLiteral("UPDATE SEQ_KB02 SET F1 = 41")));
    VERIFY_SQL(db, exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE UPDATE ON SEQ_KB02 BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    QVERIFY(openTestStore(folder.dbPath()));
    QCOMPARE(storeModule()->nextDocumentKey(), -1);   // not 41 again
    QCOMPARE(db.scalar(QStringLiteral("SELECT F1 FROM SEQ_KB02")).toInt(), 41);
}

// SQLite creates a missing file but not a missing folder, so this open fails. The module must
// still be there to be asked, and asking twice shows that the first failure does not turn into a
// key later.
void StoreTest::failedOpenGivesNoKey()
{
    TestFolder folder(false);
    QVERIFY(!openTestStore(folder.filePath(QStringLiteral("missing/shuju.db3"))));
    QCOMPARE(storeModule()->nextDocumentKey(), -1);
    QCOMPARE(storeModule()->nextDocumentKey(), -1);
}

void StoreTest::deletingTheModuleClosesTheConnection()
{
    TestFolder folder;
    QVERIFY(openTestStore(folder.dbPath()));
    // Kept in a variable because the module that holds it is gone by the last check.
    const QString name = storeModule()->connectionName;
    QCOMPARE(name, QStringLiteral("__qztconnection_sqlite_ini___"));
    // With false, database() does not open a closed connection itself, which would make this check
    // pass for the wrong reason.
    QVERIFY(QSqlDatabase::database(name, false).isOpen());
    // A QPointer turns null when its object is deleted, so it can tell after the close whether the
    // module really went.
    QPointer<TIniCfgDataModule> module = storeModule();
    QCOMPARE(module->parent(), QCoreApplication::instance());
    closeTestStore();
    QVERIFY(module.isNull());
    QVERIFY(!QSqlDatabase::contains(name));
}

// The grids lay out their columns by these positions: a statement whose
// select list changed order would show the wrong column under a caption.
void StoreTest::columnPositionsMatchTheStatements_data()
{
    QTest::addColumn<bool>("attachments");   // else the document statement
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    // The casts to int matter: a test column accepts only values of exactly its declared type, and
    // an enumerator is not an int.
    QTest::newRow("document key") << false << int(DocumentKeyColumn) << QStringLiteral("KB02");
    QTest::newRow("import time") << false << int(ImportTimeColumn) << QStringLiteral("DAORUSHIJIAN");
    QTest::newRow("formation date") << false << int(FormationDateColumn) << QStringLiteral("XINGCHENGSHIJIAN");
    QTest::newRow("title") << false << int(TitleColumn) << QStringLiteral("BIAOTI");
    QTest::newRow("abstract") << false << int(AbstractColumn) << QStringLiteral("ZHAIYAO");
    QTest::newRow("attachment key") << true << int(AttachmentKeyColumn) << QStringLiteral("KB02");
    QTest::newRow("size") << true << int(AttachmentSizeColumn) << QStringLiteral("MB");
    QTest::newRow("file name") << true << int(FileNameColumn) << QStringLiteral("WENJIANMING");
    QTest::newRow("data type") << true << int(DataTypeColumn) << QStringLiteral("SHUJULEIXING");
    QTest::newRow("row id") << true << int(RowIdColumn) << QStringLiteral("T2ROWID");
}

void StoreTest::columnPositionsMatchTheStatements()
{
    QFETCH(bool, attachments);
    QFETCH(int, position);
    QFETCH(QString, name);
    TestFolder folder;
    QVERIFY(openTestStore(folder.dbPath()));
    // Column names come from the statement and not from its rows, so no document has to be filed
    // here.
    const QSqlQuery query = attachments ? documentAttachments(attachmentSqlTemplate(), 1) : documentFields(1);
    QVERIFY(query.isActive());
    const QSqlRecord record = query.record();
    // Catches a column added at the end, which would leave every tested position right.
    QCOMPARE(record.count(), attachments ? int(AttachmentColumnCount) : int(DocumentColumnCount));
    QCOMPARE(record.fieldName(position), name);
}

// Document 1 with one attachment whose text waits; that attachment.
static WaitingAttachment fileOneWaitingAttachment()
{
    // The size given, 6, is the length of the two characters in UTF-8. On failure an empty
    // attachment is returned, which is why the callers first check that its key is 1.
    QString error;
    if (!fileDocument(1, {QStringLiteral("文档"), QString(), QDate(2020, 1, 1),
                          {NewAttachment{QStringLiteral("a.txt"), QByteArray("甲乙"), 6}}},
                      &error))
        qWarning() << error;
    const QVector<qint64> waiting = waitingRowIds();
    return waiting.size() == 1 ? readWaiting(waiting.first()).attachment : WaitingAttachment();
}

// The store is a file on its own whenever the program is not recording
// texts: opening leaves its journal mode, and closing takes it back from WAL.
void StoreTest::writeAheadLogOnlyWhileTextsAreRecorded()
{
    TestFolder folder;
    // Bytes 18 and 19 of an SQLite file are its write and read format versions: 1 for a rollback
    // journal, 2 for a write-ahead log. Reading them from the file shows the mode without opening
    // another connection.
    const auto versions = [&] { return contentOf(folder.dbPath()).mid(18, 2); };
    QVERIFY(openTestStore(folder.dbPath()));
    const WaitingAttachment attachment = fileOneWaitingAttachment();
    QCOMPARE(attachment.key, 1);
    QCOMPARE(versions(), QByteArray("\x01\x01"));
    QString error;
    QVERIFY2(recordText(attachment, true, QStringLiteral("甲乙"), &error), qPrintable(error));
    QCOMPARE(versions(), QByteArray("\x02\x02"));
    QVERIFY(QFile::exists(folder.dbPath() + QStringLiteral("-wal")));
    closeTestStore();
    QCOMPARE(versions(), QByteArray("\x01\x01"));
    QVERIFY(!QFile::exists(folder.dbPath() + QStringLiteral("-wal")));
    QVERIFY(!QFile::exists(folder.dbPath() + QStringLiteral("-shm")));
    SecondConnection db(folder.dbPath());
    // The log is gone by now, so the text can only come from the main file: closing must have
    // carried it over.
    QCOMPARE(db.scalar(QStringLiteral("SELECT CONTENT FROM ATTACHMENT_TEXT")).toString(), QStringLiteral("甲乙"));

    // Not on a network share, where connections cannot share the log's memory.
    QVERIFY(!isOnNetworkShare(folder.dbPath()));
#ifdef Q_OS_WIN
    // The same share in Windows' spelling and in Qt's, both of which must be recognised.
    QVERIFY(isOnNetworkShare(QStringLiteral("\\\\server\\share\\shuju.db3")));
    QVERIFY(isOnNetworkShare(QStringLiteral("//server/share/shuju.db3")));
#endif
}

// A read under way on the program's connection keeps the store in its
// rollback journal, whose commit needs the file to itself: the recorder
// waits its turn, reports no failure, and records once the read ends.
void StoreTest::recorderWaitsItsTurnBehindAReader()
{
    TestFolder folder;
    QVERIFY(openTestStore(folder.dbPath()));
    const WaitingAttachment attachment = fileOneWaitingAttachment();
    QCOMPARE(attachment.key, 1);

    QSqlQuery reader(storeConnection());
    // T1 is joined in because the numbers alone touch no table and would take no lock on the file.
    // With one document filed this gives 1000 rows, so the statement is far from its end after the
    // first.
    VERIFY_SQL(reader, exec(QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 1000)"
                                           " SELECT I FROM N, T1")));
    QVERIFY(reader.next());
    TextRecorder *recorder = storeModule()->textRecorder();
    // Set up before the request, so that the signal cannot come before anyone listens.
    QSignalSpy recorded(recorder, &TextRecorder::recorded);
    recorder->recordText(attachment, true, QByteArray("甲乙"));
    // Neither success nor failure may be signalled while the read is open.
    QVERIFY(!recorded.wait(1000));
    // Resets the statement, which ends the read and gives up its lock.
    reader.finish();
    QVERIFY(recorded.wait(10000));
    const TextStep step = recorded.takeFirst().at(0).value<TextStep>();
    QVERIFY2(step.ok, qPrintable(step.error));
    SecondConnection db(folder.dbPath());
    QCOMPARE(db.scalar(QStringLiteral("SELECT CONTENT FROM ATTACHMENT_TEXT")).toString(), QStringLiteral("甲乙"));
}

// Several attachments' outcomes go to the store in one step: when one of
// them cannot be written, none is, and all of them still wait.
void StoreTest::recordsAreWrittenAllOrNone()
{
    TestFolder folder;
    QVERIFY(openTestStore(folder.dbPath()));
    QString error;
    QVERIFY2(fileDocument(1, {QStringLiteral("文档"), QString(), QDate(2020, 1, 1),
                              {NewAttachment{QStringLiteral("a.txt"), QByteArray("a"), 1},
                               NewAttachment{QStringLiteral("b.pdf"), QByteArray("b"), 1},
                               NewAttachment{QStringLiteral("c.txt"), QByteArray("c"), 1}}},
                          &error),
             qPrintable(error));
    const QVector<qint64> waiting = waitingRowIds();
    QCOMPARE(waiting.size(), 3);
    QVector<TextRecord> records;
    // The records follow the order of waitingRowIds(). The result is read by T2ROWID further down,
    // so the ids have to come in ascending order for the texts to match.
    for (const qint64 rowId : waiting)
        records << TextRecord{readWaiting(rowId).attachment, true, QByteArray(), QString(), false, false};
    records[0].textOrReason = QByteArray("甲乙丙");
    records[1].textOrReason = QByteArray("丁戊");   // a text layer; pages wait for OCR
    records[1].ocrLater = true;
    records[2].hasText = false;
    records[2].textOrReason = QByteArray("unsupported: no");

    SecondConnection db(folder.dbPath());
    // Refuses only the record without a text, so the other two could be written and must be taken
    // back.
    QVERIFY(db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON ATTACHMENT_TEXT WHEN NEW.STATUS = 'none'"
                                   " BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    TextRecorder *recorder = storeModule()->textRecorder();
    QSignalSpy recorded(recorder, &TextRecorder::recorded);
    recorder->record(records);
    QVERIFY(recorded.wait(10000));
    QVERIFY(!recorded.takeFirst().at(0).value<TextStep>().ok);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT")).toInt(), 0);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT_PART")).toInt(), 0);
    QCOMPARE(waitingRowIds().size(), 3);

    QVERIFY(db.exec(QStringLiteral("DROP TRIGGER refuse")));
    // The same records again: the failed step must have left nothing behind that gets in their
    // way.
    recorder->record(records);
    QVERIFY(recorded.wait(10000));
    const TextStep step = recorded.takeFirst().at(0).value<TextStep>();
    QVERIFY2(step.ok, qPrintable(step.error));
    // The reason shows only if CONTENT is NULL in the row without a text. The inner ORDER BY is
    // there to give group_concat its order.
    QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(STATUS || ':' || coalesce(CONTENT, REASON), '|')"
                                      " FROM (SELECT * FROM ATTACHMENT_TEXT ORDER BY T2ROWID)")).toString(),
             QStringLiteral("text:甲乙丙|text:丁戊|none:unsupported: no"));
    // One part for each of the two short texts, and none for the attachment without one.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT_PART")).toInt(), 2);
    QCOMPARE(db.scalar(QStringLiteral("SELECT T2ROWID FROM ATTACHMENT_TEXT_OCR")).toLongLong(), waiting[1]);
}

// Makes a QCoreApplication and no windows. The store module has it as its parent, and the spies'
// waits need it for their event loop.
QTEST_GUILESS_MAIN(StoreTest)
#include "tst_store.moc"
