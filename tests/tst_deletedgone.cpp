// A deleted attachment leaves the store file: its space and its bytes.

#include "documentstore.h"
#include "filedocument.h"
#include "testfolder.h"
#include "textrecording.h"
#include "tinicfgdatamodule.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Whether any 4 KiB run of secret stands in the file. Every such run holds a
// word that starts at a multiple of 8 in secret; look for those words first.
bool containsRunOf(const QByteArray &file, const QByteArray &secret)
{
    using Word = std::pair<quint64, int>;   // an aligned word of secret and where it starts
    std::vector<Word> words;
    words.reserve(size_t(secret.size() / 8));
    for (int start = 0; start + 8 <= secret.size(); start += 8) {
        quint64 word;
        std::memcpy(&word, secret.constData() + start, 8);
        words.emplace_back(word, start);
    }
    std::sort(words.begin(), words.end());
    for (int i = 0; i + 8 <= file.size(); ++i) {
        quint64 word;
        std::memcpy(&word, file.constData() + i, 8);
        auto match = std::lower_bound(words.begin(), words.end(), Word{word, 0});
        for (; match != words.end() && match->first == word; ++match) {
            const int start = match->second;
            // Extend the match both ways and measure it.
            int before = 0;
            while (before < start && before < i && file[i - before - 1] == secret[start - before - 1])
                ++before;
            int after = 8;
            while (start + after < secret.size() && i + after < file.size() && file[i + after] == secret[start + after])
                ++after;
            if (before + after >= 4096)
                return true;
        }
    }
    return false;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class DeletedGoneTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { closeTestStore(); }
    void deletedAttachmentLeavesTheFile();
    void deletedAttachmentLeavesTheFilesWhileTheProgramRuns();
};

void DeletedGoneTest::deletedAttachmentLeavesTheFile()
{
    TestFolder folder;
    QVERIFY(openTestStore(folder.dbPath()));
    const QByteArray secret = randomBytes(20 * 1024 * 1024, 77);
    QString error;
    const NewDocument kept{QStringLiteral("保留"), QString(), QDate(2010, 1, 1),
                           {NewAttachment{QStringLiteral("keep.bin"), randomBytes(100000, 5), 100000}}};
    const NewDocument doomed{QStringLiteral("删除"), QString(), QDate(2011, 1, 1),
                             {NewAttachment{QStringLiteral("secret.bin"), secret, secret.size()}}};
    QVERIFY2(fileDocument(storeModule()->nextDocumentKey(), kept, &error), qPrintable(error));
    const qint64 key = storeModule()->nextDocumentKey();
    QVERIFY2(fileDocument(key, doomed, &error), qPrintable(error));
    closeTestStore();

    const qint64 sizeWith = QFileInfo(folder.dbPath()).size();
    // The search does find the bytes while they are stored (a part of the file is enough).
    QVERIFY(containsRunOf(readAll(folder.dbPath()).left(2 * 1024 * 1024), secret));

    QVERIFY(openTestStore(folder.dbPath()));
    QVERIFY2(deleteDocument(key, &error) == RowChange::Done, qPrintable(error));
    closeTestStore();

    const qint64 sizeWithout = QFileInfo(folder.dbPath()).size();
    QVERIFY2(sizeWith - sizeWithout >= secret.size() * 95 / 100,
             qPrintable(QStringLiteral("%1 -> %2").arg(sizeWith).arg(sizeWithout)));
    QVERIFY(!containsRunOf(readAll(folder.dbPath()), secret));
    QVERIFY(!QFile::exists(folder.dbPath() + QStringLiteral("-journal")));

    SecondConnection db(folder.dbPath());
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM T2")).toInt(), 1);
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

// In WAL mode, which the store is in while texts are recorded: the bytes
// leave the file and its log soon after the deletion, with the store open.
void DeletedGoneTest::deletedAttachmentLeavesTheFilesWhileTheProgramRuns()
{
    TestFolder folder;
    QVERIFY(openTestStore(folder.dbPath()));
    const QByteArray secret = randomBytes(8 * 1024 * 1024, 78);
    QString error;
    const NewDocument kept{QStringLiteral("保留"), QString(), QDate(2010, 1, 1),
                           {NewAttachment{QStringLiteral("keep.txt"), QByteArray("甲乙"), 6}}};
    const qint64 keptKey = storeModule()->nextDocumentKey();
    QVERIFY2(fileDocument(keptKey, kept, &error), qPrintable(error));
    // A text recorded switches the store to WAL mode.
    const QVector<qint64> waiting = waitingRowIds();
    QCOMPARE(waiting.size(), 1);
    QVERIFY2(recordText(readWaiting(waiting.first()).attachment, true, QStringLiteral("甲乙"), &error), qPrintable(error));
    QVERIFY(QFile::exists(folder.dbPath() + QStringLiteral("-wal")));

    const qint64 key = storeModule()->nextDocumentKey();
    QVERIFY2(fileDocument(key, {QStringLiteral("删除"), QString(), QDate(2011, 1, 1),
                                {NewAttachment{QStringLiteral("secret.bin"), secret, secret.size()}}},
                          &error),
             qPrintable(error));
    QVERIFY(containsRunOf(readAll(folder.dbPath()) + readAll(folder.dbPath() + QStringLiteral("-wal")), secret));
    QVERIFY2(deleteDocument(key, &error) == RowChange::Done, qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(folder.dbPath() + QStringLiteral("-wal")).size() == 0, 10000);
    QVERIFY(!containsRunOf(readAll(folder.dbPath()), secret));
    SecondConnection db(folder.dbPath());
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM T2")).toInt(), 1);
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

QTEST_GUILESS_MAIN(DeletedGoneTest)
#include "tst_deletedgone.moc"
