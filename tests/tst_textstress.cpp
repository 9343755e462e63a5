// The window while the texts of hundreds of attachments, one of them 14 MB,
// are recorded in the background: searches in the contents again and again, a
// filing, a deletion, detail dialogs, 备份 and 检查 each end promptly and show
// no box they should not, every text gets recorded, and the file is whole,
// its text index too.

#include "testmain.h"
#include "attachmentcheck.h"
#include "contentindexer.h"
#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "sqlverify.h"
#include "storebackup.h"
#include "texttokenizer.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const int documents = 300;
const int textBytes = 200 * 1024;
const int longTextBytes = 14 * 1024 * 1024;
// A window that waits for a whole text step is slower than this by far.
const qint64 actionBoundMs = 5000;

// Chinese text from a small alphabet, as real text has few distinct pairs;
// "凤凰" in every tenth document.
QByteArray textOf(int seed, int bytes)
{
    QRandomGenerator random(quint32(seed) + 1);
    QString text;
    text.reserve(bytes / 3);
    for (int i = 0; i < bytes / 3; ++i)
        text += QChar(0x4E00 + int(random.bounded(500)));
    if (seed % 10 == 0)
        text.replace(text.size() / 2, 2, QStringLiteral("凤凰"));
    return text.toUtf8();
}

QString unfinished(const SecondConnection &db)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM T2 WHERE NOT EXISTS"
                                    " (SELECT 1 FROM ATTACHMENT_TEXT X WHERE X.T2ROWID = T2.rowid)"))
        .toString();
}

} // namespace

// timed() in the test function, which ends at its first failure.
#define TIMED(...) \
    do { \
        timed(__VA_ARGS__); \
        if (QTest::currentTestFailed()) \
            return; \
    } while (false)

class TextStressTest : public QObject
{
    Q_OBJECT
private slots:
    void windowKeepsWorkingWhileTextsAreRecorded();

private:
    // Runs action, which must end within the bound and meet exactly the
    // boxes answered (by title and a part of their text).
    void timed(const char *what, const std::function<ModalRun()> &action, const QStringList &boxes);

    std::unique_ptr<MainWindowFixture> fixture;
    qint64 longest = 0;
};

void TextStressTest::timed(const char *what, const std::function<ModalRun()> &action, const QStringList &boxes)
{
    QElapsedTimer clock;
    clock.start();
    const ModalRun run = action();
    const qint64 took = clock.elapsed();
    QVERIFY2(run.waitDone() && run.ok(), qPrintable(QString::fromLatin1(what) + QLatin1String(": ") + run.report()));
    const QStringList seen = run.messageBoxes();
    QCOMPARE(seen.size(), boxes.size());
    for (int i = 0; i < boxes.size(); ++i)
        QVERIFY2(seen[i].contains(boxes[i]), qPrintable(seen[i]));
    QVERIFY2(took < actionBoundMs, qPrintable(QStringLiteral("%1 took %2 ms").arg(QLatin1String(what)).arg(took)));
    longest = qMax(longest, took);
}

void TextStressTest::windowKeepsWorkingWhileTextsAreRecorded()
{
    fixture = std::make_unique<MainWindowFixture>();
    MainWindowFixture &f = *fixture;
    // Filed by an earlier version: every attachment waits for its text. The
    // long one first, so that the actions meet its write.
    QVERIFY(f.db.exec(QStringLiteral("BEGIN")));
    for (int i = 1; i <= documents; ++i) {
        QVERIFY2(f.addDocument(i, QStringLiteral("文档%1").arg(i), QStringLiteral("摘要"), QStringLiteral("2020-01-01")),
                 qPrintable(f.lastError()));
        const QByteArray text = textOf(i, i == 1 ? longTextBytes : textBytes);
        QVERIFY2(f.addAttachment(i, QStringLiteral("正文%1.txt").arg(i), text, text.size()), qPrintable(f.lastError()));
    }
    QVERIFY(f.db.exec(QStringLiteral("COMMIT")));
    const QString small = f.folder.filePath(QStringLiteral("新.txt"));
    {
        QFile file(small);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(textOf(0, 3000)) > 0);
    }

    QVERIFY(f.makeWindow());
    f.window->contentIndexer()->extractionJob()->setHelperProgram(QStringLiteral(EXTRACT_HELPER));
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.window->contentIndexer()->resume();
    f.widget<QCheckBox>("checkBox_FuJianNeiRong")->setChecked(true);
    QLabel *count = f.widget<QLabel>("label_ChaXunJieGuo");

    const auto search = [&](const QString &fragment) {
        return [&, fragment] {
            ModalDriver driver(actionBoundMs);
            f.search(QString(), fragment);
            return ModalRun(driver);
        };
    };
    const auto detail = [&] {
        ModalDriver driver(actionBoundMs);
        driver.then(ModalDriver::rejectDialog());
        const QPoint at = f.grid()->visualRect(f.grid()->model()->index(0, 3)).center();
        QTest::mouseClick(f.grid()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(f.grid()->viewport(), Qt::LeftButton, {}, at);
        return ModalRun(driver);
    };

    QTemporaryDir backups;
    QVERIFY(backups.isValid());
    QElapsedTimer recording;
    recording.start();
    int rounds = 0;
    while (unfinished(f.db) != QLatin1String("0") || f.window->contentIndexer()->isRunning()) {
        QVERIFY2(recording.elapsed() < 900000, qPrintable(unfinished(f.db) + QLatin1String(" texts still wait")));
        ++rounds;
        TIMED("search", search(QStringLiteral("凤凰")), {});
        QVERIFY2(count->text().startsWith(QStringLiteral("查询结果共")), qPrintable(count->text()));
        // More rows than the grid's first fetch: its statement stays open.
        TIMED("search of every document", search(QStringLiteral("摘要")), {});
        QVERIFY(f.grid()->model()->rowCount() > 0);
        TIMED("detail", detail, {});
        if (rounds == 2) {
            TIMED("filing", [&] {
                f.window->addAttachmentFile(small);
                f.widget<QLineEdit>("lineEdit_LuRuBiaoTi")->setText(QStringLiteral("新文档"));
                return f.click("pushButton_DaoRuShuJu", {ModalDriver::press(QMessageBox::Yes),
                                                        ModalDriver::press(QMessageBox::Ok)},
                               actionBoundMs);
            }, {QString(), QStringLiteral("导入完毕")});
        }
        if (rounds == 3) {
            TIMED("deletion", [&] {
                f.search(QStringLiteral("文档2"), QString());
                if (!f.selectRow(2))
                    qWarning() << "document 2 is not listed";
                return f.click("pushButton_ShanChu", {ModalDriver::press(QMessageBox::Yes),
                                                     ModalDriver::press(QMessageBox::Ok)},
                               actionBoundMs);
            }, {QString(), QStringLiteral("删除成功")});
        }
        // 备份 and 检查 read the store whole: the recording waits for them.
        if (rounds == 4) {
            const QString copy = backups.filePath(QStringLiteral("备份"));
            TIMED("backup", [&] {
                ModalDriver driver(actionBoundMs);
                QString error;
                const BackupResult result = backupProgramFolder(f.folder.dbPath(), copy, {}, &error);
                if (result != BackupResult::Done)
                    qWarning() << "backup:" << int(result) << error;
                return ModalRun(driver);
            }, {});
            QVERIFY(QFileInfo::exists(copy + QStringLiteral("/shuju.db3")));
        }
        if (rounds == 5) {
            TIMED("check", [&] {
                ModalDriver driver(actionBoundMs);
                const AttachmentCheckReport report = checkAllAttachments({});
                if (!report.complete || !report.problems.isEmpty())
                    qWarning() << "check:" << report.error << report.problems.size();
                return ModalRun(driver);
            }, {});
        }
        // A search of one character reads every pair that starts with it.
        TIMED("search of one character", search(QStringLiteral("凤")), {});
        QTest::qWait(50);
    }
    QVERIFY2(rounds >= 5, "the texts were recorded before the window was used");
    qInfo() << rounds << "rounds while the texts were recorded, in" << recording.elapsed() << "ms; the longest action"
            << longest << "ms";

    // Every attachment has its text: the one filed too, the deleted one's gone.
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT WHERE STATUS = 'text'")).toInt(),
             documents);
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT WHERE KB02 = 2")).toInt(), 0);
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT length(CONTENT) FROM ATTACHMENT_TEXT WHERE KB02 = 1")).toInt(),
             longTextBytes / 3);
    QCOMPARE(f.db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    QVERIFY(registerTextTokenizer(f.db.database()));
    VERIFY_SQL(f.db, exec(QStringLiteral("INSERT INTO ATTACHMENT_TEXT_INDEX (ATTACHMENT_TEXT_INDEX, rank)"
                                         " VALUES ('integrity-check', 1)")));
    // The long text in parts: no part longer than the index takes at a time.
    QVERIFY(f.db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT_PART WHERE KB02 = 1")).toInt() > 50);
    // And what the search finds is what the texts hold.
    f.search(QString(), QStringLiteral("凤凰"));
    QCOMPARE(f.listedKeys().size(),
             f.db.scalar(QStringLiteral("SELECT count(DISTINCT KB02) FROM ATTACHMENT_TEXT WHERE CONTENT LIKE '%凤凰%'"))
                 .toInt());
    fixture.reset();
}

GUIJIQI_TEST_MAIN(TextStressTest)
#include "tst_textstress.moc"
