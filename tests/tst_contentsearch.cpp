// The search in the attachments' texts, in the store: the indexed search
// against a brute-force scan of the same texts by LIKE's own rules, and the
// text rows following their attachments (deletion, the check, a damaged store).

#include "attachmentcheck.h"
#include "checksums.h"
#include "contenttext.h"
#include "rawstatement.h"
#include "statement.h"
#include "documentstore.h"
#include "filedocument.h"
#include "sqlverify.h"
#include "storehealth.h"
#include "testfolder.h"
#include "textindex.h"
#include "textrecording.h"
#include "textscan.h"
#include "texttokenizer.h"
#include "tinicfgdatamodule.h"

#include <QSet>
#include <QtTest>

#include <sqlite3.h>

namespace {

// The index against the texts it was built from, by FTS5's own check, and
// the count of indexed texts that hold a pair, through a connection of the
// test's own with the program's tokenizer.
void verifyIndex(const SecondConnection &db, const QString &pair, int expected)
{
    QVERIFY(registerTextTokenizer(db.database()));
    QVERIFY(db.exec(QStringLiteral("INSERT INTO ATTACHMENT_TEXT_INDEX (ATTACHMENT_TEXT_INDEX, rank) VALUES ('integrity-check', 1)")));
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(DISTINCT T2ROWID) FROM ATTACHMENT_TEXT_PART WHERE PART IN"
                                      " (SELECT rowid FROM ATTACHMENT_TEXT_INDEX WHERE ATTACHMENT_TEXT_INDEX MATCH ?)"),
                       {QStringLiteral("\"%1\"").arg(pair)}).toInt(), expected);
}

} // namespace

class ContentSearchTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        closeTestStore();
        storeHealth()->reset();
    }

    void uncheckedStatementsAreThoseOfToday();
    void indexedSearchAgreesWithAScan_data();
    void indexedSearchAgreesWithAScan();
    void everyShortFragmentOfASmallAlphabet();
    void fragmentInMostTextsIsReadDocumentByDocument();
    void searchesAliveTogetherKeepTheirOwnHits();
    void textIndexedWhileTheHitsAreGatheredIsFound();
    void eachWayToTheFirstPageAgreesWithAScan_data();
    void eachWayToTheFirstPageAgreesWithAScan();
    void longTextsInPartsAgreeWithAScan();
    void textsIndexedWholeGetTheirPartsInTheBackground();
    void deletionTakesTheTextsInItsTransaction();
    void checkClearsTextsOfDeletedAttachments();
    void textOfAnAttachmentGoneFindsNothing();
    void damagedStoreGetsNoText();
};

void ContentSearchTest::uncheckedStatementsAreThoseOfToday()
{
    const SearchConditions conditions =
        searchConditions(documentDateRangeSql(), QStringLiteral("标题"), QStringLiteral("甲+乙"), false);
    QCOMPARE(conditions.sql,
             QStringLiteral(" WHERE [T1].[XINGCHENGSHIJIAN] >= :SQLDt1 AND [T1].[XINGCHENGSHIJIAN]  <= :SQLDt2 "
                            " AND [T1].[BIAOTI] LIKE :P0  AND [T1].[ZHAIYAO] LIKE :P1  AND [T1].[ZHAIYAO] LIKE :P2 "));
    QCOMPARE(conditions.patterns, QStringList({"%标题%", "%甲%", "%乙%"}));
}

void ContentSearchTest::indexedSearchAgreesWithAScan_data()
{
    QTest::addColumn<QString>("fragments");
    for (const char *fragment : {"鲲", "展翅", "展翅高", "鲲鹏展翅", "高飞", "飞", "abc", "ABC", "aBc", "Xyz",
                                 "äpf", "ÄPF", "2026", "26", "0", "，", "。", "!?", "%", "_", "50%", "a_c", "a%c",
                                 "展_高", "展%飞", "__", "%%%", "合同", "合同+2026", "鲲鹏+abc", "摘要", "摘要+鲲",
                                 "不存在", "+", " 展翅 ", "𠮷野", "野家", "鹏", "\"", "a\"b", "\"\"", "*", "a*",
                                 "AND", "NEAR", "col:", "^x", "-b", "(x)", "hi\" AND \"x",
                                 // Full width and half width meet, in the texts.
                                 "ＣＨＩＮＥＳＥ", "chinese", "Ｃｈｉ", "１２３", "123", "％", "ｶﾀｶﾅ", "カタカナ"})
        QTest::newRow(fragment) << QString::fromUtf8(fragment);
}

void ContentSearchTest::indexedSearchAgreesWithAScan()
{
    QFETCH(QString, fragments);
    TestFolder folder;
    QVERIFY(openTestStore(folder.dbPath()));
    const QMap<qint64, Filed> documents = fileWithTexts({
        {QStringLiteral("摘要一"), {QStringLiteral("鲲鹏展翅高飞，合同于2026年签订。")}},
        {QStringLiteral("摘要二"), {QStringLiteral("ABC company, 50% off!?"), QString()}},
        {QStringLiteral("鲲"), {QStringLiteral("aXc and a_c; Äpfel")}},
        {QStringLiteral("无附件的摘要 xyz"), {}},
        {QString(), {QStringLiteral("展开高处, 𠮷野家 100")}},
        {QStringLiteral("合同"), {QStringLiteral("äpfel abc"), QStringLiteral("展翅")}},
        {QStringLiteral("ＣＨＩＮＥＳＥ"), {QStringLiteral("全角 ＣＨＩＮＥＳＥ １２３ ｶﾀｶﾅ")}},
        {QStringLiteral("半角"), {QStringLiteral("chinese 123 カタカナ")}},
        {QStringLiteral("x"), {QString()}},
        // One character, no text at all, and what a full-text query would
        // read as its own syntax.
        {QStringLiteral("单字"), {QStringLiteral("鹏"), QStringLiteral("")}},
        {QStringLiteral("语法"), {QStringLiteral("say \"hi\" AND NEAR(x) ^col: a*b -b \"\"")}},
    });
    QString error;
    const QSet<qint64> found = searched(fragments, true, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(found, scanned(documents, fragments));
    // Unchecked, the abstracts alone decide.
    QMap<qint64, Filed> abstractsOnly = documents;
    for (Filed &filed : abstractsOnly)
        filed.texts.clear();
    QCOMPARE(searched(fragments, false, &error), scanned(abstractsOnly, fragments));
}

void ContentSearchTest::everyShortFragmentOfASmallAlphabet()
{
    // Random texts over a few characters, and every fragment of one to three
    // of them: each position in a text, its ends, case, and the wildcards.
    TestFolder folder;
    QVERIFY(openTestStore(folder.dbPath()));
    const QString alphabet = QStringLiteral("甲乙aAb %_");
    quint32 state = 7;
    auto random = [&](int below) { return int(((state = state * 1103515245u + 12345u) >> 16) % quint32(below)); };
    QList<Filed> filed;
    for (int d = 0; d < 40; ++d) {
        Filed document{QStringLiteral("-"), {}};
        for (int a = random(3); a > 0; --a) {
            QString text;
            for (int n = random(12); n > 0; --n)
                text += alphabet.at(random(alphabet.size()));
            document.texts << text;
        }
        filed << document;
    }
    const QMap<qint64, Filed> documents = fileWithTexts(filed);
    QStringList fragments{QString()};
    for (int length = 1; length <= 3; ++length) {
        QStringList longer;
        for (const QString &f : fragments)
            for (const QChar c : alphabet)
                if (c != QLatin1Char(' '))
                    longer << f + c;
        fragments = longer;
        for (const QString &fragment : fragments) {
            QString error;
            const QSet<qint64> found = searched(fragment, true, &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QVERIFY2(found == scanned(documents, fragment), qPrintable(fragment));
        }
    }
}

// A fragment whose pairs most texts hold is looked for in each document's
// texts as the result reaches it, not through a list of candidates that
// would be most of the store; the answers are the scan's either way.
void ContentSearchTest::fragmentInMostTextsIsReadDocumentByDocument()
{
    TestFolder folder;
    QVERIFY(openTestStore(folder.dbPath()));
    QList<Filed> filed;
    for (int i = 0; i < 12; ++i)
        filed << Filed{QStringLiteral("摘要%1").arg(i), {i % 4 == 3 ? QStringLiteral("invo ice %1").arg(i)
                                                                   : QStringLiteral("an invoice, %1").arg(i)}};
    filed << Filed{QStringLiteral("xyz"), {QStringLiteral("once: rare words")}};
    const QMap<qint64, Filed> documents = fileWithTexts(filed);
    const QString perDocument = QStringLiteral("X.KB02 = [T1].[KB02]");
    // 摘要3: only in the abstract of a document whose text lacks "invoice".
    for (const QString &fragment : {QStringLiteral("invoice"), QStringLiteral("INVOICE"), QStringLiteral("rare words"),
                                    QStringLiteral("invoice+an"), QStringLiteral("invoice+摘要3")}) {
        QString error;
        const QSet<qint64> expected = scanned(documents, fragment);
        QCOMPARE(searched(fragment, true, &error), expected);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The count, planned for all rows at once, agrees: alone, and after
        // the first page of the same search, as the window counts.
        const QDate from(1, 1, 1), to(9999, 12, 31);
        QCOMPARE(countDocuments(searchConditions(documentDateRangeSql(), QString(), fragment, true), from, to, &error),
                 expected.size());
        const SearchConditions shown = searchConditions(documentDateRangeSql(), QString(), fragment, true);
        QVERIFY(findDocuments(documentSelectSql(), shown, from, to, &error).isActive());
        QCOMPARE(countDocuments(shown, from, to, &error), expected.size());
    }
    const SearchConditions dense = searchConditions(documentDateRangeSql(), QString(), QStringLiteral("invoice"), true);
    QVERIFY(dense.sql.contains(perDocument));
    QVERIFY(dense.count && !dense.count->sql.contains(perDocument));
    QVERIFY(!searchConditions(documentDateRangeSql(), QString(), QStringLiteral("rare words"), true).sql.contains(perDocument));
}

// Each search reads hits of its own, however many are alive at once and in
// whatever order they end; one that ends takes its hits with it, also after
// the store was opened again.
void ContentSearchTest::searchesAliveTogetherKeepTheirOwnHits()
{
    TestFolder folder;
    QVERIFY(openTestStore(folder.dbPath()));
    const QMap<qint64, Filed> documents = fileWithTexts(
        {{QStringLiteral("a"), {QStringLiteral("甲乙丙")}}, {QStringLiteral("b"), {QStringLiteral("乙丙丁")}},
         {QStringLiteral("c"), {QStringLiteral("丁戊"), QStringLiteral("甲乙丙丁")}}});
    const QDate from(1, 1, 1), to(9999, 12, 31);
    const auto found = [&](const SearchConditions &conditions) {
        QSqlQuery rows = findDocuments(documentSelectSql(), conditions, from, to);
        QSet<qint64> keys;
        while (rows.next())
            keys.insert(rows.value(DocumentKeyColumn).toLongLong());
        return keys;
    };
    const auto search = [](const QString &fragments) {
        return std::make_unique<SearchConditions>(searchConditions(documentDateRangeSql(), QString(), fragments, true));
    };
    const auto hitsKept = [] {
        QSqlQuery query(storeConnection());
        return query.exec(QStringLiteral("SELECT count(*) FROM temp.CONTENT_HITS")) && query.next()
                   ? query.value(0).toInt() : -1;
    };

    auto first = search(QStringLiteral("乙丙"));
    auto second = search(QStringLiteral("丁+甲乙丙"));
    QCOMPARE(found(*first), scanned(documents, QStringLiteral("乙丙")));
    QCOMPARE(found(*second), scanned(documents, QStringLiteral("丁+甲乙丙")));
    first.reset();
    auto third = search(QStringLiteral("戊"));
    QCOMPARE(found(*third), scanned(documents, QStringLiteral("戊")));
    QCOMPARE(found(*second), scanned(documents, QStringLiteral("丁+甲乙丙")));
    QCOMPARE(countDocuments(*second, from, to), 1);
    QCOMPARE(countDocuments(*third, from, to), 1);
    third.reset();
    second.reset();
    QCOMPARE(hitsKept(), 0);

    auto beforeOpening = search(QStringLiteral("丁"));
    QCOMPARE(found(*beforeOpening), scanned(documents, QStringLiteral("丁")));
    QVERIFY(openTestStore(folder.dbPath()));
    beforeOpening.reset();
    auto afterOpening = search(QStringLiteral("乙丙+丁"));
    QCOMPARE(found(*afterOpening), scanned(documents, QStringLiteral("乙丙+丁")));
    QCOMPARE(countDocuments(*afterOpening, from, to), 2);
    afterOpening.reset();
    QCOMPARE(hitsKept(), 0);
}

// The recorder gives a waiting text its parts in the index while a search
// gathers its hits, between the statement that reads the index and the one
// that reads the waiting texts: the search reads the store once, and finds
// the text by one of them.
void ContentSearchTest::textIndexedWhileTheHitsAreGatheredIsFound()
{
    TestFolder folder;
    QVERIFY(openTestStore(folder.dbPath()));
    const QMap<qint64, Filed> documents = fileWithTexts({{QStringLiteral("一"), {QStringLiteral("甲乙丙丁")}}});
    SecondConnection db(folder.dbPath());
    QVERIFY(registerTextTokenizer(db.database()));
    sqlite3 *recorder = driverHandle(db.database());
    QVERIFY(recorder);
    // As the recorder writes: in WAL mode, beside the search's reads.
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA journal_mode=WAL")).toString(), QStringLiteral("wal"));
    RawOutcome outcome;
    QVERIFY(runRaw(recorder, QStringLiteral("BEGIN IMMEDIATE"), {}, &outcome) && resetTextIndex(recorder, &outcome)
            && runRaw(recorder, QStringLiteral("COMMIT"), {}, &outcome));
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT_UNINDEXED")).toInt(), 1);

    static sqlite3 *indexing = nullptr;
    static int indexed = 0;
    indexing = recorder;
    indexed = 0;
    sqlite3_trace_v2(driverHandle(storeConnection()), SQLITE_TRACE_PROFILE, [](unsigned, void *, void *statement, void *) {
        if (!indexed && QByteArray(sqlite3_sql(static_cast<sqlite3_stmt *>(statement))).contains("ATTACHMENT_TEXT_INDEX MATCH")) {
            int left = -1;
            indexed = indexNextWaitingText(indexing, &left).ok && left == 0 ? 1 : -1;
        }
        return 0;
    }, nullptr);
    QString error;
    const QSet<qint64> found = searched(QStringLiteral("乙丙"), true, &error);
    sqlite3_trace_v2(driverHandle(storeConnection()), 0, nullptr, nullptr);
    QCOMPARE(indexed, 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT_UNINDEXED")).toInt(), 0);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(found, scanned(documents, QStringLiteral("乙丙")));
    QCOMPARE(searched(QStringLiteral("乙丙"), true, &error), found);
}

// The first page is found by one of three ways, chosen by how many
// documents the texts and the abstracts give: each fragment's abstract read
// as the date index is walked, the walk over the documents in every set, or
// those documents looked up. Each gives the scan's answer, newest first, and
// the count agrees.
void ContentSearchTest::eachWayToTheFirstPageAgreesWithAScan_data()
{
    QTest::addColumn<QString>("fragments");
    QTest::addColumn<QString>("way");
    const QString eachFragment = QStringLiteral("LIKE :H0");
    const QString walk = QStringLiteral(" AND EXISTS (SELECT 1 FROM temp.CONTENT_HITS H");
    const QString lookup = QStringLiteral("[T1].[KB02] IN (SELECT KB02 FROM temp.CONTENT_HITS");
    QTest::newRow("many texts") << QStringLiteral("丙丁") << eachFragment;
    QTest::newRow("many texts, two fragments") << QStringLiteral("丙丁+丁") << eachFragment;
    QTest::newRow("few texts, many abstracts") << QStringLiteral("甲乙") << walk;
    QTest::newRow("few of either") << QStringLiteral("戊己") << lookup;
    QTest::newRow("many of one, few of both") << QStringLiteral("甲乙+戊己") << lookup;
    QTest::newRow("none") << QStringLiteral("庚辛") << lookup;
}

void ContentSearchTest::eachWayToTheFirstPageAgreesWithAScan()
{
    QFETCH(QString, fragments);
    QFETCH(QString, way);
    TestFolder folder;
    QVERIFY(openTestStore(folder.dbPath()));
    QList<Filed> filed;
    for (int i = 0; i < 200; ++i) {
        QString text = i % 4 ? QStringLiteral("丙丁%1").arg(i) : QStringLiteral("其他%1").arg(i);
        if (i % 50 == 7)
            text += QStringLiteral(" 甲乙 戊己");
        filed << Filed{i % 5 ? QStringLiteral("摘要甲乙") : QStringLiteral("摘要"), {text}};
    }
    const QMap<qint64, Filed> documents = fileWithTexts(filed);
    const QSet<qint64> expected = scanned(documents, fragments);

    const QDate from(1, 1, 1), to(9999, 12, 31);
    const SearchConditions conditions = searchConditions(documentDateRangeSql(), QString(), fragments, true);
    QString error;
    QSqlQuery rows = findDocuments(documentSelectSql(), conditions, from, to, &error);
    QVERIFY2(rows.isActive(), qPrintable(error));
    QVERIFY2(rows.lastQuery().contains(way), qPrintable(rows.lastQuery()));
    QList<qint64> keys;
    while (rows.next())
        keys << rows.value(DocumentKeyColumn).toLongLong();
    QCOMPARE(QSet<qint64>(keys.cbegin(), keys.cend()), expected);
    QVERIFY(std::is_sorted(keys.crbegin(), keys.crend()));   // the keys were filed by date
    QCOMPARE(countDocuments(conditions, from, to, &error), expected.size());
}

// Texts of several parts: fragments across a part's end, in the overlap,
// longer than the overlap, and runs of one fragment in different parts.
void ContentSearchTest::longTextsInPartsAgreeWithAScan()
{
    TestFolder folder;
    QVERIFY(openTestStore(folder.dbPath()));
    quint32 state = 11;
    auto random = [&](int below) { return int(((state = state * 1103515245u + 12345u) >> 16) % quint32(below)); };
    const QString alphabet = QStringLiteral("甲乙丙丁戊己庚辛");
    auto text = [&](int characters) {
        QString t;
        for (int i = 0; i < characters; ++i)
            t += alphabet.at(random(alphabet.size()));
        return t;
    };
    const int second = partChars;   // where the second part starts, from 0
    QString a = text(3 * partChars);
    a.replace(second - 3, 6, QStringLiteral("凤凰麒麟龙马"));                    // across the first part's end
    a.replace(second + partOverlap - 2, 4, QStringLiteral("鸳鸯蝴蝶"));          // across the overlap's end
    a.replace(2 * second - 500, 2000, QString(2000, QChar(0x6C34)));           // 水 × 2000 across a part's end
    a.replace(10, 2, QStringLiteral("天地"));
    a.replace(a.size() - 2, 2, QStringLiteral("玄黄"));                          // the text's very end
    QString b = text(partChars + partOverlap + 1);                             // just over one part
    b.replace(b.size() - 1, 1, QStringLiteral("凤"));
    const QMap<qint64, Filed> documents = fileWithTexts({{QStringLiteral("长"), {a}}, {QStringLiteral("次"), {b}},
                                                         {QStringLiteral("短"), {QStringLiteral("凤凰于飞")}}});
    SecondConnection db(folder.dbPath());
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT_PART WHERE KB02 = 1")).toInt(), 3);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT_PART WHERE KB02 = 2")).toInt(), 2);
    verifyIndex(db, QStringLiteral("凰麒"), 1);

    const QStringList fragments{QStringLiteral("凰麒"), QStringLiteral("凤凰麒麟龙马"), QStringLiteral("鸯蝴"),
                                QStringLiteral("鸳鸯蝴蝶"), QString(1500, QChar(0x6C34)), QString(2001, QChar(0x6C34)),
                                QStringLiteral("天地%玄黄"), QStringLiteral("天地+玄黄"), QStringLiteral("黄"),
                                QStringLiteral("玄黄"), QStringLiteral("凤"), QStringLiteral("凤凰"),
                                QStringLiteral("天_"), QStringLiteral("马水水")};
    for (const QString &fragment : fragments) {
        QString error;
        QVERIFY2(searched(fragment, true, &error) == scanned(documents, fragment), qPrintable(fragment.left(20)));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // Deleting the long text takes each of its parts out of the index.
    QString error;
    QCOMPARE(deleteDocument(1, &error), RowChange::Done);
    verifyIndex(db, QStringLiteral("凰麒"), 0);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT_PART WHERE KB02 = 1")).toInt(), 0);
}

// A store whose texts an earlier version indexed whole: opening drops that
// index, the search reads those texts whole meanwhile, and the recorder
// gives them their parts.
void ContentSearchTest::textsIndexedWholeGetTheirPartsInTheBackground()
{
    TestFolder folder;
    QVERIFY(openTestStore(folder.dbPath()));
    const QMap<qint64, Filed> documents = fileWithTexts({{QStringLiteral("一"), {QStringLiteral("甲乙丙丁")}},
                                                         {QStringLiteral("二"), {QStringLiteral("戊己庚"), QString()}}});
    closeTestStore();
    {
        SecondConnection db(folder.dbPath());
        QVERIFY(registerTextTokenizer(db.database()));
        for (const QString &statement : textTablesDropped().mid(0, 4))
            VERIFY_SQL(db, exec(statement));
        VERIFY_SQL(db, exec(QStringLiteral(
                           "CREATE VIRTUAL TABLE ATTACHMENT_TEXT_FTS USING fts5(CONTENT, content='ATTACHMENT_TEXT',"
                           " content_rowid='T2ROWID', tokenize='charpairs', detail='none', columnsize=0)")));
        VERIFY_SQL(db, exec(QStringLiteral("INSERT INTO ATTACHMENT_TEXT_FTS (ATTACHMENT_TEXT_FTS) VALUES ('rebuild')")));
    }
    QVERIFY(openTestStore(folder.dbPath()));
    SecondConnection db(folder.dbPath());
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'ATTACHMENT_TEXT_FTS'")).toInt(), 0);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT_UNINDEXED")).toInt(), 2);
    for (const QString &fragment : {QStringLiteral("乙丙"), QStringLiteral("甲乙丙"), QStringLiteral("庚"), QStringLiteral("乙+己")}) {
        QString error;
        QVERIFY2(searched(fragment, true, &error) == scanned(documents, fragment), qPrintable(fragment));
    }
    // The recorder's look for what waits indexes them first.
    QCOMPARE(waitingRowIds(), QVector<qint64>());
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT_UNINDEXED")).toInt(), 0);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT_PART")).toInt(), 2);
    verifyIndex(db, QStringLiteral("乙丙"), 1);
    for (const QString &fragment : {QStringLiteral("乙丙"), QStringLiteral("甲乙丙"), QStringLiteral("庚"), QStringLiteral("乙+己")}) {
        QString error;
        QVERIFY2(searched(fragment, true, &error) == scanned(documents, fragment), qPrintable(fragment));
    }
}

void ContentSearchTest::deletionTakesTheTextsInItsTransaction()
{
    TestFolder folder;
    QVERIFY(openTestStore(folder.dbPath()));
    fileWithTexts({{QStringLiteral("一"), {QStringLiteral("甲乙丙丁")}}, {QStringLiteral("二"), {QStringLiteral("戊己庚")}}});
    SecondConnection db(folder.dbPath());
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT")).toInt(), 2);

    // A failure after the text rows went rolls them back with the document.
    VERIFY_SQL(db, exec(QStringLiteral("CREATE TRIGGER refuse AFTER DELETE ON ATTACHMENT_TEXT"
                                       " BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    QString error;
    QCOMPARE(deleteDocument(1, &error), RowChange::Failed);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM T1 WHERE KB02 = 1")).toInt(), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT WHERE KB02 = 1")).toInt(), 1);
    VERIFY_SQL(db, exec(QStringLiteral("DROP TRIGGER refuse")));

    QCOMPARE(deleteDocument(1, &error), RowChange::Done);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT WHERE KB02 = 1")).toInt(), 0);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT WHERE KB02 = 2")).toInt(), 1);
    // The index lost the text too.
    verifyIndex(db, QStringLiteral("乙丙"), 0);
    verifyIndex(db, QStringLiteral("己庚"), 1);
}

void ContentSearchTest::checkClearsTextsOfDeletedAttachments()
{
    TestFolder folder;
    QVERIFY(openTestStore(folder.dbPath()));
    fileWithTexts({{QStringLiteral("一"), {QStringLiteral("甲乙丙丁")}}, {QStringLiteral("二"), {QStringLiteral("戊己庚")}}});
    {
        // An older copy deletes document 1 with its attachments only.
        SecondConnection db(folder.dbPath());
        VERIFY_SQL(db, exec(QStringLiteral("DELETE FROM T1 WHERE KB02 = 1")));
        VERIFY_SQL(db, exec(QStringLiteral("DELETE FROM T2 WHERE KB02 = 1")));
    }
    QCOMPARE(waitingAttachmentCount(), 0);
    const AttachmentCheckReport report = checkAllAttachments([](qint64, qint64) { return true; });
    QVERIFY2(report.complete, qPrintable(report.error));
    SecondConnection db(folder.dbPath());
    QCOMPARE(db.rows(QStringLiteral("SELECT KB02 FROM ATTACHMENT_TEXT")), QList<QVariantList>({{2}}));
    verifyIndex(db, QStringLiteral("甲乙"), 0);
}

// Another program deletes an attachment and leaves its text row: the
// document is not found through that text, by the index or by LIKE.
void ContentSearchTest::textOfAnAttachmentGoneFindsNothing()
{
    TestFolder folder;
    QVERIFY(openTestStore(folder.dbPath()));
    QMap<qint64, Filed> documents = fileWithTexts({{QStringLiteral("一"), {QStringLiteral("甲乙丙丁"), QStringLiteral("戊己")}},
                                                   {QStringLiteral("二"), {QStringLiteral("甲乙庚辛")}}});
    {
        SecondConnection db(folder.dbPath());
        VERIFY_SQL(db, exec(QStringLiteral("DELETE FROM T2 WHERE KB02 = 1 AND WENJIANMING = 'a0.txt'")));
    }
    documents[1].texts.removeFirst();
    for (const QString &fragment : {QStringLiteral("丙"), QStringLiteral("丙丁"), QStringLiteral("甲乙丙"),
                                    QStringLiteral("甲乙"), QStringLiteral("%丙%"), QStringLiteral("己")}) {
        QString error;
        QVERIFY2(searched(fragment, true, &error) == scanned(documents, fragment), qPrintable(fragment));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
}

void ContentSearchTest::damagedStoreGetsNoText()
{
    TestFolder folder;
    QVERIFY(openTestStore(folder.dbPath()));
    NewDocument document;
    document.attachments << NewAttachment{QStringLiteral("a.txt"), QByteArray("x"), 1};
    QString error;
    QVERIFY2(fileDocument(1, document, &error), qPrintable(error));
    const QVector<qint64> waiting = waitingRowIds();
    QCOMPARE(waiting.size(), 1);
    const AttachmentRead read = readWaiting(waiting.first());
    QCOMPARE(read.bytes, QByteArray("x"));
    storeHealth()->markDamaged(QStringLiteral("test"));
    QVERIFY(!storeTakesText());
    QVERIFY(!recordText(read.attachment, true, QStringLiteral("甲乙"), &error));
    SecondConnection db(folder.dbPath());
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ATTACHMENT_TEXT")).toInt(), 0);
}

QTEST_GUILESS_MAIN(ContentSearchTest)
#include "tst_contentsearch.moc"
