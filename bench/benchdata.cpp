/*
 * Makes benchmark input from a seed: documents, and files of noise. generateDocuments draws dates
 * and texts from one Random and hands each finished document to a callback; documentsSql passes a
 * callback that appends INSERT statements to a script. Titles and abstracts are put together from
 * the word pools below. Since the documents of a run share one sequence of draws, an added or
 * dropped draw, or a pool of another size, changes the documents that follow.
 */
#include "benchdata.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QStringList>

#include <algorithm>

namespace bench {

// Doubles each single quote, the SQL escape, before adding the outer ones: it's becomes 'it''s',
// and an empty text becomes ''.
QString sqlLiteral(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

namespace {

const char *const units[] = {"市财政局", "县教育局", "区人民医院", "第一中学", "城关街道办事处", "市税务局",
                             "供电公司", "自来水公司", "幸福社区居委会", "华信科技有限公司", "宏达建筑工程公司",
                             "市档案馆", "人民银行支行", "平安保险公司", "明德律师事务所", "市场监督管理局",
                             "人力资源和社会保障局", "住房和城乡建设局"};
const char *const reportTypes[] = {"工作总结", "工作计划", "述职报告", "审计报告", "财务决算报告", "预算报告",
                                   "考核结果公示"};
const char *const topics[] = {"开展安全生产大检查", "调整职工工资标准", "做好防汛抗旱工作", "召开年度总结大会",
                              "加强档案管理", "规范公务用车管理", "组织职工健康体检", "办理社会保险转移",
                              "推进办公信息化建设", "购置办公设备", "开展消防演练", "落实值班制度"};
const char *const noticeTypes[] = {"通知", "请示", "批复", "报告", "会议纪要", "实施方案"};
const char *const places[] = {"幸福小区", "滨江花园", "翠湖苑", "阳光公寓", "金桥商铺", "开发区厂房", "城南仓库",
                              "人民路门面"};
const char *const contractTypes[] = {"房屋租赁合同", "购房合同", "装修工程合同", "劳动合同", "设备采购合同",
                                     "借款合同", "物业服务合同", "车位租赁合同", "委托代理合同"};
const char *const surnames[] = {"张", "王", "李", "刘", "陈", "杨", "赵", "黄", "周", "吴",
                                "徐", "孙", "马", "朱", "胡", "郭", "何", "高", "林", "罗"};
const char *const givenNames[] = {"伟", "芳", "娜", "敏", "静", "强", "磊", "洋", "艳", "勇", "军",
                                  "杰", "娟", "涛", "明", "超", "秀英", "建华", "志强", "丽华", "桂兰", "国庆"};
const char *const personalDocs[] = {"体检报告", "病历资料", "毕业证书", "房产证", "结婚证", "户口本",
                                    "驾驶证", "社保缴费记录", "个人所得税完税证明", "学位证书", "荣誉证书",
                                    "身份证复印件"};
const char *const bills[] = {"水电费发票", "物业费收据", "电话费发票", "医药费发票", "车辆保险单", "学费收据",
                             "差旅费报销单", "燃气费发票"};

// Abstract keywords, one pool per kind of document.
const char *const reportWords[] = {"财务", "审计", "预算", "决算", "人事", "工资", "考核",
                                   "绩效", "目标", "完成情况", "问题", "整改", "总结", "计划"};
const char *const noticeWords[] = {"安全", "消防", "检查", "会议", "培训", "档案", "防汛",
                                   "值班", "通知", "落实", "部署", "报送", "审批", "备案"};
const char *const contractWords[] = {"租赁", "付款", "押金", "违约", "甲方", "乙方", "签字",
                                     "盖章", "期限", "金额", "续签", "房东", "发票"};
const char *const personalWords[] = {"体检", "血压", "复查", "证件", "原件", "复印件", "户籍",
                                     "婚姻", "学历", "公证", "社保", "医保", "个税"};
const char *const billWords[] = {"水费", "电费", "燃气", "物业费", "发票", "收据", "报销",
                                 "付款", "金额", "税额", "账户", "缴费", "电子发票"};

// Joins 3 to 6 different words of the pool. A repeated word is drawn again, so the number of draws
// varies, and a pool of fewer than six words could keep the loop running for ever; the smallest
// one here has 13.
template<size_t N>
QString keywords(Random &random, const char *const (&pool)[N])
{
    QStringList chosen;
    const int count = 3 + random.below(4);
    while (chosen.size() < count) {
        const QString word = random.pick(pool);
        if (!chosen.contains(word))
            chosen << word;
    }
    return chosen.join(QStringLiteral("，"));
}

struct Described
{
    QString title;
    QString abstract;
};

// Picks the kind of document by a number from 0 to 99 against rising limits: 22 % reports, 18 %
// notices, then 20 % each of contracts, personal papers and bills. A kind of 45, for instance,
// passes 22 and 40 and gives a contract.
Described makeDocument(Random &random, const QDate &formed)
{
    const QString year = QString::number(formed.year());
    // Drawn for every kind, though only contracts and personal papers use it.
    const QString name = random.pick(surnames) + random.pick(givenNames);
    const int kind = random.below(100);
    // A braced list is evaluated from left to right, so the title's draws come before the
    // abstract's.
    if (kind < 22)
        return {random.pick(units) + year + QStringLiteral("年度") + random.pick(reportTypes),
                keywords(random, reportWords)};
    if (kind < 40)
        return {random.pick(units) + QStringLiteral("关于") + random.pick(topics) + QStringLiteral("的")
                    + random.pick(noticeTypes),
                keywords(random, noticeWords)};
    // The person's name goes into the abstract only, so a contract can be found by name there but
    // not by title.
    if (kind < 60)
        return {random.pick(places) + QString::number(1 + random.below(30)) + QStringLiteral("号")
                    + random.pick(contractTypes),
                keywords(random, contractWords) + QStringLiteral("，") + name};
    if (kind < 80)
        return {name + year + QStringLiteral("年") + random.pick(personalDocs),
                keywords(random, personalWords) + QStringLiteral("，") + name};
    // The month has no leading zero: a bill formed in March 2019 starts with 2019年3月.
    return {year + QStringLiteral("年") + QString::number(formed.month()) + QStringLiteral("月") + random.pick(bills),
            keywords(random, billWords)};
}

// A pasted text of about length characters: sentences of the data's own words.
QString longText(Random &random, int length)
{
    QString text;
    // The spare 64 characters take the sentence that crosses length, as the loop adds whole
    // sentences. A length of zero or less gives an empty text.
    text.reserve(length + 64);
    while (text.size() < length) {
        text += random.pick(units) + QStringLiteral("关于") + random.pick(topics) + QStringLiteral("的")
                + random.pick(noticeTypes) + QStringLiteral("，涉及") + random.pick(reportWords) + QStringLiteral("、")
                + random.pick(noticeWords) + QStringLiteral("和") + random.pick(billWords) + QStringLiteral("。");
        // About one sentence in eight is followed by a line break.
        if (random.below(8) == 0)
            text += QLatin1Char('\n');
    }
    return text;
}

} // namespace

void generateDocuments(int count, quint64 seed, int abstractLength,
                       const std::function<void(const GeneratedDocument &)> &each)
{
    Random random(seed);
    const qint64 firstDay = QDate(1960, 1, 1).toJulianDay();
    // The 1 counts the last day too: the range has 24107 days, so the offsets 0 to 24106 reach
    // from 1960-01-01 to 2025-12-31.
    const qint64 days = QDate(2025, 12, 31).toJulianDay() - firstDay + 1;
    const QDateTime importStart(QDate(2015, 1, 1), QTime(0, 0));
    // The remainder below stays under importSpan, so the end moment itself is never drawn.
    const qint64 importSpan = importStart.secsTo(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)));
    for (int key = 1; key <= count; ++key) {
        GeneratedDocument document;
        document.key = key;
        document.formed = QDate::fromJulianDay(firstDay + qint64(random.next() % quint64(days)));
        document.imported = importStart.addSecs(qint64(random.next() % quint64(importSpan)));
        const Described described = makeDocument(random, document.formed);
        document.title = described.title;
        document.abstract = described.abstract;
        // The 1 taken off is the full stop put between keywords and long text. With abstractLength
        // 2000 and 20 characters of keywords, longText is asked for 1979, and the whole comes to
        // 2000 or slightly more. Keywords that already fill the length get just the full stop.
        if (abstractLength > 0)
            document.abstract += QStringLiteral("。") + longText(random, abstractLength - document.abstract.size() - 1);
        // The callback gets a reference to a local of this loop and must copy what it wants to
        // keep.
        each(document);
    }
}

// A single transaction lets SQLite commit once instead of once per row.
QByteArray documentsSql(int count, quint64 seed, int abstractLength)
{
    // A page cache large enough for the whole index being built: the
    // covering index takes its rows in random order.
    QByteArray sql = "PRAGMA cache_size = -524288;\nBEGIN;\n";
    // An estimate in bytes: 220 for a row's statement and short texts, and 3 for each Chinese
    // character of the abstract in UTF-8. For 10000 rows without long texts that is 2.2 million.
    sql.reserve(count * (220 + 3 * abstractLength));
    generateDocuments(count, seed, abstractLength, [&sql](const GeneratedDocument &document) {
        // The four texts go into a single arg call, which replaces their markers in one pass. In a
        // chain of calls, a %4 inside a title would be taken for a marker.
        sql += QStringLiteral("INSERT INTO T1 (KB02, DAORUSHIJIAN, XINGCHENGSHIJIAN, BIAOTI, ZHAIYAO) "
                              "VALUES (%1, %2, %3, %4, %5);\n")
                   .arg(document.key)
                   .arg(sqlLiteral(document.imported.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                        sqlLiteral(document.formed.toString(Qt::ISODate)), sqlLiteral(document.title),
                        sqlLiteral(document.abstract))
                   .toUtf8();
    });
    // The keys run from 1 to count, so F1 gets the last key used: 500 after 500 documents.
    sql += "UPDATE SEQ_KB02 SET F1 = " + QByteArray::number(count) + ";\nCOMMIT;\n";
    return sql;
}

// Writes whole blocks of 1 MiB and cuts the last one: 1500000 bytes go out as 1048576 and 451424.
// A size of 0 leaves an empty file. After a failure the partly written file stays.
bool writeRandomFile(const QString &path, qint64 size, quint64 seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    Random random(seed);
    // Needs no initial value, since the loop fills all 131072 words of 8 bytes before each write.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 written = 0; written < size;) {
        auto *words = reinterpret_cast<quint64 *>(block.data());
        for (int i = 0; i < block.size() / 8; ++i)
            words[i] = random.next();
        const qint64 n = std::min<qint64>(block.size(), size - written);
        if (file.write(block.constData(), n) != n)
            return false;
        written += n;
    }
    // QFile may still hold data in its buffer, so an error in writing it can first show here.
    return file.flush();
}

} // namespace bench
