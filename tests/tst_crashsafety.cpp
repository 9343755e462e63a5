// The store under a crash: a process filing a document is killed part way.

#include "documentstore.h"
#include "filedocument.h"
#include "testfolder.h"
#include "sqlverify.h"
#include "tinicfgdatamodule.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

namespace {

// Three of these make 150 MB for each big document, so that its write lasts long enough to be hit
// at twelve different moments.
constexpr int attachmentSize = 50 * 1024 * 1024;

// Parent and child each make these bytes for themselves: the seed depends on i alone, so the
// parent can check what the child stored without being sent it.
QByteArray attachment(int i)
{
    return randomBytes(attachmentSize, 100 + i);
}

QByteArray sha(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// The child: files one document with three 50 MB attachments, as the import does.
int fileBigDocument(const QString &dbPath)
{
    // The exit code tells the parent how far the child came: 2 when the store did not open, 3 when
    // filing failed, 0 when the document is filed.
    if (!openTestStore(dbPath))
        return 2;
    NewDocument document;
    document.title = QStringLiteral("大文件");
    document.abstract = QStringLiteral("三个附件");
    document.formationDate = QDate(2020, 1, 2);
    for (int i = 0; i < 3; ++i)
        document.attachments << NewAttachment{QStringLiteral("part%1.bin").arg(i), attachment(i), attachmentSize};
    // Printed only once the attachments are made, so that the parent times the write and not the
    // generating. The parent waits for this line, hence the flush by endl.
    QTextStream(stdout) << "writing" << Qt::endl;
    const int key = storeModule()->nextDocumentKey();
    QString error;
    if (!fileDocument(key, document, &error))
        return 3;
    QTextStream(stdout) << "filed" << Qt::endl;
    closeTestStore();
    return 0;
}

} // namespace

class CrashSafetyTest : public QObject
{
    Q_OBJECT
private slots:
    void killedImportLeavesAllOrNothing();
};

void CrashSafetyTest::killedImportLeavesAllOrNothing()
{
    TestFolder folder;
    QVERIFY(openTestStore(folder.dbPath()));
    QString error;
    const NewDocument earlier{QStringLiteral("早先的文档"), QStringLiteral("摘要"), QDate(2001, 2, 3),
                              {NewAttachment{QStringLiteral("a.txt"), QByteArray("earlier bytes"), 13}}};
    QVERIFY2(fileDocument(storeModule()->nextDocumentKey(), earlier, &error), qPrintable(error));
    // Closed here so that, from now on, the child is the one that opens the store as the program
    // does.
    closeTestStore();

    QList<QByteArray> expected;
    for (int i = 0; i < 3; ++i)
        expected << sha(attachment(i));

    // Returns while the child is still running, just as it starts to write. A child that exits
    // early or prints anything else gives false.
    const auto runChild = [&](QProcess &child) {
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--file-big-document"), folder.dbPath()});
        return child.waitForReadyRead(30000) && child.readLine().trimmed() == "writing";
    };

    // One undisturbed run tells how long the write takes; its document is then removed.
    QElapsedTimer clock;
    {
        QProcess child;
        QVERIFY(runChild(child));
        clock.start();
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitCode(), 0);
    }
    // The floor of 50 ms keeps the delays below from all rounding down to zero.
    const qint64 writeMs = qMax<qint64>(clock.elapsed(), 50);
    {
        // The scope closes this connection before the next child starts.
        SecondConnection db(folder.dbPath());
        VERIFY_SQL(db, exec(QStringLiteral("DELETE FROM T2 WHERE KB02 = 2")));
        VERIFY_SQL(db, exec(QStringLiteral("DELETE FROM T1 WHERE KB02 = 2")));
    }

    const int kills = 12;
    int whole = 0;
    int absent = 0;
    int interrupted = 0;   // killed with a transaction open: a hot journal is left
    for (int k = 0; k < kills; ++k) {
        QProcess child;
        QVERIFY(runChild(child));
        // With writeMs at 1200 the delays run 90, 180, up to 1080 ms: the last kill comes at nine
        // tenths of the measured time.
        QTest::qSleep(int(writeMs * 9 / 10 * (k + 1) / kills));   // spread over the write
        child.kill();
        QVERIFY(child.waitForFinished(30000));
        // Looked for before the store is opened again: the first read through SQLite rolls a hot
        // journal back and removes it.
        if (QFile::exists(folder.dbPath() + QStringLiteral("-journal")))
            ++interrupted;

        SecondConnection db(folder.dbPath());
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT BIAOTI FROM T1 WHERE KB02 = 1")).toString(), QStringLiteral("早先的文档"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT SHUJU FROM T2 WHERE KB02 = 1")).toByteArray(), QByteArray("earlier bytes"));

        // Selected by > 1 because each child takes its key from nextDocumentKey, so the key is not
        // fixed; document 1 is the earlier one.
        const auto docs = db.rows(QStringLiteral("SELECT KB02 FROM T1 WHERE KB02 > 1"));
        // Ordered by name, part0 to part2, so that row i belongs to expected[i].
        const auto parts = db.rows(QStringLiteral("SELECT KB02, BYTESIZE, length(SHUJU), SHUJU FROM T2 WHERE KB02 > 1 ORDER BY WENJIANMING"));
        if (docs.isEmpty()) {
            // Attachments without their document would be a half-filed import.
            QCOMPARE(parts.size(), 0);
            ++absent;
        } else {
            QCOMPARE(docs.size(), 1);
            QCOMPARE(parts.size(), 3);
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(parts[i][0], docs[0][0]);
                QCOMPARE(parts[i][1].toInt(), attachmentSize);
                QCOMPARE(parts[i][2].toInt(), attachmentSize);
                QCOMPARE(sha(parts[i][3].toByteArray()), expected[i]);
            }
            ++whole;
            // Removed so that the next pass again starts with document 1 alone; a leftover would
            // break the count of one above.
            VERIFY_SQL(db, exec(QStringLiteral("DELETE FROM T2 WHERE KB02 > 1")));
            VERIFY_SQL(db, exec(QStringLiteral("DELETE FROM T1 WHERE KB02 > 1")));
        }
    }
    qInfo("killed %d times: %d inside the transaction; %d documents absent, %d whole", kills, interrupted,
          absent, whole);
    // Most kills land inside the write; a busy machine may speed some writes up.
    QVERIFY(interrupted >= kills / 4);

    // The store still works for the next start.
    QVERIFY(openTestStore(folder.dbPath()));
    QVERIFY2(fileDocument(storeModule()->nextDocumentKey(), earlier, &error), qPrintable(error));
    closeTestStore();
}

int main(int argc, char *argv[])
{
    // The test starts its own executable as the child, so this branch must come before QtTest sees
    // the arguments.
    if (argc == 3 && qstrcmp(argv[1], "--file-big-document") == 0) {
        QCoreApplication app(argc, argv);
        return fileBigDocument(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    CrashSafetyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashsafety.moc"
