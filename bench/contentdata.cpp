/*
 * Makes repeatable Chinese sample texts, one per document key, and builds from them an indexed
 * store, counts of matching documents and a large text PDF. attachmentText is the common source:
 * contentStore files and indexes its output, addShares generates it again to count matches instead
 * of reading the store, and writeTextPdf lays it out page by page. A store's meta.txt links the
 * runs: contentStore writes it last and takes it as proof of a complete store, and addShares
 * extends it. The functions that file documents open the store module first and delete it when
 * done. Failures that would spoil the data go to die.
 */
#include "contentdata.h"

#include "benchdata.h"
#include "childprocess.h"
#include "scenarios.h"

#include "contenttext.h"
#include "documentstore.h"
#include "extractfiles.h"
#include "filedocument.h"
#include "rawstatement.h"
#include "storefile.h"
#include "texttokenizer.h"
#include "tinicfgdatamodule.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextCodec>
#include <QVector>

#include <cstdio>

#include <sqlite3.h>

namespace bench {

namespace {

// Adjacent literals are joined by the compiler before the split, so every source line of a list
// but its last must end in a space, or two words would fuse. Empty parts are skipped, so a doubled
// space does no harm.
QStringList words(const char *spaced)
{
    return QString::fromUtf8(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Words of every kind of document, and the particles between them.
const QStringList &commonWords()
{
    // The size and order of this list are part of the generated data, since texts pick words by
    // random index. Adding, removing or moving a word changes the texts, so contentFormat must be
    // raised with it; the same holds for the other word lists.
    static const QStringList w = words(
        "根据 有关 规定 要求 情况 进行 相关 负责 管理 按照 及时 确保 落实 完成 提供 办理 申请 审核 材料 手续 "
        "时间 地点 人员 联系 电话 以上 以下 其中 包括 对于 关于 通过 已经 需要 可以 应当 不得 本人 双方 签字 "
        "日期 说明 附件 内容 问题 处理 意见 建议 同意 确认 执行 支付 费用 金额 标准 范围 期间 方式 条件 责任 "
        "义务 权利 约定 协商 解决 发生 影响 保证 继续 调整 提交 收到 发放 登记 记录 统计 核实 备注 原件 "
        "复印件 一份 本月 今年 去年 上述 如下 具体 主要 重要 一般 全部 部分 其他 目前 今后 每年 当日");
    return w;
}

const QStringList &particles()
{
    static const QStringList w = words("的 了 和 在 是 对 与 及 为 将 由 并 等 中 后 前 已 均 另");
    return w;
}

// A kind of document: six core words that each of its documents holds, and
// more specific words of which each document holds a few.
struct Topic
{
    // The six weights add up to 100 (15+20+15+10+15+25), the range pickTopic rolls in. With a
    // smaller sum some rolls would match no kind and be drawn again.
    int weight;   // of 100, as the primary kind
    QStringList core;
    QStringList specific;
};

const QVector<Topic> &topics()
{
    // attachmentText takes 8 distinct specific words from a kind, or 2 core and 3 specific ones.
    // Each list must hold at least that many different words, or pickDistinct would not return.
    static const QVector<Topic> t{
        {15, words("租赁 房屋 租金 出租方 承租方 合同"),
         words("押金 续租 退租 转租 物业费 水电费 维修 交付 违约金 装修 钥匙 门禁 车位 家具 家电 租赁期限 "
               "房屋租赁合同 中介费 定金 收据 房东 租客 入住 搬离 验房 燃气 宽带 暖气 消防设施 公共区域 噪音 宠物 "
               "保洁 押一付三 提前解约 书面通知 维修基金 产权证明 备案登记 滞纳金 月租 年租 免租期 递增 补充协议 "
               "附件清单 房屋现状 损坏赔偿 不可抗力 租赁用途 转让 优先承租权")},
        {20, words("贷款 银行 利率 还款 账户 本金"),
         words("抵押 担保 利息 逾期 征信 放款 授信 额度 保证人 评估 公积金 等额本息 等额本金 提前还款 罚息 流水 "
               "存款 理财 基金 股票 债券 汇款 转账 结算 对账单 手续费 年化 复利 信用卡 分期 首付 按揭 质押 解押 "
               "风险评估 浮动利率 固定利率 违约责任 还款计划 借款人 贷款人 金融机构 资金用途 "
               "收入证明 资产证明 税单 审批 放款通知 展期 利随本清")},
        {15, words("体检 医院 检查 报告 医生 结果"),
         words("血压 血糖 血脂 心电图 彩超 胸片 肝功能 肾功能 复查 门诊 住院 出院 处方 医保 病历 化验 尿常规 "
               "血常规 过敏 手术 麻醉 护理 康复 疫苗 接种 挂号 缴费 药品 剂量 副作用 诊断 症状 发热 咳嗽 高血压 "
               "糖尿病 体重 身高 视力 听力 口腔 眼科 骨科 内科 外科 儿科 妇科 中医 针灸 理疗 随访 转诊 急诊")},
        {10, words("学校 学生 教师 课程 成绩 考试"),
         words("学籍 毕业 学分 论文 导师 答辩 学位 招生 录取 报名 奖学金 助学金 学费 住宿 课表 选修 必修 实验 "
               "实习 就业 培训 教材 作业 期末 期中 补考 重修 班主任 家长会 校服 食堂 图书馆 军训 社团 竞赛 证书 "
               "转学 休学 复学 教学计划 教学大纲 督导 职称 科研 课题 项目申报 经费 学术 讲座 毕业证书 学生证")},
        {15, words("工程 施工 项目 质量 安全 验收"),
         words("图纸 监理 混凝土 钢筋 工期 预算 变更 签证 隐蔽工程 分包 总包 设备 进场 检测 试块 养护 模板 "
               "脚手架 塔吊 基坑 桩基 防水 保温 幕墙 给排水 电气 暖通 竣工 备案 保修 质保金 进度款 招标 投标 中标 "
               "合同价 造价 工程量 清单 定额 签证单 联系单 会议纪要 整改通知 安全交底 技术交底 旁站 巡检 事故 "
               "应急预案 沉降观测")},
        {25, words("通知 会议 工作 部门 单位 安排"),
         words("培训 值班 消防 整改 档案 考勤 请假 加班 报销 差旅 采购 印章 公文 签发 归档 保密 督办 汇报 总结 "
               "计划 考核 绩效 人事 招聘 调动 退休 工资 福利 社保 劳动合同 试用期 转正 离职 交接 车辆 会议室 "
               "办公用品 资产 盘点 网络 信息化 系统 账号 密码 演练 防汛 卫生 文明 志愿者 宣传 接待 值班表 通讯录")},
    };
    return t;
}

// Latin words and codes as Chinese documents carry them.
const QStringList &latinWords()
{
    static const QStringList w = words(
        "PDF Excel Word WeChat QQ ID VIP APP OA ERP LPR CT MRI Wi-Fi USB Email Tel Fax No. Party-A Party-B "
        "invoice deposit Appendix Section Total Page Version Draft Final OK Copy");
    return w;
}

// One of six shapes with equal chance: an amount, two styles of date, an eleven-digit number, a
// percentage or a code.
QString number(Random &random)
{
    switch (random.below(6)) {
    case 0:
        // %L1 groups the digits by the application's default locale, so the amount's separators
        // depend on that locale, while the two decimals are zero-padded.
        return QStringLiteral("%L1.%2元").arg(100 + random.below(500000)).arg(random.below(100), 2, 10, QLatin1Char('0'));
    case 1:
        // Days stop at 28 so that each date exists in every month; years run from 1990 to 2025.
        return QStringLiteral("%1年%2月%3日").arg(1990 + random.below(36)).arg(1 + random.below(12)).arg(1 + random.below(28));
    case 2:
        return QStringLiteral("%1-%2-%3")
            .arg(1990 + random.below(36))
            .arg(1 + random.below(12), 2, 10, QLatin1Char('0'))
            .arg(1 + random.below(28), 2, 10, QLatin1Char('0'));
    case 3:
        return QStringLiteral("1%1%2").arg(3 + random.below(7)).arg(random.below(1000000000), 9, 10, QLatin1Char('0'));
    case 4:
        // The last % has no digit after it, so arg leaves it in place as the percent sign: 3 and 7
        // give 3.07%.
        return QStringLiteral("%1.%2%").arg(random.below(20)).arg(random.below(100), 2, 10, QLatin1Char('0'));
    default:
        return QStringLiteral("%1%2-%3")
            .arg(QChar('A' + random.below(26)))
            .arg(QChar('A' + random.below(26)))
            .arg(random.below(10000), 4, 10, QLatin1Char('0'));
    }
}

int utf8Bytes(const QString &text)
{
    // Adds up the encoded length without encoding, as this runs for every piece of text. Three
    // bytes is right for characters from U+0800 up within the basic plane, which the word lists
    // keep to: 租A counts 3 + 1 = 4.
    int bytes = 0;
    for (const QChar c : text)
        bytes += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : 3;
    return bytes;
}

// Draws again whenever a word is already chosen, so count must not exceed the number of different
// words in from. The number of draws varies with the repeats, and the result keeps the order
// drawn.
QStringList pickDistinct(Random &random, const QStringList &from, int count)
{
    QStringList chosen;
    while (chosen.size() < count) {
        const QString &w = from.at(random.below(from.size()));
        if (!chosen.contains(w))
            chosen << w;
    }
    return chosen;
}

// Weighted choice by subtraction: a roll of 40 becomes 25, then 5, then -10, which selects index
// 2. Passing -1 for except excludes nothing.
int pickTopic(Random &random, int except)
{
    for (;;) {
        int roll = random.below(100);
        for (int i = 0; i < topics().size(); ++i) {
            roll -= topics().at(i).weight;
            if (roll < 0) {
                if (i != except)
                    return i;
                // The excluded kind was hit: leave the scan and roll again, so the other kinds
                // keep their weights relative to each other.
                break;
            }
        }
    }
}

} // namespace

QString attachmentText(int key)
{
    // The generator is seeded from the key alone, so a text can be made again in any order and
    // without its neighbours. The factor keeps the seeds of neighbouring contentSeed values apart
    // for keys from 0 up to 1000002.
    Random random(contentSeed * 1000003ULL + quint64(key));
    const int primary = pickTopic(random, -1);
    const int secondary = pickTopic(random, primary);
    const Topic &p = topics().at(primary);
    const Topic &s = topics().at(secondary);
    // The document's own vocabulary is 14 words, 6 core and 8 specific. The second kind adds 5
    // words that are rolled less often, so a document also holds some terms of a foreign subject.
    const QStringList primaryWords = p.core + pickDistinct(random, p.specific, 8);
    const QStringList secondaryWords = pickDistinct(random, s.core, 2) + pickDistinct(random, s.specific, 3);

    QString text;
    text.reserve(contentTextBytes / 2);
    int bytes = 0;
    int inSentence = 0;
    int sentenceLength = 4 + random.below(9);
    int inParagraph = 0;
    // Stops after the first piece that reaches the target, so a text is never shorter than
    // contentTextBytes and exceeds it by less than one piece.
    while (bytes < contentTextBytes) {
        QString piece;
        // The bounds are cumulative: 50% common words, 15% particles, 17% primary words, 6%
        // secondary words, 5% Latin and 7% numbers. Moving one bound shifts the share of its
        // neighbour, and with it how often the searched words occur.
        const int roll = random.below(100);
        if (roll < 50)
            piece = commonWords().at(random.below(commonWords().size()));
        else if (roll < 65)
            piece = particles().at(random.below(particles().size()));
        else if (roll < 82)
            piece = primaryWords.at(random.below(primaryWords.size()));
        else if (roll < 88)
            piece = secondaryWords.at(random.below(secondaryWords.size()));
        else if (roll < 93)
            piece = QLatin1Char(' ') + latinWords().at(random.below(latinWords().size())) + QLatin1Char(' ');
        else
            piece = number(random);
        // A clause has 4 to 12 pieces, with the length drawn anew after each mark. Three marks in
        // ten are full stops, the rest commas.
        if (++inSentence >= sentenceLength) {
            const bool full = random.below(10) < 3;
            piece += full ? QStringLiteral("。") : QStringLiteral("，");
            inSentence = 0;
            sentenceLength = 4 + random.below(9);
            // Only full stops count towards a paragraph, and the limit of 3 to 6 is drawn again at
            // each one. The third therefore ends the paragraph one time in four, the fourth one in
            // two, and the sixth for certain.
            if (full && ++inParagraph >= 3 + random.below(4)) {
                piece += QLatin1Char('\n');
                inParagraph = 0;
            }
        }
        text += piece;
        bytes += utf8Bytes(piece);
    }
    return text;
}

namespace {

// Ten hex digits of the schema's SHA-1 go into the store folder's name, so any edit to the schema
// leads to a new store instead of reusing one with old tables.
QString schemaKey()
{
    QFile schema(QStringLiteral(":/store/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly))
        die(QStringLiteral("the program's schema is not in the resources"));
    return QString::fromLatin1(QCryptographicHash::hash(schema.readAll(), QCryptographicHash::Sha1).toHex().left(10));
}

// A missing or unreadable file gives an empty map, which contentStore reads as no finished store.
ContentMeta readMeta(const QString &path)
{
    ContentMeta meta;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return meta;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Splits at the first equals sign, so a value may contain one but a key may not. Lines
        // without a key, such as the empty one after the last newline, are passed over.
        const int eq = line.indexOf('=');
        if (eq > 0)
            meta.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return meta;
}

// Nothing is escaped, so keys and values must hold no line break. The map writes its entries
// sorted by key, not in the order they were inserted.
void writeMeta(const QString &path, const ContentMeta &meta)
{
    QByteArray text;
    for (auto it = meta.begin(); it != meta.end(); ++it)
        text += it.key().toUtf8() + '=' + it.value().toUtf8() + '\n';
    writeText(path, text);
}

// Works on the store module's connection, so openDatabase must have run before.
void execOrDie(const QString &sql)
{
    QSqlQuery query(storeConnection());
    if (!query.exec(sql))
        die(QStringLiteral("%1 failed on the store").arg(sql));
}

// The share of documents that a search matches: each "+"-part in the abstract or the text (checked), in the
// abstract (unchecked), and the texts holding every part.
struct ShareCount
{
    QStringList parts;
    // Documents in which each part is in the abstract or the text; the parts may be divided
    // between the two.
    int checked = 0;
    int unchecked = 0;
    int texts = 0;

    // Called once per document. For 贷款+银行 with 贷款 only in the abstract and 银行 only in the text,
    // checked goes up by one while unchecked and texts stay. Hence checked is never below either
    // of the others.
    void count(const QString &abstract, const QString &text)
    {
        bool inEither = true, inAbstract = true, inText = true;
        for (const QString &part : parts) {
            // As LIKE for the fragments measured, which hold no letters
            // beyond ASCII (LIKE folds ASCII alone).
            const bool a = abstract.contains(part, Qt::CaseInsensitive);
            const bool t = text.contains(part, Qt::CaseInsensitive);
            inEither = inEither && (a || t);
            inAbstract = inAbstract && a;
            inText = inText && t;
        }
        checked += inEither;
        unchecked += inAbstract;
        texts += inText;
    }
};

} // namespace

// Returns a finished store at once. Otherwise it files all documents, records their texts in a
// second pass, measures the file around that pass and writes meta.txt as the last step.
ContentStore contentStore(const QString &root, int documents, const QString &sqlite3)
{
    const QString name = QStringLiteral("store-%1-f%2-%3").arg(documents).arg(contentFormat).arg(schemaKey());
    ContentStore store{QDir(root).filePath(name), {}};
    const QString metaPath = QDir(store.folder).filePath(QStringLiteral("meta.txt"));
    store.meta = readMeta(metaPath);
    // A folder left by an interrupted run has no meta.txt, its count reads as 0, and the store is
    // built again.
    if (store.meta.value(QStringLiteral("documents")).toInt() == documents)
        return store;

    // Another format's or schema's store of the size: not kept beside.
    for (const QString &old : QDir(root).entryList({QStringLiteral("store-%1-*").arg(documents)}, QDir::Dirs))
        QDir(QDir(root).filePath(old)).removeRecursively();
    // The removal above also takes this store's own folder if it was left half made, so the folder
    // is created only now. The dash after the number in the pattern keeps a store of 1000
    // documents when 100 are asked for.
    QDir().mkpath(store.folder);
    const QString path = QDir(store.folder).filePath(QStringLiteral("shuju.db3"));
    QString error;
    if (!createStoreFile(path, &error))
        die(QStringLiteral("cannot create %1: %2").arg(path, error));
    std::printf("Generating the content store of %d documents (once; kept in %s) ...\n", documents,
                store.folder.toUtf8().constData());
    std::fflush(stdout);

    QElapsedTimer clock;
    clock.start();
    storeModule()->openDatabase(path);
    // Generation only: no sync per document, a page cache for the index.
    execOrDie(QStringLiteral("PRAGMA synchronous = OFF"));
    // A negative cache_size is in KiB, so this is 256 MiB. Both settings belong to this connection
    // and end with it.
    execOrDie(QStringLiteral("PRAGMA cache_size = -262144"));

    qint64 textBytes = 0;
    generateDocuments(documents, dataSeed, 0, [&](const GeneratedDocument &d) {
        const QString text = attachmentText(d.key);
        const QByteArray bytes = text.toUtf8();
        textBytes += bytes.size();
        const NewDocument document{d.title, d.abstract, d.formed,
                                   {NewAttachment{d.title + QStringLiteral(".txt"), bytes, bytes.size()}}};
        if (!fileDocument(d.key, document, &error))
            die(QStringLiteral("filing document %1 failed: %2").arg(d.key).arg(error));
    });
    // Covers generating and filing but not the recording of texts. The clock runs on, and
    // generation_s later gives the total.
    const double filedS = clock.elapsed() / 1000.0;
    // Taken between filing and recording, so that store_after minus store_before shows what the
    // texts and their index add to the file.
    const qint64 sizeBefore = QFileInfo(path).size();

    // The texts as the recorder writes them (writeAttachmentText, on a
    // connection of its own with the tokenizer): the text row of the T2 row,
    // then its parts and their terms into the index, one attachment to a
    // transaction. A UTF-8 .txt attachment's extracted text is its own
    // bytes. Without the count of waiting attachments the indexer makes after
    // each, which reads all of T2's index and would make this quadratic.
    {
        RawOutcome outcome;
        ::sqlite3 *db = openWithTextTokenizer(path, false, &outcome);
        if (!db)
            die(QStringLiteral("no connection for the texts: ") + outcome.reason);
        // Relies on the attachments having row ids from 1 to documents without gaps, one for each
        // document filed into the new store.
        for (int rowId = 1; rowId <= documents; ++rowId) {
            const AttachmentRead read = readWaitingAttachment(db, rowId);
            // Starts as the outcome of the read, so that a failed read and a failed write reach
            // the same check below with their error text. A row that is not found counts as a
            // failure too.
            TextStep written = read;
            if (read.ok && read.found)
                written = writeAttachmentText(db, read.attachment, true, read.bytes);
            else
                written.ok = false;
            if (!written.ok)
                die(QStringLiteral("recording text %1 failed: %2").arg(rowId).arg(written.error));
        }
        sqlite3_close(db);
    }
    // Comes before meta.txt is written, so a store with a text still missing is not taken for
    // complete by the next run.
    if (waitingAttachmentCount(&error) != 0)
        die(QStringLiteral("attachments still wait for their text: ") + error);
    // The module is deleted before the final size is read and before the sqlite3 shell opens the
    // same file.
    deleteStoreModule();
    const qint64 sizeAfter = QFileInfo(path).size();

    ContentMeta &meta = store.meta;
    // Drops whatever an earlier meta.txt held, so that old share counts or sizes do not pass into
    // the new store's figures.
    meta.clear();
    meta.insert(QStringLiteral("format"), QString::number(contentFormat));
    meta.insert(QStringLiteral("made"), QDateTime::currentDateTime().toString(Qt::ISODate));
    meta.insert(QStringLiteral("text_bytes"), QString::number(textBytes));
    meta.insert(QStringLiteral("store_before"), QString::number(sizeBefore));
    meta.insert(QStringLiteral("store_after"), QString::number(sizeAfter));
    meta.insert(QStringLiteral("filing_s"), QString::number(filedS, 'f', 1));
    meta.insert(QStringLiteral("generation_s"), QString::number(clock.elapsed() / 1000.0, 'f', 1));
    // The map is empty when the shell fails; the store then simply has no bytes: entries and is
    // still complete.
    const QMap<QString, qint64> objects = storeObjectBytes(sqlite3, path);
    for (auto it = objects.begin(); it != objects.end(); ++it)
        meta.insert(QStringLiteral("bytes:") + it.key(), QString::number(it.value()));
    meta.insert(QStringLiteral("documents"), QString::number(documents));
    writeMeta(metaPath, meta);
    std::printf("  %d documents, %.1f MB of text, filed in %s s, all in %s s\n", documents, textBytes / 1048576.0,
                meta.value(QStringLiteral("filing_s")).toUtf8().constData(),
                meta.value(QStringLiteral("generation_s")).toUtf8().constData());
    std::fflush(stdout);
    return store;
}

void addShares(ContentStore &store, const QStringList &fragments)
{
    QVector<ShareCount> shares;
    for (const QString &fragment : fragments) {
        // Counts persist in meta.txt, so a fragment is counted once per store and later runs skip
        // it.
        if (!store.meta.contains(QStringLiteral("checked:") + fragment))
            shares << ShareCount{fragment.split(QLatin1Char('+'), Qt::SkipEmptyParts)};
    }
    if (shares.isEmpty())
        return;
    std::printf("Counting the documents that hold the fragments ...\n");
    std::fflush(stdout);
    // The same count and dataSeed as in contentStore give the same abstracts and keys. One pass
    // serves all the new fragments, because making the texts is the costly part.
    generateDocuments(store.meta.value(QStringLiteral("documents")).toInt(), dataSeed, 0,
                      [&](const GeneratedDocument &d) {
                          const QString text = attachmentText(d.key);
                          for (ShareCount &share : shares)
                              share.count(d.abstract, text);
                      });
    for (const ShareCount &share : shares) {
        const QString key = share.parts.join(QLatin1Char('+'));
        store.meta.insert(QStringLiteral("checked:") + key, QString::number(share.checked));
        store.meta.insert(QStringLiteral("unchecked:") + key, QString::number(share.unchecked));
        store.meta.insert(QStringLiteral("texts:") + key, QString::number(share.texts));
    }
    // Rewrites the whole file from the map, keeping the entries that contentStore made.
    writeMeta(QDir(store.folder).filePath(QStringLiteral("meta.txt")), store.meta);
}

// Opens the store module itself and deletes it at the end, so the store is closed again on return.
// The attachment is read into memory whole and filed under its bare file name.
void fileWaitingDocument(const QString &storePath, const QString &attachmentPath)
{
    QFile file(attachmentPath);
    if (!file.open(QIODevice::ReadOnly))
        die(QStringLiteral("cannot read ") + attachmentPath);
    const QByteArray bytes = file.readAll();
    storeModule()->openDatabase(storePath);
    const NewDocument document{QStringLiteral("2025年度项目建设资料汇编"), QStringLiteral("项目资料，全文"),
                               QDate(2025, 12, 1),
                               {NewAttachment{QFileInfo(attachmentPath).fileName(), bytes, bytes.size()}}};
    QString error;
    qint64 key = -1;
    if (!fileNewDocument(document, &key, &error))
        die(QStringLiteral("filing the waiting document failed: ") + error);
    deleteStoreModule();
}

// dbstat lists the database's pages; summing pgsize by name gives the bytes each table or index
// takes on disk.
QMap<QString, qint64> storeObjectBytes(const QString &sqlite3, const QString &storePath)
{
    const Child c = spawnProcess({sqlite3, storePath, QStringLiteral("SELECT name, sum(pgsize) FROM dbstat GROUP BY name;")},
                                 QProcessEnvironment::systemEnvironment().toStringList(), QString(),
                                 QStringLiteral("/dev/null"));
    QMap<QString, qint64> bytes;
    if (c.exitCode != 0)
        return bytes;
    for (const QByteArray &line : c.out.split('\n')) {
        // The shell puts a bar between the columns. Splitting at the last one keeps a name that
        // contains a bar whole, as the size is always the final column.
        const int bar = line.lastIndexOf('|');
        if (bar > 0)
            bytes.insert(QString::fromUtf8(line.left(bar)), line.mid(bar + 1).toLongLong());
    }
    return bytes;
}

namespace {

// One line of the PDF's text: runs of Chinese (GBK codes in F1, kerned as
// typeset text is, a pair at a time) and of Latin (F2).
QByteArray pdfLine(const QString &line, QTextCodec *gbk, double y)
{
    // Each line is a text object of its own, so Td places it from the page origin: 56 points from
    // the left, with its baseline at y.
    QByteArray out = "BT /F1 10.5 Tf 56 " + QByteArray::number(y, 'f', 1) + " Td ";
    int i = 0;
    while (i < line.size()) {
        const bool latin = line.at(i).unicode() < 0x80;
        int j = i;
        // Extends the run while the characters stay on the same side of 0x80. It takes at least
        // the character at i, so the outer loop always advances.
        while (j < line.size() && (line.at(j).unicode() < 0x80) == latin)
            ++j;
        const QString run = line.mid(i, j - i);
        if (latin) {
            QByteArray escaped = run.toLatin1();
            // The backslash must be escaped first; otherwise the backslashes added for the
            // parentheses would be doubled.
            escaped.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
            // Switches back to F1 after the Latin text, because the Chinese branch shows its codes
            // without choosing a font.
            out += "/F2 10.5 Tf (" + escaped + ") Tj /F1 10.5 Tf ";
        } else {
            out += '[';
            // Five characters become pairs of 2, 2 and 1, each a hex string. TJ subtracts its
            // numbers in thousandths of the font size, so -12 widens the gap after each pair by
            // about 0.13 points at 10.5.
            for (int k = 0; k < run.size(); k += 2)
                out += '<' + gbk->fromUnicode(run.mid(k, 2)).toHex() + "> -12 ";
            out += "] TJ ";
        }
        i = j;
    }
    return out + "ET\n";
}

// Lines of at most 36 Chinese characters' width (a Latin character counts half).
QStringList layOut(const QString &text)
{
    QStringList lines;
    for (const QString &paragraph : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString line;
        int width = 0;
        for (const QChar c : paragraph) {
            line += c;
            width += c.unicode() < 0x80 ? 1 : 2;
            // The width is tested after the character is added, so a Chinese character arriving at
            // 71 closes the line at 73.
            if (width >= 72) {
                lines << line;
                line.clear();
                width = 0;
            }
        }
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

} // namespace

void writeTextPdf(const QString &path, qint64 maxBytes)
{
    // A missing file has size 0 and is made. One with any content is kept whatever maxBytes says,
    // so another size needs another path.
    if (QFileInfo(path).size() > 0)
        return;
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    if (!gbk)
        die(QStringLiteral("no GBK codec"));
    const QByteArray resources = "/Resources << /Font << /F1 3 0 R /F2 6 0 R >> >>";
    // The object at index i has number i + 1, and the references between these six are written out
    // by number. Inserting one here means renumbering them, the font references in resources and
    // the 6 in the page count.
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        QByteArray(),   // the page tree, once the pages are known
        "<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /GBK-EUC-H /DescendantFonts [4 0 R] >>",
        "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light"
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 2 >> /FontDescriptor 5 0 R /DW 1000 >>",
        "<< /Type /FontDescriptor /FontName /STSong-Light /Flags 6 /FontBBox [0 -200 1000 900]"
        " /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 880 /StemV 93 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    };
    // What pdfOf adds per object ("N 0 obj", "endobj", the cross-reference
    // line), and per page in the page tree; the rest is a few hundred bytes.
    const qint64 perObject = 40;
    // A running estimate of the finished file, starting with 1024 bytes for the parts counted
    // nowhere else.
    qint64 size = 1024;
    for (const QByteArray &o : objects)
        size += o.size() + perObject;
    QByteArray kids;
    int key = 0;
    QStringList lines;
    for (;;) {
        QByteArray content;
        double y = 800;
        // Baselines run from 800 down to 80 in steps of 15, which makes 49 lines to a page.
        while (y > 70) {
            // Lines left over from one text continue on the next page; a new text is laid out only
            // when they run out, with keys from 1 up.
            if (lines.isEmpty())
                lines = layOut(attachmentText(++key));
            content += pdfLine(lines.takeFirst(), gbk, y);
            y -= 15;
        }
        // The page and its content stream take the next two numbers: with the six fixed objects
        // present, the first page is 7 and its stream 8. They must be appended in that order.
        const int pageObject = objects.size() + 1;
        const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] " + resources + " /Contents "
                                + QByteArray::number(pageObject + 1) + " 0 R >>";
        // Length counts the content alone, without the line breaks next to the stream keywords.
        const QByteArray stream = "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
                                  + "\nendstream";
        const QByteArray kid = QByteArray::number(pageObject) + " 0 R ";
        const qint64 added = page.size() + stream.size() + 2 * perObject + kid.size();
        // The page is complete before it is measured, and one that would pass the limit is dropped
        // whole, so the file ends less than a page below the estimate's limit.
        if (size + added > maxBytes)
            break;
        size += added;
        objects << page << stream;
        kids += kid;
    }
    const int pages = (objects.size() - 6) / 2;
    // Fills the place kept for object 2, now that the numbers of all pages are known.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    const QByteArray pdf = extractfiles::pdfOf(objects);
    // Checks the real size, since the loop worked with an allowance per object and not with the
    // writer's exact output.
    if (pdf.size() > maxBytes)
        die(QStringLiteral("the PDF came out at %1 bytes, over %2").arg(pdf.size()).arg(maxBytes));
    QDir().mkpath(QFileInfo(path).path());
    // Written under another name first: an interrupted write at path itself would leave a
    // non-empty file that the next run keeps as finished.
    writeText(path + QStringLiteral(".part"), pdf);
    // QFile::rename does not replace an existing file, so an empty one at path has to go first.
    QFile::remove(path);
    if (!QFile::rename(path + QStringLiteral(".part"), path))
        die(QStringLiteral("cannot write ") + path);
}

} // namespace bench
