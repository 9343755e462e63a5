// guijiqi-bench: the program's import, search, detail view and start-up,
// each measured in a process of its own and compared with the sqlite3 shell
// running the same statements on a copy of the same store, timed through
// libsqlite3 in microseconds by guijiqi-sqltimer (or, for start-up,
// with an empty Qt window).
//
//   guijiqi-bench run --build DIR --work DIR --report FILE --notes FILE [--runs N]
//       generates the data, runs every scenario, prints the table and writes
//       the report.
//   guijiqi-bench import|search|firstpage|detail|startup ARGS...
//       one measured run; prints one line "BENCH key=value ...".

#include "idleprobe.h"

#include "documentstore.h"
#include "mainwindow.h"
#include "qshujumingxidlg.h"
#include "startup.h"
#include "tinicfgdatamodule.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDate>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// ---- Fixed figures of the scenarios ----------------------------------------

constexpr quint64 dataSeed = 20250610;
constexpr qint64 importSize = 52428800;      // the largest attachment the import accepts
// Ten attachments of 5,242,880 bytes come to 52,428,800 bytes, the same amount of data as the
// import's single file.
constexpr int detailAttachments = 10;
constexpr qint64 detailAttachmentSize = 5 * 1048576;
constexpr int importStoreDocuments = 1000;   // the store the import and the detail use
// QSqlQueryModel reads a SQLite result in batches, so the yardstick's result queries carry a LIMIT
// of this size instead of reading the whole result.
constexpr int firstPageRows = 256;
constexpr int longAbstractDocuments = 300;  // users paste whole texts as abstracts
// Counted in QString characters. A Chinese character takes three bytes in UTF-8, so such an
// abstract is about 84,000 bytes in the store.
constexpr int longAbstractLength = 28000;   // characters per abstract

// Must stay in ascending order: first() is the base that the growth of the first page is measured
// from, and last() is the store that the targets, the start-up and the index comparison use.
const QList<int> &searchSizes()
{
    static const QList<int> sizes{1000, 10000, 100000};
    return sizes;
}

// The two searches: a date range alone, and a title fragment with two
// abstract fragments over the whole range of the data.
struct SearchCase
{
    // Becomes part of folder and log names, so it has to be usable as a file name.
    QString id;
    // Also steers the report: writeReport() chooses targets and details by whether a series' name
    // starts with "Search", "Date range" or "Long abstracts".
    QString name;
    QDate from;
    QDate to;
    // Text as typed into the search field. An empty string stands for no condition, and a plus
    // sign separates fragments.
    QString title;
    QString abstract;
};

const SearchCase &dateSearch()
{
    // Built once, on the first call, so the reference returned stays valid and runAll() can keep
    // its address.
    static const SearchCase c{QStringLiteral("date"), QStringLiteral("Search by date range 2000-01-01..2010-12-31"),
                              QDate(2000, 1, 1), QDate(2010, 12, 31), QString(), QString()};
    return c;
}

// The first page alone, over a range wide enough that even the smallest
// store fills the page: the sizes then differ in nothing but the store.
const SearchCase &firstPageSearch()
{
    // The name starts with "Date range", which in writeReport() selects the comparison between
    // store sizes instead of a fixed ratio to the yardstick.
    static const SearchCase c{QStringLiteral("firstpage"), QStringLiteral("Date range 1990-01-01..2020-12-31, first page only"),
                              QDate(1990, 1, 1), QDate(2020, 12, 31), QString(), QString()};
    return c;
}

// The long-abstract store: every document in the range, and two abstract
// fragments that half of them hold.
const SearchCase &longDateSearch()
{
    // "Long abstracts" at the start of the name gives these series their target whatever their
    // number of documents.
    static const SearchCase c{QStringLiteral("longdate"), QStringLiteral("Long abstracts: search by date range 1960..2025"),
                              QDate(1960, 1, 1), QDate(2025, 12, 31), QString(), QString()};
    return c;
}

const SearchCase &longFragmentSearch()
{
    static const SearchCase c{QStringLiteral("longfragments"),
                              QStringLiteral("Long abstracts: search abstract \"租赁+付款\", 1960..2025"),
                              QDate(1960, 1, 1), QDate(2025, 12, 31), QString(), QStringLiteral("租赁+付款")};
    return c;
}

const SearchCase &fragmentSearch()
{
    // Both abstract words are in the keyword pool of the contracts, whose titles all contain the
    // title fragment, so the hits come from that one kind of document.
    static const SearchCase c{QStringLiteral("fragments"),
                              QStringLiteral("Search title \"合同\" + abstract \"租赁+付款\", 1960..2025"),
                              QDate(1960, 1, 1), QDate(2025, 12, 31), QStringLiteral("合同"),
                              QStringLiteral("租赁+付款")};
    return c;
}

// ---- Deterministic data ----------------------------------------------------

// splitmix64: small, fast, and the same sequence on every platform.
class Random
{
public:
    // The seed is the whole of the state. Equal seeds give equal sequences, which is why the files
    // and stores that should differ are given different seeds.
    explicit Random(quint64 seed) : state(seed) {}
    // The state itself just advances by an odd constant, which passes through all 2^64 values
    // before it repeats. The shifts and multiplications then scatter neighbouring states, without
    // feeding back into the state.
    quint64 next()
    {
        quint64 z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1, and n must be positive. Taking the remainder favours small results
    // slightly, which does not matter for an n this far below 2^64.
    int below(int n) { return int(next() % quint64(n)); }
    // The array's length comes from its type, so a pool can be extended without touching a count
    // elsewhere.
    template<size_t N>
    QString pick(const char *const (&words)[N]) { return QString::fromUtf8(words[below(int(N))]); }

private:
    quint64 state;
};

// pick() draws an index into these arrays, so adding, removing or moving a word changes the data
// generated from the same seed, and with it the counts of the searches.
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
// The only keyword pool with the first of the two abstract fragments searched for; the second is
// also in the pool of the bills. Renaming either here would change what the fragment searches
// find.
const char *const contractWords[] = {"租赁", "付款", "押金", "违约", "甲方", "乙方", "签字",
                                     "盖章", "期限", "金额", "续签", "房东", "发票"};
const char *const personalWords[] = {"体检", "血压", "复查", "证件", "原件", "复印件", "户籍",
                                     "婚姻", "学历", "公证", "社保", "医保", "个税"};
const char *const billWords[] = {"水费", "电费", "燃气", "物业费", "发票", "收据", "报销",
                                 "付款", "金额", "税额", "账户", "缴费", "电子发票"};

// Draws three to six different words. A word already chosen is drawn again, so a pool needs at
// least six different words or the loop would not end.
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

struct GeneratedDocument
{
    QString title;
    QString abstract;
};

// One draw from 0 to 99 settles the kind: 22 % reports, 18 % notices, and 20 % each of contracts,
// personal papers and bills. The limits are cumulative, so their order matters.
GeneratedDocument makeDocument(Random &random, const QDate &formed)
{
    const QString year = QString::number(formed.year());
    // Drawn for all kinds, although only the contracts and the personal papers use it.
    const QString name = random.pick(surnames) + random.pick(givenNames);
    const int kind = random.below(100);
    if (kind < 22)
        return {random.pick(units) + year + QStringLiteral("年度") + random.pick(reportTypes),
                keywords(random, reportWords)};
    if (kind < 40)
        return {random.pick(units) + QStringLiteral("关于") + random.pick(topics) + QStringLiteral("的")
                    + random.pick(noticeTypes),
                keywords(random, noticeWords)};
    // A draw of 45 ends here: it is not below 22 or 40, but it is below 60. The title is a place,
    // a number from 1 to 30 and a type of contract, and the person's name closes the abstract.
    if (kind < 60)
        return {random.pick(places) + QString::number(1 + random.below(30)) + QStringLiteral("号")
                    + random.pick(contractTypes),
                keywords(random, contractWords) + QStringLiteral("，") + name};
    if (kind < 80)
        return {name + year + QStringLiteral("年") + random.pick(personalDocs),
                keywords(random, personalWords) + QStringLiteral("，") + name};
    return {year + QStringLiteral("年") + QString::number(formed.month()) + QStringLiteral("月") + random.pick(bills),
            keywords(random, billWords)};
}

// Doubles the quotes inside the text as SQL requires, so that it's becomes 'it''s'. The generated
// scripts pass their texts and file paths through here.
QString sqlLiteral(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// A pasted text of about length characters: sentences of the data's own words.
QString longText(Random &random, int length)
{
    QString text;
    // The additional room takes in the last sentence, which may run past the wanted length.
    text.reserve(length + 64);
    // Stops after a whole sentence, so the result is at least as long as asked for and usually a
    // little longer. A length of zero or less gives an empty text.
    while (text.size() < length) {
        text += random.pick(units) + QStringLiteral("关于") + random.pick(topics) + QStringLiteral("的")
                + random.pick(noticeTypes) + QStringLiteral("，涉及") + random.pick(reportWords) + QStringLiteral("、")
                + random.pick(noticeWords) + QStringLiteral("和") + random.pick(billWords) + QStringLiteral("。");
        // About one sentence in eight is followed by a line break, so that the abstracts also
        // contain paragraphs.
        if (random.below(8) == 0)
            text += QLatin1Char('\n');
    }
    return text;
}

// One transaction of count T1 rows with formation dates spread over
// 1960..2025, and the key sequence set past them. With abstractLength, each
// abstract goes on with a long text.
QByteArray documentsSql(int count, quint64 seed, int abstractLength = 0)
{
    Random random(seed);
    const qint64 firstDay = QDate(1960, 1, 1).toJulianDay();
    // Both end days belong to the range, hence the + 1: the remainder runs from 0 to days - 1, and
    // the largest one lands on 2025-12-31.
    const qint64 days = QDate(2025, 12, 31).toJulianDay() - firstDay + 1;
    const QDateTime importStart(QDate(2015, 1, 1), QTime(0, 0));
    const qint64 importSpan = importStart.secsTo(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)));
    QByteArray sql = "BEGIN;\n";
    // An estimate that avoids repeated growth: 220 bytes for a row and three bytes for each
    // character of a long abstract. For 300 documents of 28,000 characters that is 300 × 84,220,
    // or about 25 MB.
    sql.reserve(count * (220 + 3 * abstractLength));
    for (int key = 1; key <= count; ++key) {
        // Both dates are drawn before the texts from the same generator, so the order of these
        // statements is part of what a seed stands for.
        const QDate formed = QDate::fromJulianDay(firstDay + qint64(random.next() % quint64(days)));
        const QDateTime imported = importStart.addSecs(qint64(random.next() % quint64(importSpan)));
        GeneratedDocument document = makeDocument(random, formed);
        // Takes off what the abstract already has and the full stop that joins the two: with 20
        // characters of keywords, 27,979 are asked of longText() for a total of 28,000.
        if (abstractLength > 0)
            document.abstract += QStringLiteral("。") + longText(random, abstractLength - document.abstract.size() - 1);
        // The four texts are filled in by a single arg() call, which replaces its placeholders in
        // one pass. A title or an abstract containing something like "%4" is therefore not taken
        // for a placeholder.
        sql += QStringLiteral("INSERT INTO T1 (KB02, DAORUSHIJIAN, XINGCHENGSHIJIAN, BIAOTI, ZHAIYAO) "
                              "VALUES (%1, %2, %3, %4, %5);\n")
                   .arg(key)
                   .arg(sqlLiteral(imported.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                        sqlLiteral(formed.toString(Qt::ISODate)), sqlLiteral(document.title),
                        sqlLiteral(document.abstract))
                   .toUtf8();
    }
    // The sequence holds the last key given out. Setting it to count makes count + 1 the next one,
    // the key that the import's check looks for.
    sql += "UPDATE SEQ_KB02 SET F1 = " + QByteArray::number(count) + ";\nCOMMIT;\n";
    return sql;
}

// Fills the file with pseudo-random bytes, the same for the same seed. A failed open, a short
// write or a failed flush gives false, and the callers then end the benchmark.
bool writeRandomFile(const QString &path, qint64 size, quint64 seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    Random random(seed);
    // Left uninitialised because the loop overwrites the whole block before it is written. Its
    // size is a multiple of eight, so the quint64 words cover it completely.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 written = 0; written < size;) {
        auto *words = reinterpret_cast<quint64 *>(block.data());
        for (int i = 0; i < block.size() / 8; ++i)
            words[i] = random.next();
        // Cuts the last block to what is left: a file of 1.5 MiB is written as 1,048,576 and then
        // 524,288 bytes.
        const qint64 n = std::min<qint64>(block.size(), size - written);
        if (file.write(block.constData(), n) != n)
            return false;
        written += n;
    }
    // QFile buffers its writes, so a full disk may show up only here; returning the result of
    // flush() keeps that failure from being lost.
    return file.flush();
}

// ---- One measured run (a child process) -------------------------------------

void report(const QStringList &fields)
{
    // The one line by which a child process hands its figures to the driver. benchFields() splits
    // it at the spaces, so a value must not contain one.
    std::printf("BENCH %s\n", fields.join(QLatin1Char(' ')).toUtf8().constData());
    // Standard output is a pipe under the driver and so is buffered in blocks; the flush sends the
    // line at once, whatever happens while the process shuts down.
    std::fflush(stdout);
}

// Returns the exit code instead of exiting, so the caller's window and store are still taken down.
// The driver stops at a code other than 0, and the text is found in the scenario's log.
int fail(const QString &why)
{
    std::fprintf(stderr, "%s\n", why.toUtf8().constData());
    return 2;
}

QString ms(double value)
{
    // Three decimals of a millisecond keep the microseconds.
    return QString::number(value, 'f', 3);
}

// The program as a user has it: the store, the look, the main window shown.
struct ShownWindow
{
    // The store, the style sheet and the font come before the window, as in
    // the program's own start-up.
    explicit ShownWindow(const QString &folder, QApplication &app) : prepared(prepare(folder, app)) { window.show(); }
    // Returns a value merely so that it can initialise the member prepared, and so run ahead of
    // the members declared after it.
    static bool prepare(const QString &folder, QApplication &app)
    {
        openStoreIn(folder);
        applyStyleSheet(app);
        applyApplicationFont();
        return true;
    }
    // A destructor's body runs before its members are destroyed, so the store module is deleted
    // while the window object still exists.
    ~ShownWindow() { deleteStoreModule(); }

    // Finds a child widget by its object name and type. A wrong name ends the process with code 2,
    // so the callers can use the pointer without testing it.
    template<typename W>
    W *widget(const char *name)
    {
        W *w = window.findChild<W *>(QString::fromLatin1(name));
        if (!w) {
            std::fprintf(stderr, "no widget %s\n", name);
            std::exit(2);
        }
        return w;
    }

    // The declaration order is what counts: members are initialised from top to bottom, so the
    // store and the look are ready first, and the paint watch exists before the window. Moving the
    // window up would build it without an open store.
    bool prepared;
    PaintWatch watch;
    MainWindow window;
};

// Answers the import's message boxes from a 1 ms poll, and notes when the
// completion box is shown.
class ImportAnswers : public QObject
{
public:
    ImportAnswers()
    {
        // A filter on the application object sees the events of all widgets, including boxes that
        // do not exist yet.
        qApp->installEventFilter(this);
        connect(&poll, &QTimer::timeout, this, &ImportAnswers::answer);
        // The import button's click() does not return while a modal box is open, but the box's
        // nested event loop keeps the timers running, so a poll can still answer it.
        poll.start(1);
    }
    ~ImportAnswers() override { qApp->removeEventFilter(this); }

    // Stays at -1 until the completion box is shown; runImport() takes a negative value as an
    // import that did not finish.
    double doneShownAt = -1;
    bool confirmed = false;
    // The text of a box that neither branch in answer() knows, kept so that the run can fail with
    // it.
    QString unexpected;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Takes the time on the Show event itself, not in the poll, which could add up to a tick.
        // Only the first completion box counts, since the time is no longer negative afterwards.
        if (event->type() == QEvent::Show && doneShownAt < 0) {
            auto *box = qobject_cast<QMessageBox *>(watched);
            if (box && box->text().startsWith(QStringLiteral("导入完毕")))
                doneShownAt = monotonicMs();
        }
        // The filter just watches; returning true would keep the event from the widget.
        return false;
    }

private:
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The box may have been created but not shown yet. It is then left alone until a later
        // tick.
        if (!box || !box->isVisible())
            return;
        if (box->text() == QStringLiteral("确认导入数据吗?")) {
            confirmed = true;
            box->button(QMessageBox::Yes)->click();
        } else if (box->text().startsWith(QStringLiteral("导入完毕"))) {
            box->button(QMessageBox::Ok)->click();
        } else {
            // The box is dismissed so that click() can return and the run can report the failure,
            // instead of waiting for an answer that nobody gives.
            unexpected = box->text();
            box->reject();
        }
    }

    QTimer poll;
};

// import FOLDER ATTACHMENT: from addAttachmentFile to the completion box.
int runImport(QApplication &app, const QStringList &args)
{
    ShownWindow shown(args.value(0), app);
    // The import tab is brought to the front before the wait, so that its first painting is not
    // part of the measured import.
    shown.widget<QTabWidget>("tabWidget")->setCurrentIndex(1);
    if (!waitShownAndIdle(shown.watch, &shown.window))
        return fail(QStringLiteral("the main window was never shown"));
    auto *importButton = shown.widget<QPushButton>("pushButton_DaoRuShuJu");
    auto *title = shown.widget<QLineEdit>("lineEdit_LuRuBiaoTi");
    // The memory of the idle window, the base that writeReport() subtracts from the peak.
    const long idleKb = currentRssKb();

    // Must exist before the button is clicked, as that call does not return until the boxes have
    // been answered.
    ImportAnswers answers;
    const double start = monotonicMs();
    shown.window.addAttachmentFile(args.value(1));
    // Checked before the click: a title that is still empty shows that the attachment was not
    // taken up, and the time would then mean nothing.
    const bool titled = !title->text().isEmpty();
    importButton->click();
    const double clickEnd = monotonicMs();
    const long peakKb = peakRssKb();

    if (!answers.unexpected.isEmpty())
        return fail(QStringLiteral("unexpected message: ") + answers.unexpected);
    // All three signs have to be there: the title filled in, the question answered and the
    // completion box shown. Otherwise a failed import could pass for a fast one.
    if (!titled || !answers.confirmed || answers.doneShownAt < 0)
        return fail(QStringLiteral("the import did not run to its completion message"));
    // The measured time ends when the completion box appears. click_end_ms also includes closing
    // the box and whatever the click handler does after that.
    report({QStringLiteral("ms=") + ms(answers.doneShownAt - start), QStringLiteral("click_end_ms=") + ms(clickEnd - start),
            QStringLiteral("hwm_kb=%1").arg(peakKb), QStringLiteral("idle_kb=%1").arg(idleKb)});
    return 0;
}

// search FOLDER FROM TO TITLE ABSTRACT: the search button's click, which
// returns with the count shown and the grid filled and sized.
int runSearch(QApplication &app, const QStringList &args)
{
    ShownWindow shown(args.value(0), app);
    if (!waitShownAndIdle(shown.watch, &shown.window))
        return fail(QStringLiteral("the main window was never shown"));
    shown.widget<QDateEdit>("dateEdit_Dt1")->setDate(QDate::fromString(args.value(1), Qt::ISODate));
    shown.widget<QDateEdit>("dateEdit_Dt2")->setDate(QDate::fromString(args.value(2), Qt::ISODate));
    shown.widget<QLineEdit>("lineEdit_BiaoTi")->setText(args.value(3));
    shown.widget<QLineEdit>("lineEdit_ZhaiYao")->setText(args.value(4));
    auto *button = shown.widget<QPushButton>("pushButton_ChaXun_ZhiXing_ShouFeiDanChaXun");
    auto *grid = shown.widget<QTableView>("tableView_ShuJu");
    auto *label = shown.widget<QLabel>("label_ChaXunJieGuo");
    // A second wait, because filling in the fields causes repaints of its own, which would
    // otherwise fall into the measured click.
    if (!waitShownAndIdle(shown.watch, &shown.window))
        return fail(QStringLiteral("the main window was never shown"));

    const double start = monotonicMs();
    // The handler runs inside this call, so the stamp after it covers the whole of the search's
    // synchronous work.
    button->click();
    const double end = monotonicMs();
    const long peakKb = peakRssKb();

    // The rows that the model holds so far, which can be fewer than the hits, as a query model
    // loads a large result in batches. -1 stands for a grid without a model.
    const int rows = grid->model() ? grid->model()->rowCount() : -1;
    // Takes the first run of digits from the label's text. searchSeries() compares it with the
    // counts of the two yardsticks.
    const QString count = QRegularExpression(QStringLiteral("\\d+")).match(label->text()).captured(0);
    report({QStringLiteral("ms=") + ms(end - start), QStringLiteral("hwm_kb=%1").arg(peakKb),
            QStringLiteral("rows=%1").arg(rows), QStringLiteral("count=") + count,
            QStringLiteral("title_width=%1").arg(grid->horizontalHeader()->sectionSize(3)),
            QStringLiteral("abstract_width=%1").arg(grid->horizontalHeader()->sectionSize(4))});
    return 0;
}

// firstpage FOLDER FROM TO: the date-range result query delivering its
// first rows into a query model, through the store's own functions.
int runFirstPage(QApplication &, const QStringList &args)
{
    // Opens the store without a window, so the figure contains the query and the model but no
    // painting.
    openStoreIn(args.value(0));
    const SearchConditions conditions = searchConditions(documentDateRangeSql(), QString(), QString());
    const QDate from = QDate::fromString(args.value(1), Qt::ISODate);
    const QDate to = QDate::fromString(args.value(2), Qt::ISODate);
    QSqlQueryModel model;
    const double start = monotonicMs();
    // Running the query and fetching its first rows both lie between the two stamps.
    model.setQuery(findDocuments(documentSelectSql(), conditions, from, to));
    const int rows = model.rowCount();
    const double end = monotonicMs();
    const long peakKb = peakRssKb();
    // The model still holds the result query, so it is emptied first and the store module deleted
    // after it.
    model.clear();
    deleteStoreModule();
    report({QStringLiteral("ms=") + ms(end - start), QStringLiteral("hwm_kb=%1").arg(peakKb),
            QStringLiteral("rows=%1").arg(rows)});
    return 0;
}

// detail FOLDER KEY: the detail dialog from construction to shown.
int runDetail(QApplication &app, const QStringList &args)
{
    ShownWindow shown(args.value(0), app);
    // Painting the main window is finished here, so the time below belongs to the dialog alone.
    if (!waitShownAndIdle(shown.watch, &shown.window))
        return fail(QStringLiteral("the main window was never shown"));
    const int key = args.value(1).toInt();

    const double start = monotonicMs();
    // The main window is the parent. The dialog is still deleted explicitly below, while that
    // window is alive, which also takes it off its parent's list of children.
    auto *dialog = new QShuJuMingXiDlg(key, &shown.window);
    const double constructed = monotonicMs();
    dialog->show();
    // Runs the event loop until the dialog is painted and idle. The outcome is tested after the
    // stamps, so that the test costs no measured time.
    const bool seen = waitShownAndIdle(shown.watch, dialog);
    const double end = monotonicMs();
    const long peakKb = peakRssKb();
    if (!seen)
        return fail(QStringLiteral("the detail dialog was never shown"));

    const QAbstractItemModel *model = dialog->findChild<QTableView *>(QStringLiteral("tableView_MingXi"))->model();
    // What the grid's model holds as bytes (the attachments' contents, if any).
    qint64 bytes = 0;
    // Goes through all the cells that the model has loaded. A model that keeps the attachments'
    // contents shows up here as a large byte count, one that keeps names and sizes as 0.
    for (int row = 0; model && row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QVariant value = model->data(model->index(row, column));
            if (value.type() == QVariant::ByteArray)
                bytes += value.toByteArray().size();
        }
    }
    report({QStringLiteral("ms=") + ms(end - start), QStringLiteral("construct_ms=") + ms(constructed - start),
            QStringLiteral("hwm_kb=%1").arg(peakKb), QStringLiteral("rows=%1").arg(model ? model->rowCount() : -1),
            QStringLiteral("bytes=%1").arg(bytes)});
    delete dialog;
    return 0;
}

// startup PROGRAM_DIR: the program's own start-up; reports the moment the
// main window is shown and idle, then closes it.
int runStartup(QApplication &app, const QStringList &args)
{
    PaintWatch watch;
    // A timer of 0 ms fires once an event loop is running. It is set before runProgram(), which
    // blocks, and so gets its turn after the program has made its window.
    QTimer::singleShot(0, &app, [&] {
        QMainWindow *window = nullptr;
        // The window is created inside the program's start-up and is not handed out, so it is
        // looked for among the top-level widgets.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *main = qobject_cast<QMainWindow *>(w))
                window = main;
        }
        if (!window || !waitShownAndIdle(watch, window)) {
            std::fprintf(stderr, "the main window was never shown\n");
            // Ends the event loop with an error code, so that the driver sees a failed run instead
            // of waiting for a window that does not come.
            QApplication::exit(2);
            return;
        }
        // A stamp, not a duration: the driver subtracts its own realtime stamp from just before
        // the spawn, so both have to come from the same clock.
        report({QStringLiteral("idle_realtime_ms=") + ms(realtimeMs()), QStringLiteral("hwm_kb=%1").arg(peakRssKb())});
        window->close();
    });
    return runProgram(app, args.value(0));
}

int childMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Armed before a scenario starts, so a hang in any of them falls under it.
    armWatchdog(120000);
    // Drops the program's name. At least one argument has to follow it, since takeFirst() needs a
    // list that is not empty.
    QStringList args = app.arguments().mid(1);
    const QString scenario = args.takeFirst();
    if (scenario == QLatin1String("import"))
        return runImport(app, args);
    if (scenario == QLatin1String("search"))
        return runSearch(app, args);
    if (scenario == QLatin1String("firstpage"))
        return runFirstPage(app, args);
    if (scenario == QLatin1String("detail"))
        return runDetail(app, args);
    if (scenario == QLatin1String("startup"))
        return runStartup(app, args);
    return fail(QStringLiteral("unknown scenario ") + scenario);
}

// ---- The driver ---------------------------------------------------------------

struct Child
{
    // Holds -1 until the process has been waited for. After that it is the exit code, or 128 plus
    // the signal's number if a signal ended the process.
    int exitCode = -1;
    double wallMs = 0;
    // For the start-up scenario, whose child reports a moment on the same clock instead of a
    // duration.
    double spawnedAtRealtimeMs = 0;
    QByteArray out;
};

// For the driver: ends the whole benchmark with code 1, as a series with a failed run in it could
// not be compared.
[[noreturn]] void die(const QString &why)
{
    std::fprintf(stderr, "bench: %s\n", why.toUtf8().constData());
    std::exit(1);
}

// Runs a process with stdin from a file and stderr appended to a log; the
// clocks start just before the spawn.
Child spawnProcess(const QStringList &args, const QStringList &env, const QString &stdinPath, const QString &logPath)
{
    // These own the characters that argv and envp point to, so they have to live until the spawn.
    // The pointers are taken in a second pass, once all the strings are in place.
    std::vector<QByteArray> argBytes, envBytes;
    for (const QString &a : args)
        argBytes.push_back(QFile::encodeName(a));
    for (const QString &e : env)
        envBytes.push_back(e.toLocal8Bit());
    std::vector<char *> argv, envp;
    for (QByteArray &a : argBytes)
        argv.push_back(a.data());
    // posix_spawn finds the end of both lists by a null pointer.
    argv.push_back(nullptr);
    for (QByteArray &e : envBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipeFds[2];
    // With O_CLOEXEC the child loses both original pipe ends when it executes the program. The
    // copy that dup2 puts on descriptor 1 does not inherit the flag and stays open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        die(QStringLiteral("pipe failed"));
    // Without a script the child reads from /dev/null, so it meets the end of the input at once
    // and cannot wait for the terminal.
    const QByteArray in = QFile::encodeName(stdinPath.isEmpty() ? QStringLiteral("/dev/null") : stdinPath);
    const QByteArray log = QFile::encodeName(logPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions are carried out in the child, in the order added: standard input from the file,
    // standard output into the pipe, and errors appended to the log, so that it collects the
    // output of all the runs.
    posix_spawn_file_actions_addopen(&actions, 0, in.constData(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);

    Child child;
    pid_t pid = 0;
    child.spawnedAtRealtimeMs = realtimeMs();
    const double start = monotonicMs();
    // posix_spawn does not search PATH, so the first argument has to be a path to the program, as
    // in "/bin/cp".
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must be closed: while it is open, read() would not report
    // the end of the output even after the child had gone.
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        die(QStringLiteral("cannot start %1").arg(args.first()));
    }
    char buffer[65536];
    // Reads the output to its end before waiting for the process. The other way round, a child
    // with more output than the pipe holds would block, and the two would wait for each other.
    for (;;) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        // An interrupted read is tried again; the end of the data and other errors both leave the
        // loop.
        if (n > 0)
            child.out.append(buffer, int(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(pipeFds[0]);
    int status = 0;
    // Repeats the wait if a signal interrupts it, so that the status is filled in before it is
    // read below.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    child.wallMs = monotonicMs() - start;
    // The shell's convention: a process ended by signal 9 gives 137.
    child.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return child;
}

// Collects the key=value pairs of all lines that start with "BENCH " and skips other output. If a
// key comes up twice, the later value replaces the earlier one.
QMap<QString, QString> benchFields(const QByteArray &out)
{
    QMap<QString, QString> fields;
    for (const QByteArray &line : out.split('\n')) {
        if (!line.startsWith("BENCH "))
            continue;
        for (const QString &pair : QString::fromUtf8(line.mid(6)).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // Splits at the first equals sign, so a value may contain further ones: "ms=12.345"
            // gives the key ms and the value 12.345.
            const int eq = pair.indexOf(QLatin1Char('='));
            fields.insert(pair.left(eq), pair.mid(eq + 1));
        }
    }
    return fields;
}

// Takes its argument by value, so sorting does not disturb the caller's order of runs. No values
// give 0. With an even number the two middle ones are averaged: 3, 1, 2 and 10 give 2.5.
double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Sample
{
    double ms = 0;
    // The process's peak resident memory in KB, from the field hwm_kb.
    long peakKb = 0;
    QMap<QString, QString> fields;
};

struct Series
{
    QString name;
    // The label of the second side in the report. writeReport() also looks for the word "shell" in
    // it to decide whether to add the shell process's wall clock.
    QString yardstick = QStringLiteral("shell statements");
    QVector<Sample> program;
    QVector<Sample> other;
    QVector<Sample> qt;   // the Qt yardstick of the window scenarios; empty elsewhere

    // Picks one number out of all samples, so that median() can serve times and memory alike.
    static QVector<double> figure(const QVector<Sample> &samples, const std::function<double(const Sample &)> &f)
    {
        QVector<double> values;
        for (const Sample &s : samples)
            values << f(s);
        return values;
    }
    double programMs() const { return median(figure(program, [](const Sample &s) { return s.ms; })); }
    double otherMs() const { return median(figure(other, [](const Sample &s) { return s.ms; })); }
    double programPeakKb() const { return median(figure(program, [](const Sample &s) { return double(s.peakKb); })); }
    double otherPeakKb() const { return median(figure(other, [](const Sample &s) { return double(s.peakKb); })); }
    double qtMs() const { return median(figure(qt, [](const Sample &s) { return s.ms; })); }
    // The quotient of the two medians, not the median of the runs' quotients. Below 1 the program
    // is the faster side; without a time for the yardstick the result is 0.
    double ratio() const { return otherMs() > 0 ? programMs() / otherMs() : 0; }
    double qtRatio() const { return qtMs() > 0 ? programMs() / qtMs() : 0; }
    // These three take the value of the last run, which suits counts and sizes that repeat from
    // run to run, but not times.
    QString programField(const QString &key) const { return program.isEmpty() ? QString() : program.last().fields.value(key); }
    QString otherField(const QString &key) const { return other.isEmpty() ? QString() : other.last().fields.value(key); }
    QString qtField(const QString &key) const { return qt.isEmpty() ? QString() : qt.last().fields.value(key); }
};

// Holds the settings, the paths and the results of one benchmark. prepare() has to come first, as
// it sets the paths and builds the stores; runAll() fills the results, and writeReport() reads
// them.
class Bench
{
public:
    QString buildDir, workDir, reportPath, notesPath;
    int runs = 7;
    QStringList only;   // scenario groups to run; empty: all, and the report is written

    void prepare();
    void runAll();
    void writeReport() const;

private:
    QString dataPath(const QString &name) const { return QDir(workDir).filePath(QStringLiteral("data/") + name); }
    QString storeFolder(int documents) const { return dataPath(QStringLiteral("store-%1").arg(documents)); }
    // One folder for a scenario and side, used again by all its runs; copyStore() empties it
    // before each new store.
    QString runFolder(const QString &scenario, const QString &side) const
    {
        return QDir(workDir).filePath(QStringLiteral("runs/%1/%2").arg(scenario, side));
    }
    QStringList childEnv(const QString &scenario);
    void copyStore(const QString &fromFolder, const QString &toFolder) const;
    Child run(const QString &scenario, const QStringList &args, const QString &stdinPath = QString());
    Sample programSample(const QString &scenario, const QStringList &args);
    Sample shellSample(const QString &scenario, const QString &folder, const QString &script);
    void sqlite(const QString &folder, const QString &scriptPath) const;
    QString sqliteScalar(const QString &folder, const QString &sql) const;

    // The measuring loop: one discarded warm-up run of each side, then runs
    // rounds, the order of the sides rotating from round to round.
    Series measure(const QString &name, const std::function<Sample()> &program, const std::function<Sample()> &other,
                   const std::function<Sample()> &qt = {});
    Sample qtSample(const QString &scenario, const QStringList &args);
    Sample childSample(const QString &scenario, const QStringList &command);

    Series importSeries();
    Series searchSeries(const SearchCase &c, int documents, const QString &store = QString());
    Series firstPageSeries(int documents);
    Series detailSeries();
    Series startupSeries();
    // The program with the covering formation-date index against a plain one.
    void indexSeries();
    // Joins both names, giving for example data/index-store-long-plain.
    QString indexStore(const QString &store, const QString &kind) const
    {
        return dataPath(QStringLiteral("index-%1-%2").arg(store, kind));
    }

    QString self, sqlite3, sqlTimer, qtYardstick, makestore, minimal, programDir;
    // Numbers the children over the whole benchmark, which is what keeps their temporary folders
    // apart.
    int childCounter = 0;
    QString importFile;
    QVector<Series> results;
    QVector<Series> indexResults;
    // Keyed by store and kind, as in "store-long/plain"; writeReport() builds the same keys to
    // read the sizes.
    QMap<QString, qint64> indexFileSizes;
    QString started;
    QString startLoad;
};

// Returns the shell's output without its final line break. Several columns come back joined by the
// shell's default separator "|", which the import's check expects.
QString Bench::sqliteScalar(const QString &folder, const QString &sql) const
{
    const Child c = spawnProcess({sqlite3, QDir(folder).filePath(QStringLiteral("shuju.db3")), sql},
                                 QProcessEnvironment::systemEnvironment().toStringList(), QString(),
                                 QDir(workDir).filePath(QStringLiteral("logs/sqlite3.log")));
    if (c.exitCode != 0)
        die(QStringLiteral("sqlite3 failed on %1: %2").arg(folder, sql));
    return QString::fromUtf8(c.out).trimmed();
}

void Bench::sqlite(const QString &folder, const QString &scriptPath) const
{
    // The script arrives on standard input. With -bail the shell stops at the first error and
    // exits with a code other than 0; without it, it would go on and leave a half-filled store.
    const Child c = spawnProcess({sqlite3, QStringLiteral("-bail"), QDir(folder).filePath(QStringLiteral("shuju.db3"))},
                                 QProcessEnvironment::systemEnvironment().toStringList(), scriptPath,
                                 QDir(workDir).filePath(QStringLiteral("logs/sqlite3.log")));
    if (c.exitCode != 0)
        die(QStringLiteral("sqlite3 failed on %1 with %2 (see logs/sqlite3.log)").arg(folder, scriptPath));
}

void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    // A short write counts as a failure too, so that no truncated script is run.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        die(QStringLiteral("cannot write ") + path);
}

void Bench::copyStore(const QString &fromFolder, const QString &toFolder) const
{
    // Removes the folder with all its contents, so nothing of the previous run is left beside the
    // new store, neither its script nor a journal. Files a run needs must therefore be written
    // after this call.
    QDir(toFolder).removeRecursively();
    QDir().mkpath(toFolder);
    const QString to = QDir(toFolder).filePath(QStringLiteral("shuju.db3"));
    if (!QFile::copy(QDir(fromFolder).filePath(QStringLiteral("shuju.db3")), to))
        die(QStringLiteral("cannot copy the store to ") + toFolder);
    // Written out before the run, so that no run pays for the copy's write-back.
    const int fd = open(QFile::encodeName(to).constData(), O_RDONLY);
    // A copy that cannot be opened here is not an error; the run then simply goes ahead without
    // the sync.
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// How busy the shared machine was: the load averages when the report is written.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QStringList parts = QString::fromLatin1(file.readAll()).split(QLatin1Char(' '));
    return QStringLiteral("%1 (1 min), %2 (5 min), %3 (15 min)").arg(parts.value(0), parts.value(1), parts.value(2));
}

void Bench::prepare()
{
    started = QDateTime::currentDateTime().toString(Qt::ISODate);
    startLoad = loadAverage();
    // The driver starts its own executable again for the program's side, with the scenario as the
    // first argument.
    self = QCoreApplication::applicationFilePath();
    minimal = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("guijiqi-bench-minimal"));
    sqlTimer = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("guijiqi-sqltimer"));
    qtYardstick = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("guijiqi-bench-qt"));
    makestore = QDir(buildDir).filePath(QStringLiteral("store/makestore"));
    programDir = QDir(buildDir).filePath(QStringLiteral("program"));
    sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty())
        die(QStringLiteral("sqlite3 is not installed"));
    // Checked before the long generation starts, so that a missing build is noticed at once.
    for (const QString &f : {makestore, minimal, sqlTimer, qtYardstick, QDir(programDir).filePath(QStringLiteral("guijiqi"))}) {
        if (!QFileInfo(f).isExecutable())
            die(f + QStringLiteral(" is missing: build first"));
    }

    // The work folder is deleted with everything in it, so it must not be one that holds anything
    // else.
    QDir(workDir).removeRecursively();
    for (const char *sub : {"data", "runs", "logs", "tmp", "xdg"})
        QDir(workDir).mkpath(QString::fromLatin1(sub));
    // A runtime folder has to be accessible to its owner alone, and Qt complains about other
    // permissions.
    QFile::setPermissions(QDir(workDir).filePath(QStringLiteral("xdg")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The stores: the program's own empty store, filled by the shell in one transaction.
    QList<int> sizes = searchSizes();
    // Makes sure the store that the import and detail scenarios copy gets built, even if its size
    // is taken out of the list of search sizes.
    if (!sizes.contains(importStoreDocuments))
        sizes << importStoreDocuments;
    for (int n : sizes) {
        std::printf("Generating %d documents ...\n", n);
        std::fflush(stdout);
        const QString folder = storeFolder(n);
        QDir().mkpath(folder);
        // makestore creates the empty store with its schema; the rows are then added by the
        // sqlite3 shell.
        const Child made = spawnProcess({makestore, QDir(folder).filePath(QStringLiteral("shuju.db3"))},
                                        QProcessEnvironment::systemEnvironment().toStringList(), QString(),
                                        QDir(workDir).filePath(QStringLiteral("logs/makestore.log")));
        if (made.exitCode != 0)
            die(QStringLiteral("makestore failed"));
        const QString script = dataPath(QStringLiteral("documents-%1.sql").arg(n));
        writeText(script, documentsSql(n, dataSeed));
        sqlite(folder, script);
    }

    std::printf("Generating %d documents with long abstracts ...\n", longAbstractDocuments);
    std::fflush(stdout);
    {
        const QString folder = dataPath(QStringLiteral("store-long"));
        QDir().mkpath(folder);
        const Child made = spawnProcess({makestore, QDir(folder).filePath(QStringLiteral("shuju.db3"))},
                                        QProcessEnvironment::systemEnvironment().toStringList(), QString(),
                                        QDir(workDir).filePath(QStringLiteral("logs/makestore.log")));
        if (made.exitCode != 0)
            die(QStringLiteral("makestore failed"));
        const QString script = dataPath(QStringLiteral("documents-long.sql"));
        // A seed of its own, so that these documents are not simply the first 300 of the other
        // stores with longer abstracts.
        writeText(script, documentsSql(longAbstractDocuments, dataSeed + 7, longAbstractLength));
        sqlite(folder, script);
    }

    // The attachment of the import, and the detail store: the 1,000 documents
    // and one more with ten attachments.
    QDir().mkpath(dataPath(QStringLiteral("attachment")));
    // The name matters as well as the contents: the import's yardstick uses the part before the
    // first dot as title and abstract, and the whole name for the attachment.
    importFile = dataPath(QStringLiteral("attachment/房产证扫描件.pdf"));
    if (!writeRandomFile(importFile, importSize, dataSeed + 1))
        die(QStringLiteral("cannot write ") + importFile);

    const QString detailFolder = dataPath(QStringLiteral("store-detail"));
    // Comes after the loop that builds the stores, as it starts from the finished one of 1,000
    // documents.
    copyStore(storeFolder(importStoreDocuments), detailFolder);
    const int key = importStoreDocuments + 1;
    QByteArray sql = "BEGIN;\n";
    sql += QStringLiteral("INSERT INTO T1 (KB02, DAORUSHIJIAN, XINGCHENGSHIJIAN, BIAOTI, ZHAIYAO) VALUES "
                          "(%1, '2024-03-02 10:15:00', '2019-07-15', '滨江花园12号房产资料汇编', "
                          "'房产证，购房合同，发票，契税，贷款');\n")
               .arg(key)
               .toUtf8();
    QDir().mkpath(dataPath(QStringLiteral("detail-files")));
    for (int i = 1; i <= detailAttachments; ++i) {
        // Pads the number to two digits, so the files run from 01 to 10 and sort by name in that
        // order.
        const QString path = dataPath(QStringLiteral("detail-files/扫描件%1.pdf").arg(i, 2, 10, QLatin1Char('0')));
        // Adding i to the seed gives the ten files different contents.
        if (!writeRandomFile(path, detailAttachmentSize, dataSeed + 100 + quint64(i)))
            die(QStringLiteral("cannot write ") + path);
        // readfile() is a function of the sqlite3 shell, not of the SQLite library: the shell
        // reads the file's bytes into the row, so the script itself stays small.
        sql += QStringLiteral("INSERT INTO T2 (KB02, WENJIANMING, SHUJULEIXING, SHUJU, BYTESIZE) VALUES "
                              "(%1, %2, NULL, readfile(%3), %4);\n")
                   .arg(key)
                   .arg(sqlLiteral(QFileInfo(path).fileName()), sqlLiteral(path))
                   .arg(detailAttachmentSize)
                   .toUtf8();
    }
    // Moves the sequence to the added document, so that a later filing would not be given its key
    // again.
    sql += "UPDATE SEQ_KB02 SET F1 = " + QByteArray::number(key) + ";\nCOMMIT;\n";
    writeText(dataPath(QStringLiteral("detail.sql")), sql);
    sqlite(detailFolder, dataPath(QStringLiteral("detail.sql")));
}

QStringList Bench::childEnv(const QString &scenario)
{
    // A TMPDIR per run: the single-instance guard lives there, so no run can
    // meet another's (or a test's) guard.
    const QString tmp = QDir(workDir).filePath(QStringLiteral("tmp/%1-%2").arg(scenario).arg(++childCounter));
    QDir().mkpath(tmp);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Windows are drawn into memory, so the runs need no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), tmp);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QDir(workDir).filePath(QStringLiteral("xdg")));
    return env.toStringList();
}

Child Bench::run(const QString &scenario, const QStringList &args, const QString &stdinPath)
{
    const QString log = QDir(workDir).filePath(QStringLiteral("logs/%1.log").arg(scenario));
    const Child c = spawnProcess(args, childEnv(scenario), stdinPath, log);
    // One failed run ends the whole benchmark, and the message names the log that has the child's
    // error output.
    if (c.exitCode != 0)
        die(QStringLiteral("%1 exited with %2 (see %3)").arg(args.join(QLatin1Char(' '))).arg(c.exitCode).arg(log));
    return c;
}

Sample Bench::programSample(const QString &scenario, const QStringList &args)
{
    // The second process enters main() with a scenario name instead of "run", and so lands in
    // childMain().
    return childSample(scenario, QStringList{self} + args);
}

// A run of the program or of the Qt yardstick, which both print "BENCH ms=...".
Sample Bench::childSample(const QString &scenario, const QStringList &command)
{
    const Child c = run(scenario, command);
    Sample s;
    s.fields = benchFields(c.out);
    // A missing time would be parsed as 0 and look like a very fast run, so it is an error.
    if (!s.fields.contains(QStringLiteral("ms")))
        die(QStringLiteral("%1: no measurement in the output of %2").arg(scenario, command.first()));
    s.ms = s.fields.value(QStringLiteral("ms")).toDouble();
    s.peakKb = s.fields.value(QStringLiteral("hwm_kb")).toLong();
    return s;
}

Sample Bench::shellSample(const QString &scenario, const QString &folder, const QString &script)
{
    // The statements through libsqlite3 on the monotonic clock: the shell's
    // .timer counts whole milliseconds only.
    const QString scriptPath = QDir(folder).filePath(QStringLiteral("script.sql"));
    // Goes into the folder of the store copy, which the caller must have made already, since
    // copyStore() would delete the script again.
    writeText(scriptPath, script.toUtf8());
    const Child c = run(scenario, {sqlTimer, QDir(folder).filePath(QStringLiteral("shuju.db3")), scriptPath});
    Sample s;
    s.fields = benchFields(c.out);
    s.ms = s.fields.value(QStringLiteral("ms")).toDouble();
    s.peakKb = s.fields.value(QStringLiteral("hwm_kb")).toLong();
    if (!s.fields.contains(QStringLiteral("ms")) || s.peakKb <= 0)
        die(QStringLiteral("%1: the statement timer reported nothing").arg(scenario));
    // Adds the process's whole duration, start and exit included, beside the time of the
    // statements alone. The report shows its median in the table of single runs.
    s.fields.insert(QStringLiteral("wall_ms"), ms(c.wallMs));
    return s;
}

Series Bench::measure(const QString &name, const std::function<Sample()> &program, const std::function<Sample()> &other,
                      const std::function<Sample()> &qt)
{
    std::printf("%s: ", name.toUtf8().constData());
    std::fflush(stdout);
    Series series;
    series.name = name;
    // Pairs the list that receives the samples with the function that produces them, so the loops
    // can treat two or three sides alike. The pointers refer to the local series and the
    // parameters, which outlive the loops.
    QVector<QPair<QVector<Sample> *, const std::function<Sample()> *>> sides{{&series.program, &program},
                                                                            {&series.other, &other}};
    if (qt)
        sides.append({&series.qt, &qt});
    // The warm-up runs: their results are dropped, but they bring the programs and stores into the
    // page cache.
    for (const auto &side : sides)
        (*side.second)();
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < sides.size(); ++k) {
            // With three sides the first round runs them in the order 0, 1, 2, the second 1, 2, 0
            // and the third 2, 0, 1. No side is thereby left with the same place in all rounds,
            // and slow changes in the machine's load are spread over them.
            const auto &side = sides.at((i + k) % sides.size());
            *side.first << (*side.second)();
        }
        std::printf(".");
        std::fflush(stdout);
    }
    std::printf(" %.2f ms against %.2f ms", series.programMs(), series.otherMs());
    if (qt)
        std::printf(" and %.2f ms (Qt)", series.qtMs());
    std::printf("\n");
    return series;
}

Sample Bench::qtSample(const QString &scenario, const QStringList &args)
{
    return childSample(scenario, QStringList{qtYardstick} + args);
}

// The statements of the store with the bound values written in as literals.
QString withLiterals(QString sql, const SearchConditions &conditions, const QDate &from, const QDate &to)
{
    // Goes down from the highest number, because ":P1" is also the beginning of ":P10": replaced
    // first, it would leave a stray 0 behind the literal.
    for (int i = conditions.patterns.size() - 1; i >= 0; --i)
        sql.replace(QStringLiteral(":P%1").arg(i), sqlLiteral(conditions.patterns.at(i)));
    sql.replace(QStringLiteral(":SQLDt1"), sqlLiteral(from.toString(Qt::ISODate)));
    sql.replace(QStringLiteral(":SQLDt2"), sqlLiteral(to.toString(Qt::ISODate)));
    return sql;
}

// The shell first reads the schema untimed, as the program has when its
// store is open; only the statements after ".timer on" count.
const char *const shellPreamble = "SELECT count(*) FROM sqlite_master;\n-- timer on\n";

Series Bench::importSeries()
{
    // The store's sequence stands at 1,000, so adding one to it, as the script does, makes 1,001
    // the new document's key.
    const int key = importStoreDocuments + 1;
    const QString base = QFileInfo(importFile).baseName();
    // The number of attachments and their total length for the new document. Both sides have to
    // show one attachment of the file's full size.
    const QString verify = QStringLiteral("SELECT count(*), sum(length(SHUJU)) FROM T2 WHERE KB02 = %1;").arg(key);
    // Two columns as the shell prints them, here "1|52428800".
    const QString expected = QStringLiteral("1|%1").arg(importSize);
    // Only the statements after the preamble are timed: the step of the key sequence, then both
    // inserts in a single transaction. The literals are written in beforehand.
    const QString script =
        QString::fromLatin1(shellPreamble)
        + QStringLiteral(" UPDATE SEQ_KB02 SET F1=F1+1 ;\nSELECT F1 FROM SEQ_KB02;\nBEGIN;\n")
        + QStringLiteral("insert into T1 (KB02, DAORUSHIJIAN, BIAOTI, ZHAIYAO, XINGCHENGSHIJIAN)             values "
                         "(%1,  datetime('now','localtime'), %2, %2, %3) ;\n")
              .arg(key)
              .arg(sqlLiteral(base), sqlLiteral(QDate::currentDate().toString(Qt::ISODate)))
        + QStringLiteral("insert into T2 (KB02, WENJIANMING, SHUJULEIXING, SHUJU, BYTESIZE)             values "
                         "(%1, %2, NULL, readfile(%3) , %4) ;\nCOMMIT;\n")
              .arg(key)
              .arg(sqlLiteral(QFileInfo(importFile).fileName()), sqlLiteral(importFile))
              .arg(importSize);

    Series s = measure(
        QStringLiteral("Import, one 50 MB attachment"),
        [&] {
            const QString folder = runFolder(QStringLiteral("import"), QStringLiteral("program"));
            copyStore(storeFolder(importStoreDocuments), folder);
            Sample sample = programSample(QStringLiteral("import"), {QStringLiteral("import"), folder, importFile});
            // Runs after the sample has been taken, so the check adds nothing to the time.
            if (sqliteScalar(folder, verify) != expected)
                die(QStringLiteral("the program's import did not store the attachment"));
            return sample;
        },
        [&] {
            const QString folder = runFolder(QStringLiteral("import"), QStringLiteral("shell"));
            copyStore(storeFolder(importStoreDocuments), folder);
            Sample sample = shellSample(QStringLiteral("import"), folder, script);
            if (sqliteScalar(folder, verify) != expected)
                die(QStringLiteral("the shell's import did not store the attachment"));
            return sample;
        });
    return s;
}

Series Bench::searchSeries(const SearchCase &c, int documents, const QString &store)
{
    // A store given by the caller takes the place of the one built for that number of documents;
    // the number is then used for names alone.
    const QString storeDir = store.isEmpty() ? storeFolder(documents) : store;
    // The conditions come from the same function that the first-page run uses, so the yardstick's
    // statements are not written out a second time here.
    const SearchConditions conditions = searchConditions(documentDateRangeSql(), c.title, c.abstract);
    const QString countSql =
        withLiterals(QStringLiteral("SELECT COUNT(*) AS SL FROM T1 ") + conditions.sql, conditions, c.from, c.to);
    // Has the sort order added and ends at the size of one page. Without the LIMIT the yardstick
    // would read the complete result, which the grid does not.
    const QString resultSql = withLiterals(documentSelectSql() + conditions.sql
                                               + QStringLiteral(" ORDER BY [T1].[XINGCHENGSHIJIAN] DESC "),
                                           conditions, c.from, c.to)
                              + QStringLiteral("LIMIT %1").arg(firstPageRows);
    // The count has to come first, since the check below reads the first line of the timer's
    // output as the count.
    const QString script = QString::fromLatin1(shellPreamble) + countSql + QStringLiteral(";\n")
                           + resultSql + QStringLiteral(";\n");
    const QString scenario = QStringLiteral("search-%1-%2").arg(c.id).arg(documents);

    Series s = measure(
        QStringLiteral("%1, %L2 documents").arg(c.name).arg(documents),
        [&] {
            const QString folder = runFolder(scenario, QStringLiteral("program"));
            copyStore(storeDir, folder);
            return programSample(scenario, {QStringLiteral("search"), folder, c.from.toString(Qt::ISODate),
                                            c.to.toString(Qt::ISODate), c.title, c.abstract});
        },
        [&] {
            const QString folder = runFolder(scenario, QStringLiteral("shell"));
            copyStore(storeDir, folder);
            return shellSample(scenario, folder, script);
        },
        [&] {
            const QString folder = runFolder(scenario, QStringLiteral("qt"));
            copyStore(storeDir, folder);
            return qtSample(scenario, {QStringLiteral("search"), folder, c.from.toString(Qt::ISODate),
                                       c.to.toString(Qt::ISODate), c.title, c.abstract});
        });
    // The compared times mean something only if the sides found the same documents. The counts of
    // the last runs are compared, the program first with the Qt yardstick and then with the
    // shell's statements.
    if (s.programField(QStringLiteral("count")) != s.qtField(QStringLiteral("count")))
        die(QStringLiteral("%1: the program counted %2, the Qt yardstick %3")
                .arg(scenario, s.programField(QStringLiteral("count")), s.qtField(QStringLiteral("count"))));
    if (s.programField(QStringLiteral("count")) != s.otherField(QStringLiteral("first_line")))
        die(QStringLiteral("%1: the program counted %2, the shell %3")
                .arg(scenario, s.programField(QStringLiteral("count")), s.otherField(QStringLiteral("first_line"))));
    return s;
}

Series Bench::firstPageSeries(int documents)
{
    const SearchCase &c = firstPageSearch();
    const SearchConditions conditions = searchConditions(documentDateRangeSql(), QString(), QString());
    // The result query alone, without the count, as the program's side of this scenario does not
    // count either.
    const QString resultSql = withLiterals(documentSelectSql() + conditions.sql
                                               + QStringLiteral(" ORDER BY [T1].[XINGCHENGSHIJIAN] DESC "),
                                           conditions, c.from, c.to)
                              + QStringLiteral("LIMIT %1").arg(firstPageRows);
    const QString script =
        QString::fromLatin1(shellPreamble) + resultSql + QStringLiteral(";\n");
    const QString scenario = QStringLiteral("firstpage-%1").arg(documents);
    // Passes no Qt side, so the report shows dashes in the columns for the Qt yardstick.
    return measure(
        QStringLiteral("%1, %L2 documents").arg(c.name).arg(documents),
        [&] {
            const QString folder = runFolder(scenario, QStringLiteral("program"));
            copyStore(storeFolder(documents), folder);
            return programSample(scenario, {QStringLiteral("firstpage"), folder, c.from.toString(Qt::ISODate),
                                            c.to.toString(Qt::ISODate)});
        },
        [&] {
            const QString folder = runFolder(scenario, QStringLiteral("shell"));
            copyStore(storeFolder(documents), folder);
            return shellSample(scenario, folder, script);
        });
}

Series Bench::detailSeries()
{
    // prepare() gave the document with the attachments this key, the one after the generated
    // documents.
    const int key = importStoreDocuments + 1;
    // One statement for the document and one for its list of attachments, both with the key
    // written in as a literal.
    const QString script =
        QString::fromLatin1(shellPreamble)
        + QStringLiteral("SELECT [T1].[KB02], [T1].[DAORUSHIJIAN], [T1].[XINGCHENGSHIJIAN] , [T1].[BIAOTI],  "
                         "[T1].[ZHAIYAO]              FROM   [T1] WHERE [T1].[KB02] = %1 ;\n")
              .arg(key)
        + attachmentSqlTemplate().arg(key) + QStringLiteral(";\n");
    Series s = measure(
        QStringLiteral("Detail dialog, 10 attachments of 5 MB"),
        [&] {
            const QString folder = runFolder(QStringLiteral("detail"), QStringLiteral("program"));
            copyStore(dataPath(QStringLiteral("store-detail")), folder);
            return programSample(QStringLiteral("detail"), {QStringLiteral("detail"), folder, QString::number(key)});
        },
        [&] {
            const QString folder = runFolder(QStringLiteral("detail"), QStringLiteral("shell"));
            copyStore(dataPath(QStringLiteral("store-detail")), folder);
            return shellSample(QStringLiteral("detail"), folder, script);
        },
        [&] {
            const QString folder = runFolder(QStringLiteral("detail"), QStringLiteral("qt"));
            copyStore(dataPath(QStringLiteral("store-detail")), folder);
            return qtSample(QStringLiteral("detail"), {QStringLiteral("detail"), folder, QString::number(key)});
        });
    // Fewer rows would mean less work and a misleadingly short time, so the series is refused.
    if (s.programField(QStringLiteral("rows")) != QString::number(detailAttachments))
        die(QStringLiteral("the detail dialog did not list the ten attachments"));
    return s;
}

Series Bench::startupSeries()
{
    // A copy of the program folder with the 100,000-document store; the
    // warm-up run creates the store's AA10A1 row, as any first start does.
    const QString folder = runFolder(QStringLiteral("startup"), QStringLiteral("program"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const Child copied = spawnProcess({QStringLiteral("/bin/cp"), QStringLiteral("-a"), programDir + QStringLiteral("/."), folder},
                                      QProcessEnvironment::systemEnvironment().toStringList(), QString(),
                                      QDir(workDir).filePath(QStringLiteral("logs/startup.log")));
    if (copied.exitCode != 0)
        die(QStringLiteral("cannot copy the program folder"));
    QFile::remove(QDir(folder).filePath(QStringLiteral("shuju.db3")));
    copyStore(storeFolder(searchSizes().last()), folder);

    // Computes the time from the stamps of two processes: spawned at 1,000 ms and idle at 1,350 ms
    // makes 350 ms. Loading the executable is thus included, which a clock inside the child would
    // miss.
    const auto idleSample = [this](const QStringList &args) {
        const Child c = run(QStringLiteral("startup"), args);
        Sample s;
        s.fields = benchFields(c.out);
        if (!s.fields.contains(QStringLiteral("idle_realtime_ms")))
            die(QStringLiteral("start-up: no idle stamp in the output of ") + args.first());
        s.ms = s.fields.value(QStringLiteral("idle_realtime_ms")).toDouble() - c.spawnedAtRealtimeMs;
        s.peakKb = s.fields.value(QStringLiteral("hwm_kb")).toLong();
        return s;
    };
    // Runs the three sides in the shared folder or without one. Unlike the other scenarios, the
    // program does not get a fresh store for each run.
    Series s = measure(
        QStringLiteral("Start-up to the idle main window"),
        [&] { return idleSample({self, QStringLiteral("startup"), folder}); },
        [&] { return idleSample({minimal}); },
        [&] { return idleSample({qtYardstick, QStringLiteral("startup")}); });
    // Without the word "shell" in the label, the report leaves out the shell's wall clock for this
    // series.
    s.yardstick = QStringLiteral("empty QMainWindow");
    return s;
}

void Bench::indexSeries()
{
    // Both variants rebuilt by VACUUM, so that the file sizes compare.
    const QStringList stores{QStringLiteral("store-%1").arg(searchSizes().last()), QStringLiteral("store-long")};
    for (const QString &store : stores) {
        for (const QString &kind : {QStringLiteral("covering"), QStringLiteral("plain")}) {
            const QString folder = indexStore(store, kind);
            copyStore(dataPath(store), folder);
            const QString script = QDir(folder).filePath(QStringLiteral("index.sql"));
            // The plain index takes the name of the covering one, so the two stores differ in the
            // index's columns alone.
            writeText(script, kind == QLatin1String("plain")
                                  ? "DROP INDEX T1_XINGCHENGSHIJIAN;\nCREATE INDEX T1_XINGCHENGSHIJIAN ON T1 (XINGCHENGSHIJIAN);\nVACUUM;\n"
                                  : "VACUUM;\n");
            sqlite(folder, script);
            // Measured after the VACUUM, which rebuilds the file without free pages.
            indexFileSizes.insert(store + QLatin1Char('/') + kind,
                                  QFileInfo(QDir(folder).filePath(QStringLiteral("shuju.db3"))).size());
        }
    }
    // One comparison: the store to copy, its name in the report, and the arguments of the run with
    // the folder still missing.
    struct IndexCase
    {
        QString store;
        QString name;
        QStringList args;
    };
    const auto searchArgs = [](const SearchCase &c) {
        return QStringList{QStringLiteral("search"), c.from.toString(Qt::ISODate), c.to.toString(Qt::ISODate), c.title,
                           c.abstract};
    };
    const QString large = stores.first();
    const QList<IndexCase> cases{
        {large, firstPageSearch().name + QStringLiteral(", %L1 documents").arg(searchSizes().last()),
         {QStringLiteral("firstpage"), firstPageSearch().from.toString(Qt::ISODate),
          firstPageSearch().to.toString(Qt::ISODate)}},
        {large, dateSearch().name + QStringLiteral(", %L1 documents").arg(searchSizes().last()), searchArgs(dateSearch())},
        {large, fragmentSearch().name + QStringLiteral(", %L1 documents").arg(searchSizes().last()),
         searchArgs(fragmentSearch())},
        {QStringLiteral("store-long"), longDateSearch().name, searchArgs(longDateSearch())},
        {QStringLiteral("store-long"), longFragmentSearch().name, searchArgs(longFragmentSearch())},
    };
    for (const IndexCase &c : cases) {
        const auto sample = [&](const QString &kind) {
            const QString folder = runFolder(QStringLiteral("index"), kind);
            copyStore(indexStore(c.store, kind), folder);
            QStringList args = c.args;
            // The folder is the first argument after the scenario's name. It is put in here,
            // because it depends on the kind of index.
            args.insert(1, folder);
            return programSample(QStringLiteral("index"), args);
        };
        // Both sides are the program itself: the covering index takes the program's place and the
        // plain one the yardstick's, so a ratio below 1 speaks for the covering index.
        // writeReport() cuts the prefix "Index: " off again.
        Series s = measure(QStringLiteral("Index: ") + c.name, [&] { return sample(QStringLiteral("covering")); },
                           [&] { return sample(QStringLiteral("plain")); });
        s.yardstick = QStringLiteral("plain date index");
        indexResults << s;
    }
}

void Bench::runAll()
{
    // An empty list of groups selects everything.
    const auto wanted = [this](const char *group) { return only.isEmpty() || only.contains(QLatin1String(group)); };
    if (wanted("import"))
        results << importSeries();
    if (wanted("search")) {
        for (const SearchCase *c : {&dateSearch(), &fragmentSearch()}) {
            // Adds the sizes from small to large, which is also the order of the rows in the
            // report.
            for (int n : searchSizes())
                results << searchSeries(*c, n);
        }
    }
    if (wanted("firstpage")) {
        for (int n : searchSizes())
            results << firstPageSeries(n);
    }
    if (wanted("long")) {
        // Gives the folder explicitly, as this store is named by its kind and not by its number of
        // documents.
        for (const SearchCase *c : {&longDateSearch(), &longFragmentSearch()})
            results << searchSeries(*c, longAbstractDocuments, dataPath(QStringLiteral("store-long")));
    }
    if (wanted("detail"))
        results << detailSeries();
    if (wanted("startup"))
        results << startupSeries();
    // Fills a list of its own, since these series compare two forms of the program and have a
    // separate table.
    if (wanted("index"))
        indexSeries();
}

QString number(double value, int decimals = 1)
{
    return QString::number(value, 'f', decimals);
}

QString ratioText(const Series &s)
{
    // A dash where ratio() would return 0, so that a missing yardstick does not read as an
    // endlessly fast program.
    if (s.otherMs() <= 0)
        return QStringLiteral("—");
    return QString::number(s.ratio(), 'f', 2) + QStringLiteral("×");
}

// Takes KB and gives MiB: 51,200 gives "50.0".
QString mib(double kb)
{
    return number(kb / 1024.0, 1);
}

// Finds the first line that starts with the prefix and returns what follows its colon, trimmed:
// "MemTotal:  16777216 kB" gives "16777216 kB". An unreadable file or a missing line gives an
// empty string.
QString firstLine(const QString &path, const QString &prefix)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(prefix.toLatin1()))
            return QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
    }
    return QString();
}

QString sqliteLibraryVersion()
{
    QString version;
    {
        // The block ends the lives of the connection and the query before removeDatabase() below,
        // which would otherwise warn that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-version"));
        // A database in memory is enough, as only the version of the library behind the driver is
        // asked for.
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT sqlite_version()")) && query.next())
                version = query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-version"));
    return version;
}

void Bench::writeReport() const
{
    // Returns a reference to the first series whose name starts with the prefix, and ends the
    // program if there is none. The report thus needs a run of all groups, which driverMain() sees
    // to.
    const auto find = [this](const QString &prefix) -> const Series & {
        for (const Series &s : results) {
            if (s.name.startsWith(prefix))
                return s;
        }
        die(QStringLiteral("no series ") + prefix);
    };
    const auto verdict = [](bool met) { return met ? QStringLiteral("yes") : QStringLiteral("**no**"); };

    QString table;
    // QTextStream reads a plain char string as Latin-1, so pieces with characters such as × or ≤
    // are written as QStringLiteral.
    QTextStream out(&table);
    out << QStringLiteral("| Scenario | Program (median) | Yardstick (median) | Program / yardstick | Target | Met | "
                          "Qt yardstick (median) | Program / Qt yardstick | Target ≤ 1.2× Qt met | Program peak RSS | "
                          "Yardstick peak RSS |\n");
    out << "|---|---:|---:|---:|---|---|---:|---:|---|---:|---:|\n";
    const int largest = searchSizes().last();
    // The base for the growth of the first page. The blank after the number matters: in a locale
    // without digit grouping "1000" would also match the start of "10000".
    const Series &firstSmall = find(firstPageSearch().name + QStringLiteral(", %L1 ").arg(searchSizes().first()));
    for (const Series &s : results) {
        // Stays a dash for the series without a target, such as the searches in the smaller
        // stores.
        QString target = QStringLiteral("—");
        QString met = QStringLiteral("—");
        if (s.name.startsWith(QStringLiteral("Import"))) {
            target = QStringLiteral("≤ 1.3×");
            met = verdict(s.ratio() <= 1.3);
        } else if ((s.name.startsWith(QStringLiteral("Search")) && s.name.endsWith(QStringLiteral("%L1 documents").arg(largest)))
                   || s.name.startsWith(QStringLiteral("Long abstracts"))) {
            target = QStringLiteral("≤ 1.5×");
            met = verdict(s.ratio() <= 1.5);
        } else if (s.name.startsWith(QStringLiteral("Date range")) && s.name.endsWith(QStringLiteral("%L1 documents").arg(largest))) {
            // Compares the program with itself on the smallest store: 3.0 ms against 2.5 ms is
            // 1.20×, within the limit. On a page of fixed size, a higher figure shows that the
            // time depends on the size of the store.
            const double growth = s.programMs() / firstSmall.programMs();
            target = QStringLiteral("no growth: %1× the %L2-document page (≤ 1.5×)").arg(number(growth, 2)).arg(searchSizes().first());
            met = verdict(growth <= 1.5);
        } else if (s.name.startsWith(QStringLiteral("Detail")) || s.name.startsWith(QStringLiteral("Start-up"))) {
            target = QStringLiteral("≤ 1.5×");
            met = verdict(s.ratio() <= 1.5);
        }
        out << "| " << s.name << " | " << number(s.programMs(), 2) << " ms | " << number(s.otherMs(), 2) << " ms ("
            << s.yardstick << ") | " << ratioText(s) << " | " << target << " | " << met << " | ";
        // Three dashes keep the number of columns the same for the series that have no Qt side.
        if (s.qt.isEmpty())
            out << QStringLiteral("— | — | — | ");
        else
            out << number(s.qtMs(), 2) << " ms | " << number(s.qtRatio(), 2) << QStringLiteral("× | ")
                << verdict(s.qtRatio() <= 1.2) << " | ";
        out << mib(s.programPeakKb()) << " MiB | " << mib(s.otherPeakKb()) << " MiB |\n";
    }
    const Series &import = find(QStringLiteral("Import"));
    QVector<double> above;
    // Each run's peak is set against the idle memory of the same process, and the median is taken
    // of these differences.
    for (const Sample &p : import.program)
        above << double(p.peakKb - p.fields.value(QStringLiteral("idle_kb")).toLong());
    const double aboveKb = median(above);
    // Converts KB to bytes before dividing: 60,000 KB above the idle window are 61,440,000 bytes,
    // which is 1.17× the attachment of 52,428,800 bytes.
    const double perAttachment = aboveKb * 1024.0 / double(importSize);
    // Not a series but a derived figure, laid out by hand to fill the same eleven columns as the
    // rows above.
    out << "| Import: peak memory above the idle window's RSS | " << mib(aboveKb) << " MiB | "
        << mib(double(importSize) / 1024.0) << " MiB attachment | " << number(perAttachment, 2)
        << QStringLiteral("× the attachment | ≤ 2.5× | ") << verdict(perAttachment <= 2.5) << QStringLiteral(" | — | — | — | ")
        << mib(import.programPeakKb()) << QStringLiteral(" MiB | — |\n");

    QString detail;
    QTextStream d(&detail);
    d << "| Scenario | Program runs (ms) | Yardstick runs (ms) | Qt yardstick runs (ms) | What was found |\n|---|---|---|---|---|\n";
    for (const Series &s : results) {
        QStringList p, o, q;
        for (const Sample &x : s.program)
            p << number(x.ms, 2);
        for (const Sample &x : s.other)
            o << number(x.ms, 2);
        for (const Sample &x : s.qt)
            q << number(x.ms, 2);
        QString found;
        // The statements' time leaves out the start of the process, so the whole duration is given
        // as well, for the series measured against the shell.
        if (s.yardstick.contains(QLatin1String("shell"))) {
            QVector<double> walls;
            for (const Sample &x : s.other)
                walls << x.fields.value(QStringLiteral("wall_ms")).toDouble();
            found = QStringLiteral("shell process wall clock %1 ms; ").arg(number(median(walls)));
        }
        // Chosen by the same name prefixes as the targets, since each kind of run reports other
        // fields. Start-up has none to add here.
        if (s.name.startsWith(QStringLiteral("Search")) || s.name.startsWith(QStringLiteral("Long abstracts")))
            found += QStringLiteral("count %1, %2 rows in the grid (shell: count %3); title column %4 px, abstract column %5 px")
                        .arg(s.programField(QStringLiteral("count")), s.programField(QStringLiteral("rows")),
                             s.otherField(QStringLiteral("first_line")), s.programField(QStringLiteral("title_width")),
                             s.programField(QStringLiteral("abstract_width")));
        else if (s.name.startsWith(QStringLiteral("Date range")))
            found += QStringLiteral("%1 rows in the model").arg(s.programField(QStringLiteral("rows")));
        else if (s.name.startsWith(QStringLiteral("Detail")))
            found += QStringLiteral("%1 attachments, %2 bytes held in the grid's model; constructed after %3 ms (last run)")
                        .arg(s.programField(QStringLiteral("rows")), s.programField(QStringLiteral("bytes")),
                             s.programField(QStringLiteral("construct_ms")));
        else if (s.name.startsWith(QStringLiteral("Import")))
            found += QStringLiteral("idle window %1 MiB; click returned after %2 ms (last run)")
                        .arg(mib(s.programField(QStringLiteral("idle_kb")).toDouble()),
                             s.programField(QStringLiteral("click_end_ms")));
        // sized_ms is optional in the Qt yardstick's output, so the last sample is asked whether
        // it is there.
        if (!s.qt.isEmpty() && s.qt.last().fields.contains(QStringLiteral("sized_ms"))) {
            QVector<double> sized;
            for (const Sample &x : s.qt)
                sized << x.fields.value(QStringLiteral("sized_ms")).toDouble();
            found += QStringLiteral("; Qt yardstick with Qt's own resizeColumnsToContents added: %1 ms").arg(number(median(sized), 2));
        }
        d << "| " << s.name << " | " << p.join(QStringLiteral(", ")) << " | " << o.join(QStringLiteral(", ")) << " | "
          << (q.isEmpty() ? QStringLiteral("—") : q.join(QStringLiteral(", "))) << " | " << found << " |\n";
    }

    const QString cpu = firstLine(QStringLiteral("/proc/cpuinfo"), QStringLiteral("model name"));
    const QString ram = firstLine(QStringLiteral("/proc/meminfo"), QStringLiteral("MemTotal"));
    // Asks the shell for its version, since it can be built with another SQLite than Qt's driver;
    // both are named in the report.
    const Child shellVersion = spawnProcess({sqlite3, QStringLiteral("--version")},
                                            QProcessEnvironment::systemEnvironment().toStringList(), QString(),
                                            QStringLiteral("/dev/null"));

    QString text;
    QTextStream r(&text);
    r << "# Benchmarks\n\n";
    r << "Generated by `./bench.sh` (bench/guijiqi-bench.cpp); the notes below the tables are bench/benchmarks-notes.md.\n\n";
    r << "## Machine and run\n\n";
    r << "| | |\n|---|---|\n";
    r << "| Date | " << started << " |\n";
    r << "| CPU | " << cpu << " |\n";
    r << "| Processors (nproc) | " << sysconf(_SC_NPROCESSORS_ONLN) << " |\n";
    // MemTotal is given in KB, and the first word is the number: 16,777,216 KB divided by
    // 1,048,576 gives 16.0 GiB.
    r << "| RAM | " << QString::number(ram.split(QLatin1Char(' ')).value(0).toDouble() / 1048576.0, 'f', 1) << " GiB |\n";
    r << "| System | " << QSysInfo::prettyProductName() << ", kernel " << QSysInfo::kernelVersion() << " |\n";
    r << "| Build | " << BENCH_BUILD_TYPE << ", g++ " << __VERSION__ << ", Qt " << qVersion() << " |\n";
    r << "| SQLite | QSQLITE driver " << sqliteLibraryVersion() << "; shell "
      << QString::fromUtf8(shellVersion.out).section(QLatin1Char(' '), 0, 0) << " |\n";
    r << "| Runs | " << runs << " measured runs per scenario and side after one discarded warm-up run of each; medians |\n";
    r << "| Load average | at the start " << startLoad << "; at the end " << loadAverage() << " |\n\n";
    // The table can be used without a flush, because a QTextStream on a QString appends to it
    // directly.
    r << "## Results\n\n" << table << "\n";
    r << "## Formation-date index: covering against plain\n\n";
    r << "The program's figures with the covering index of store/schema.sql, (XINGCHENGSHIJIAN, DAORUSHIJIAN, BIAOTI, "
         "ZHAIYAO), and with a plain index on XINGCHENGSHIJIAN alone, each on a VACUUMed copy of the same store.\n\n";
    r << "| Scenario | Covering (median) | Plain (median) | Covering / plain |\n|---|---:|---:|---:|\n";
    // mid(7) takes off the prefix "Index: " that indexSeries() put before the names.
    for (const Series &s : indexResults)
        r << "| " << s.name.mid(7) << " | " << number(s.programMs(), 2) << " ms | " << number(s.otherMs(), 2) << " ms | "
          << number(s.ratio(), 2) << QStringLiteral("× |\n");
    for (const QString &store : {QStringLiteral("store-%1").arg(searchSizes().last()), QStringLiteral("store-long")}) {
        // File sizes are shown in units of a million bytes, unlike the MiB of the memory figures.
        // A store without a recorded size gets no row.
        const double covering = double(indexFileSizes.value(store + QStringLiteral("/covering")));
        const double plain = double(indexFileSizes.value(store + QStringLiteral("/plain")));
        if (plain > 0)
            r << "| File size, " << store << " | " << number(covering / 1e6, 1) << " MB | " << number(plain / 1e6, 1)
              << " MB | " << number(covering / plain, 2) << QStringLiteral("× |\n");
    }
    r << "\n";
    r << "## Every run\n\n" << detail << "\n";
    QFile notes(notesPath);
    // The notes are optional: if the file cannot be opened, the report ends with the table of
    // runs.
    if (notes.open(QIODevice::ReadOnly))
        r << QString::fromUtf8(notes.readAll());

    // Written in one piece at the end, so an earlier failure leaves an existing report untouched.
    // The terminal gets the table of results alone.
    writeText(reportPath, text.toUtf8());
    std::printf("\n%s\n", table.toUtf8().constData());
}

int driverMain(int argc, char **argv)
{
    // The driver shows no window and so needs no display; the children create a QApplication of
    // their own.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("run"), QStringLiteral("run the benchmark"));
    const QCommandLineOption build(QStringLiteral("build"), QStringLiteral("build folder"), QStringLiteral("dir"));
    const QCommandLineOption work(QStringLiteral("work"), QStringLiteral("work folder (emptied)"), QStringLiteral("dir"));
    const QCommandLineOption reportFile(QStringLiteral("report"), QStringLiteral("report to write"), QStringLiteral("file"));
    const QCommandLineOption notes(QStringLiteral("notes"), QStringLiteral("notes appended to the report"), QStringLiteral("file"));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("measured runs per scenario"), QStringLiteral("n"), QStringLiteral("7"));
    const QCommandLineOption only(QStringLiteral("only"),
                                  QStringLiteral("run only these groups (import,search,firstpage,long,detail,startup,index) and "
                                                 "print their figures; no report"),
                                  QStringLiteral("groups"));
    parser.addOptions({build, work, reportFile, notes, runs, only});
    parser.process(app);
    // The notes, the number of runs and the groups can be left out. Without one of the other three
    // options the help is printed and the program ends with code 2.
    if (!parser.isSet(build) || !parser.isSet(work) || !parser.isSet(reportFile))
        parser.showHelp(2);

    Bench bench;
    // Made absolute because paths built from it are handed on to the child processes and written
    // into SQL scripts.
    bench.buildDir = QFileInfo(parser.value(build)).absoluteFilePath();
    bench.workDir = QFileInfo(parser.value(work)).absoluteFilePath();
    bench.reportPath = parser.value(reportFile);
    bench.notesPath = parser.value(notes);
    // At least five runs are made whatever is asked for. A value that is not a number parses as 0
    // and so gives five as well.
    bench.runs = std::max(5, parser.value(runs).toInt());
    bench.only = parser.value(only).split(QLatin1Char(','), Qt::SkipEmptyParts);
    bench.prepare();
    bench.runAll();
    // writeReport() looks up series by name and would stop at a group that was not run, so a
    // selection of groups just prints its figures.
    if (bench.only.isEmpty())
        bench.writeReport();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Decided before a Qt application object exists, since the driver and the children need
    // different kinds. "run" is the driver; any other first argument is taken as a scenario.
    if (argc > 1 && qstrcmp(argv[1], "run") == 0)
        return driverMain(argc, argv);
    return childMain(argc, argv);
}
