// The main window's widget set: names, classes, places and settings that the
// slots and the user rely on, and the state the window opens in.

#include "testmain.h"
#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "version.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

// Compares a freshly built main window with written-down expectations: a table of widgets gives
// one test row each, and further tests cover layouts, rich texts, opening state, keyboard and
// mouse behaviour, slots and the about box. The widget table is used twice, as data for the
// per-widget check and as the expected focus order, so its row order carries meaning. init() makes
// a new window through the fixture before each row and cleanup() drops it, so widget state does
// not carry over. Tests that depend on focus, mouse input or a dialog first show the window and
// wait until it is active. The metatype declared here lets a date section travel as a test data
// column.
Q_DECLARE_METATYPE(QDateTimeEdit::Section)

namespace {

using Props = QVariantMap;

// What one widget must look like. The pointers refer to string literals, so copies of a row need
// no ownership.
struct WidgetRow
{
    // Object name; it is also the data tag, from which widgetTree() looks the widget up again, so
    // it has to be unique in the table.
    const char *name;
    // Compared exactly with the meta-object's class name, so a subclass with its own Q_OBJECT does
    // not pass even though findChild() would return it.
    const char *className;
    const char *parent;
    QRect geometry;   // null for widgets placed by a layout
    // Checked in key order, since QVariantMap sorts its keys; for label_2 that means pixmapSize
    // comes before scaledContents and text.
    Props props;
};

QSizePolicy policy(QSizePolicy::Policy h, QSizePolicy::Policy v)
{
    return QSizePolicy(h, v);
}

Props dateEditProps(bool yearFirst)
{
    // The minimum and maximum are checked with their time parts as well, so a range that starts
    // later than midnight or ends before 23:59:59 on the bounding day is a failure. The correction
    // mode is cast to int to match the integer branch of sameValue().
    Props p{
        {"displayFormat", QStringLiteral("yyyy-MM-dd")},
        {"minimumDate", QDate(1949, 10, 1)},
        {"minimumDateTime", QDateTime(QDate(1949, 10, 1), QTime(0, 0))},
        {"maximumDateTime", QDateTime(QDate(2100, 12, 31), QTime(23, 59, 59))},
        {"correctionMode", int(QAbstractSpinBox::CorrectToNearestValue)},
        {"calendarPopup", false},
    };
    // With false the current section is left unchecked; it is not required to be something other
    // than the year.
    if (yearFirst)
        p.insert("currentSection", int(QDateTimeEdit::YearSection));
    return p;
}

Props lineEditProps(const QString &placeholder, int maxLength)
{
    // A length of 32767 is Qt's own default, so the two search fields are expected to have no
    // limit of their own, while the title field passes 100.
    return {{"placeholderText", placeholder}, {"clearButtonEnabled", true},
            {"readOnly", false}, {"maxLength", maxLength}};
}

Props text(const QString &caption)
{
    return {{"text", caption}};
}

// Every named widget, in the order the window creates it (which is also the
// keyboard focus order). Keys that are not Qt properties are read by fact().
const QVector<WidgetRow> &widgetRows()
{
    // Built on the first call and shared by reference afterwards. Geometries are relative to the
    // parent named in the row, as QWidget::geometry() is. Enum and flag values are cast to int so
    // that sameValue() compares them as numbers. Moving the row of a widget that accepts Tab focus
    // also changes what focusFollowsCreationOrder() expects.
    static const QVector<WidgetRow> rows{
        {"label", "QLabel", "centralwidget", {}, {}},
        {"tabWidget", "QTabWidget", "centralwidget", {},
         {{"tabShape", int(QTabWidget::Triangular)}, {"count", 3}}},

        {"widget", "QWidget", "tab_JianSuo", {},
         {{"sizePolicy", policy(QSizePolicy::Preferred, QSizePolicy::Fixed)}, {"minimumHeight", 196}}},
        {"groupBox", "QGroupBox", "widget", {10, 10, 941, 140}, {{"title", QStringLiteral("查询组合条件")}}},
        {"dateEdit_Dt1", "QDateEdit", "groupBox", {130, 28, 141, 32}, dateEditProps(true)},
        {"dateEdit_Dt2", "QDateEdit", "groupBox", {130, 66, 141, 32}, dateEditProps(false)},
        {"label_YiZhu_13", "QLabel", "groupBox", {10, 28, 119, 32}, text("起始形成日期")},
        {"label_YiZhu_14", "QLabel", "groupBox", {10, 66, 119, 32}, text("截止形成日期")},
        {"label_YiZhu_15", "QLabel", "groupBox", {280, 30, 121, 32}, text("指定标题信息")},
        {"lineEdit_BiaoTi", "QLineEdit", "groupBox", {410, 30, 401, 32},
         lineEditProps(QStringLiteral("输入单个词汇片段模糊查询"), 32767)},
        {"label_YiZhu_18", "QLabel", "groupBox", {280, 66, 121, 32}, text("指定摘要信息")},
        {"lineEdit_ZhaiYao", "QLineEdit", "groupBox", {410, 70, 401, 32},
         lineEditProps(QStringLiteral("输入单个或多个摘要片断查询 用 + 连接"), 32767)},
        {"checkBox_FuJianNeiRong", "QCheckBox", "groupBox", {410, 106, 300, 29},
         text("同时在附件内容中查找摘要片段")},
        {"label_FuJianDaiTiQu", "QLabel", "groupBox", {10, 106, 390, 29}, text("")},
        {"pushButton_ChaXun_ZhiXing_ShouFeiDanChaXun", "QPushButton", "groupBox", {830, 30, 95, 32},
         text("执行查询")},
        {"label_ChaXunJieGuo", "QLabel", "widget", {10, 156, 271, 32}, text("查询结果(双击看明细)")},
        {"pushButton_XiuGaiFaWenRiQi", "QPushButton", "widget", {300, 156, 140, 32}, text("修改形成日期")},
        {"pushButton_XiuGaiBiaoTi", "QPushButton", "widget", {460, 156, 140, 32}, text("修改标题")},
        {"pushButton_XiuGaiZhaiYao", "QPushButton", "widget", {620, 156, 140, 32}, text("修改摘要")},
        {"pushButton_ShanChu", "QPushButton", "widget", {830, 156, 140, 32}, text("删除项目")},
        {"tableView_ShuJu", "QTableView", "tab_JianSuo", {},
         {{"sizePolicy", policy(QSizePolicy::Preferred, QSizePolicy::Preferred)},
          {"selectionBehavior", int(QAbstractItemView::SelectRows)},
          {"selectionMode", int(QAbstractItemView::SingleSelection)},
          {"alternatingRowColors", true},
          {"showGrid", true},
          {"tabKeyNavigation", false},
          {"verticalHeaderHidden", true},
          {"highlightSections", false},
          {"editTriggers", int(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked)},
          {"contextMenuPolicy", int(Qt::CustomContextMenu)}}},

        {"widget_2", "QWidget", "tab_DaoRu", {}, {}},
        {"label_YiZhu_17", "QLabel", "widget_2", {20, 10, 611, 32},
         text("1.录入标题信息(100字以内,可以自行录入，利于识别和检索)")},
        {"label_YiZhu_19", "QLabel", "widget_2", {20, 90, 621, 32},
         text("3.录入摘要信息(250字以内,可以是关键词、片段等，利于将来检索到)")},
        {"lineEdit_LuRuBiaoTi", "QLineEdit", "widget_2", {20, 50, 741, 32}, lineEditProps(QString(), 100)},
        {"label_YiZhu_20", "QLabel", "widget_2", {20, 200, 941, 32},
         text("4.添加附件资料(例如PDF文件,图片,Word,Excel,PPT,WPS文档等,单个文件50MB以内大小,可以添加多个)")},
        {"pushButton_TianJiaFuJian", "QPushButton", "widget_2", {20, 270, 95, 32}, text("添加附件")},
        {"pushButton_TiChuFuJian", "QPushButton", "widget_2", {20, 350, 95, 32}, text("剔除附件")},
        {"treeWidget", "QTreeWidget", "widget_2", {130, 240, 831, 151},
         {{"columnCount", 1},
          {"headerText", QStringLiteral("拟加入的附件列表(可以从桌面将要添加的附件直接拖到这里)")},
          {"editTriggers", int(QAbstractItemView::NoEditTriggers)},
          {"dragDropMode", int(QAbstractItemView::DropOnly)},
          {"acceptDrops", true}}},
        {"pushButton_DaoRuShuJu", "QPushButton", "widget_2", {20, 400, 261, 32}, text("5.确认导入")},
        {"textEdit_LuRuZhaiYao", "QTextEdit", "widget_2", {20, 120, 941, 71}, {{"readOnly", false}}},
        {"dateEdit_XingChengShiJian", "QDateEdit", "widget_2", {790, 50, 171, 32}, dateEditProps(true)},
        {"label_YiZhu_21", "QLabel", "widget_2", {790, 10, 171, 32}, text("2.录入形成日期")},
        {"checkBox_XingChengRiQi", "QCheckBox", "widget_2", {690, 86, 271, 30},
         text("使用附件文件最后修改日期")},

        {"textEdit", "QTextEdit", "tab", {}, {{"readOnly", true}}},
        {"widget_4", "QWidget", "tab", {},
         {{"sizePolicy", policy(QSizePolicy::Preferred, QSizePolicy::Fixed)},
          {"minimumHeight", 121}, {"maximumHeight", 121}}},
        {"label_2", "QLabel", "widget_4", {370, 10, 111, 111},
         {{"text", QString()}, {"scaledContents", true}, {"pixmapSize", QSize(430, 430)}}},
        {"label_YiZhu_22", "QLabel", "widget_4", {180, 50, 181, 32}, text("微信扫码联系作者")},

        {"menu_ShuJu", "QMenu", "menubar", {}, {{"title", QStringLiteral("数据")}}},
    };
    return rows;
}

// The facts that are not properties of the widget itself.
QVariant fact(QWidget *w, const QString &key)
{
    // The casts in this function are unchecked. They hold because widgetTree() compares the class
    // name first and returns on a mismatch; use these keys only in rows of the matching class.
    if (key == "headerText")
        return static_cast<QTreeWidget *>(w)->headerItem()->text(0);
    // isHidden() is true only for a widget that was hidden explicitly, so the answer does not
    // depend on whether the window itself is on screen. isVisible() would be false for every child
    // of an unshown window.
    if (key == "verticalHeaderHidden")
        return static_cast<QTableView *>(w)->verticalHeader()->isHidden();
    if (key == "highlightSections")
        return static_cast<QTableView *>(w)->horizontalHeader()->highlightSections();
    if (key == "pixmapSize") {
        // The picture is set when its tab is first shown.
        auto tabs = w->window()->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        // This leaves the window on another page for the rest of the row; the next row starts with
        // a new window.
        tabs->setCurrentWidget(tabs->findChild<QWidget *>(QStringLiteral("tab")));
        // The tag selects the overload that returns a pixmap by value rather than a pointer, so a
        // label without a picture gives a null pixmap of size 0 x 0 and not a null pointer.
        const QPixmap pixmap = static_cast<QLabel *>(w)->pixmap(Qt::ReturnByValue);
        return pixmap.size();
    }
    // An unknown property name gives an invalid variant, not an error.
    return w->property(key.toLatin1());
}

// The type of the expected value decides how the two are compared, because the widget's property
// may hold an enum or flag type where the table holds an int.
bool sameValue(const QVariant &actual, const QVariant &expected)
{
    // The validity test matters when 0 is expected: an invalid variant also converts to 0, so
    // without it a misspelt editTriggers key would pass for the tree widget, whose NoEditTriggers
    // is 0.
    if (expected.userType() == QMetaType::Int)   // enums and flags
        return actual.isValid() && actual.toInt() == expected.toInt();
    if (expected.userType() == QMetaType::QSizePolicy)
        return qvariant_cast<QSizePolicy>(actual) == qvariant_cast<QSizePolicy>(expected);
    if (expected.userType() == QMetaType::QString)   // a null and an empty text are the same caption
        return actual.toString() == expected.toString();
    // Booleans, dates and sizes reach this line and must match as variants, with no tolerance.
    return actual == expected;
}

// Gives the text for a failure message. A size policy is spelled out by its two directions, and
// other values use Qt's debug output.
QString show(const QVariant &v)
{
    if (v.userType() == QMetaType::QSizePolicy) {
        const auto p = qvariant_cast<QSizePolicy>(v);
        return QStringLiteral("QSizePolicy(%1, %2)").arg(p.horizontalPolicy()).arg(p.verticalPolicy());
    }
    QString s;
    // The temporary QDebug is destroyed at the end of this statement, which flushes its text into
    // s before s is returned.
    QDebug(&s) << v;
    return s;
}

// Works a date edit from the keyboard as the user does: into it by Tab
// (which selects the year), then digits, or the arrow keys ('^' up, 'v'
// down) on the selected section; then Tab, Return or a click elsewhere.
void workDateEdit(QDateEdit *edit, QDateTimeEdit::Section section, const QString &keys, const QString &end)
{
    edit->setFocus(Qt::TabFocusReason);
    // Set after the focus, because gaining focus by Tab selects a section of its own. Typed digits
    // run on from the selected section: from the year, "20010506" fills 2001, then 05, then 06.
    edit->setSelectedSection(section);
    // '^' and 'v' stand for arrow keys here and so cannot be typed as characters.
    for (const QChar c : keys) {
        if (c == '^')
            QTest::keyClick(edit, Qt::Key_Up);
        else if (c == 'v')
            QTest::keyClick(edit, Qt::Key_Down);
        else
            QTest::keyClick(edit, c.toLatin1());
    }
    // Tab from the year section moves to the month and stays inside the edit, so that case tests
    // leaving a section, while the last branch tests leaving the widget. Any word other than Tab
    // or Return, such as the "elsewhere" in the data, takes the last branch.
    if (end == QLatin1String("Tab"))
        QTest::keyClick(edit, Qt::Key_Tab);
    else if (end == QLatin1String("Return"))
        QTest::keyClick(edit, Qt::Key_Return);
    else
        edit->clearFocus();
}

// The object names of the widgets that Tab (or Shift+Tab) visits from start
// until the focus comes back to it; a date edit takes one Tab per section.
QStringList tabWalk(QWidget *start, bool backwards)
{
    QStringList visited;
    start->setFocus(Qt::TabFocusReason);
    // Needed when start is a date edit: the first Tab only goes from year to month, so the focus
    // is still on start. Without this flag the walk would end there with a single name.
    bool left = false;
    // The limit stops a walk that never returns to start. The search page needs 16 presses: twelve
    // stops, two of them date edits that take three presses each.
    for (int i = 0; i < 40; ++i) {
        QWidget *focus = QApplication::focusWidget();
        // This marker, like the one after the loop, makes the caller's comparison fail and keeps
        // the names visited so far in the message.
        if (!focus)
            return visited << QStringLiteral("<no focus>");
        // Only neighbouring repeats are merged, which folds the sections of a date edit into one
        // entry. A widget reached again later is listed again, so a wrong detour shows up.
        if (visited.isEmpty() || visited.last() != focus->objectName())
            visited << focus->objectName();
        // The key goes to the widget that has the focus now, not to start; sent to start each
        // time, the walk would not advance.
        QTest::keyClick(focus, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        left = left || QApplication::focusWidget() != start;
        if (left && QApplication::focusWidget() == start)
            return visited;
    }
    return visited << QStringLiteral("<never back>");
}

} // namespace

// Qt Test runs the private slots as tests, and one ending in _data fills the table for its
// namesake. window() and find() work only between init() and cleanup(), since both go through
// screen.
class MainWindowLayoutTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void widgetTree_data();
    void widgetTree();
    void framesAndPages();
    void focusFollowsCreationOrder();
    void richTexts();
    void openingState();
    void titleTakesAtMost100Characters();
    void typedDateIsCorrectedToNearestBound_data();
    void typedDateIsCorrectedToNearestBound();
    void tabWalksEachPageInOrder_data();
    void tabWalksEachPageInOrder();
    void abstractTakesTabByControlTabOrPaste();
    void rightClickOnGridShowsNoMenu();
    void slotsInMetaObjectOrder();
    void aboutShowsVersionLicenceAndSource_data();
    void aboutShowsVersionLicenceAndSource();

private:
    // Searches all descendants, so actions and widgets on pages not in front are found too.
    // Returns null when the name is missing or belongs to another class; the warning then names
    // the widget, which a failed QVERIFY(w) would not.
    template<typename T = QWidget>
    T *find(const char *name) const
    {
        // Soft: these tests check that each widget is there.
        T *w = window()->findChild<T *>(QLatin1String(name));
        if (!w)
            qWarning("no widget %s of the requested class", name);
        return w;
    }
    MainWindow *window() const { return screen->window.get(); }
    // Returns false if the window is not active within five seconds, so callers wrap it in
    // QVERIFY. Activation matters because setFocus() in an inactive window does not yet give the
    // keyboard focus, and QApplication::focusWidget() would not report it.
    bool showWindow()
    {
        window()->show();
        window()->activateWindow();
        return QTest::qWaitForWindowActive(window(), 5000);
    }

    // Owns the fixture for one test row. Pointers obtained from window() or find() must not be
    // kept past cleanup().
    std::unique_ptr<MainWindowFixture> screen;
};

void MainWindowLayoutTest::init()
{
    screen = std::make_unique<MainWindowFixture>();
    // When this fails, Qt Test does not run the test body, so the tests can use window() without
    // checking it.
    QVERIFY(screen->makeWindow());
}

void MainWindowLayoutTest::cleanup()
{
    // Dropping the fixture here means the old one is gone before the next is built. If it were
    // left to the assignment in init(), make_unique would construct the new fixture while the old
    // one still existed.
    screen.reset();
}

void MainWindowLayoutTest::widgetTree_data()
{
    // Column names and types have to match the QFETCH lines in widgetTree(), and the order has to
    // match the values streamed below; a mismatch shows only at run time.
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<Props>("props");
    for (const WidgetRow &row : widgetRows())
        QTest::newRow(row.name) << row.className << row.parent << row.geometry << row.props;
}

void MainWindowLayoutTest::widgetTree()
{
    QFETCH(QString, className);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(Props, props);

    // The tag is the widget's object name, which is why the name has no column of its own.
    QWidget *w = find(QTest::currentDataTag());
    QVERIFY(w);
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    // QVERIFY returns from the function on failure, so the parent is known to exist when the next
    // line uses it.
    QVERIFY(w->parentWidget());
    QCOMPARE(w->parentWidget()->objectName(), parent);
    // An empty {} in the table is a null QRect and skips this check. Such a widget's size comes
    // from its layout or, for the menu, from being popped up.
    if (!geometry.isNull())
        QCOMPARE(w->geometry(), geometry);
    // Applies to every label, so the rows do not have to repeat it.
    if (auto label = qobject_cast<QLabel *>(w))
        QCOMPARE(label->frameShape(), QFrame::NoFrame);
    // The first mismatch ends the row, and the message names the key with both values.
    for (auto it = props.cbegin(); it != props.cend(); ++it) {
        const QVariant actual = fact(w, it.key());
        QVERIFY2(sameValue(actual, it.value()),
                 qPrintable(QStringLiteral("%1: %2, expected %3").arg(it.key(), show(actual), show(it.value()))));
    }
}

void MainWindowLayoutTest::framesAndPages()
{
    QCOMPARE(window()->objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(window()->centralWidget()->objectName(), QStringLiteral("centralwidget"));
    QCOMPARE(window()->menuBar()->objectName(), QStringLiteral("menubar"));
    // The one menu, the data menu, and its actions with their status tips.
    const QList<QAction *> menus = window()->menuBar()->actions();
    // The size is checked before first() is called, which requires a non-empty list.
    QCOMPARE(menus.size(), 1);
    QVERIFY(menus.first()->menu());
    QCOMPARE(menus.first()->menu()->objectName(), QStringLiteral("menu_ShuJu"));
    // In display order. A separator is an action too, and is expected to have neither object name
    // nor text.
    const QList<QPair<QString, QString>> actions{
        {"action_BeiFen", "备份..."},
        {"action_JianCha", "检查..."},
        {"", ""},   // a separator
        {"action_GuanYu", "关于..."},
    };
    const QList<QAction *> items = menus.first()->menu()->actions();
    // Equal sizes keep items.at(i) within range in the loop and catch an extra action at the end
    // of the menu.
    QCOMPARE(items.size(), actions.size());
    for (int i = 0; i < actions.size(); ++i) {
        QCOMPARE(items.at(i)->objectName(), actions.at(i).first);
        QCOMPARE(items.at(i)->text(), actions.at(i).second);
    }
    // The backup's tip says when a plain copy of the folder is whole.
    QVERIFY(items.at(0)->statusTip().contains(QStringLiteral("关闭或空闲时完整")));
    QVERIFY(items.at(0)->statusTip().contains(QStringLiteral("备份随时完整")));
    QVERIFY(!items.at(1)->statusTip().isEmpty());
    QCOMPARE(window()->statusBar()->objectName(), QStringLiteral("statusbar"));
    QVERIFY(window()->statusBar()->currentMessage().isEmpty());

    auto tabs = find<QTabWidget>("tabWidget");
    QVERIFY(tabs);
    // The position is the page index that other tests pass to setCurrentIndex(): 0 for searching,
    // 1 for importing, 2 for the instructions.
    const QStringList pages{"tab_JianSuo", "tab_DaoRu", "tab"};
    // The blanks around each title are part of the expected text.
    const QStringList titles{" 已归集文档检索 ", " 文档归集导入 ", " 使用说明 "};
    for (int i = 0; i < pages.size(); ++i) {
        QCOMPARE(tabs->widget(i)->objectName(), pages.at(i));
        QCOMPARE(tabs->tabText(i), titles.at(i));
    }

    // Each layout and what it holds, top to bottom.
    const QList<QPair<const char *, QStringList>> layouts{
        {"verticalLayout_3", {"label", "tabWidget"}},
        {"verticalLayout_2", {"widget", "tableView_ShuJu"}},
        {"verticalLayout", {"widget_2"}},
        {"verticalLayout_4", {"textEdit", "widget_4"}},
    };
    for (const auto &[name, expected] : layouts) {
        auto layout = window()->findChild<QVBoxLayout *>(QLatin1String(name));
        QVERIFY2(layout, name);
        QStringList held;
        // An item without a widget, such as a spacer or a nested layout, is recorded as "?". It
        // then breaks the comparison instead of being passed over.
        for (int i = 0; i < layout->count(); ++i)
            held << (layout->itemAt(i)->widget() ? layout->itemAt(i)->widget()->objectName() : QString("?"));
        QCOMPARE(held, expected);
    }
}

void MainWindowLayoutTest::focusFollowsCreationOrder()
{
    QStringList expected;
    QSet<QString> names;
    for (const WidgetRow &row : widgetRows()) {
        QWidget *w = find(row.name);
        QVERIFY(w);
        // Keeps only widgets the Tab key can stop at; the same set of names later filters the
        // chain.
        if (w->focusPolicy() & Qt::TabFocus) {
            expected << row.name;
            names.insert(row.name);
        }
    }
    QStringList chain;
    QWidget *w = window();
    // The focus chain is a ring through the whole window, including pages not in front. The walk
    // starts and ends at the window, so the test has to come after the first step or the loop
    // would not run at all.
    do {
        w = w->nextInFocusChain();
        // The ring also holds widgets that are not in the expected set, such as plain labels and
        // Qt's inner viewports; these are skipped.
        if (names.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain << w->objectName();
    } while (w != window());
    QCOMPARE(chain, expected);
}

void MainWindowLayoutTest::richTexts()
{
    // The banner: the title, centred, large, bold, in the house colour.
    auto banner = find<QLabel>("label");
    QVERIFY(banner);
    // A label left on automatic text format uses this same test to decide between rendering markup
    // and showing the tags as they are.
    QVERIFY(Qt::mightBeRichText(banner->text()));
    QTextDocument title;
    // Parsing the markup first means the checks below compare what is displayed, so the HTML may
    // be written differently as long as the result is the same.
    title.setHtml(banner->text());
    QCOMPARE(title.toPlainText(), QStringLiteral("澄岚电子文档归集器V3"));
    const QTextBlock line = title.firstBlock();
    // The mask removes the vertical alignment bits, which would otherwise take part in the
    // comparison.
    QCOMPARE(line.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // Only the first run of text is examined. The plain text check above ensures that there is
    // one.
    const QTextCharFormat look = line.begin().fragment().charFormat();
    QCOMPARE(look.fontPointSize(), 26.0);
    QVERIFY(look.fontWeight() > QFont::Normal);
    QCOMPARE(look.foreground().color(), QColor("#705c14"));

    // The instructions: one 16-point paragraph per item, flush left.
    auto help = find<QTextEdit>("textEdit");
    QVERIFY(help);
    const QStringList items{
        "本软件用于将平时保存的各种常用文档归集到一起，全部以原始文档方式放置到SQLite数据库内，方便需要时快速调阅，导出原始文件，打印，复制等。",
        "1.操作方式：首先将需要归集的文档导入软件，可以录入标题，摘要内容等方便将来检索查阅。查阅时进入检索页面，输入查询条件即可检索。",
        "2.每个导入的附件文档最大50M。",
        "3.本软件为简便电子文档归集，为保障最快速度和最大便利，未采取加密、授权等限制措施，重要文档请自行妥善保管。",
        "4.本软件为单机单独使用软件，不需要安装即可使用，不会联网上传下载信息。",
        "5.本软件可任意复制多份到不同电脑、不同文件夹单独使用，资料互相独立，不能合并。",
        "",
        "7.本软件的每一份运行程序，所有资料都在程序所在文件夹，备份数据、转移数据直接复制所在的整个文件夹即可。",
    };
    const QTextDocument *doc = help->document();
    // Equal counts keep items.at(i) valid for each block in the loop below.
    QCOMPARE(doc->blockCount(), items.size());
    int i = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next(), ++i) {
        QCOMPARE(block.text(), items.at(i));
        const QTextBlockFormat f = block.blockFormat();
        QCOMPARE(f.topMargin(), 0.0);
        QCOMPARE(f.bottomMargin(), 0.0);
        QCOMPARE(f.leftMargin(), 0.0);
        QCOMPARE(f.rightMargin(), 0.0);
        QCOMPARE(f.indent(), 0);
        QCOMPARE(f.textIndent(), 0.0);
        QCOMPARE(block.charFormat().fontFamily(), QStringLiteral("SimSun"));
        // An empty paragraph has no fragments, so the loop below would check nothing; its size is
        // read from the block's own format. This applies to the empty seventh item.
        if (items.at(i).isEmpty())
            QCOMPARE(block.charFormat().fontPointSize(), 16.0);
        // Each run of text is checked separately, so one stray font or size in the middle of a
        // paragraph is noticed.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QCOMPARE(it.fragment().charFormat().fontPointSize(), 16.0);
            QCOMPARE(it.fragment().charFormat().fontFamily(), QStringLiteral("SimSun"));
        }
    }
    // The paragraphs themselves keep the 9-point base font of the document.
    QTextCursor end(help->document());
    end.movePosition(QTextCursor::End);
    // This is the block's format, not that of its text: the last paragraph's fragments are 16
    // points, as checked above, while the block itself stays at 9.
    QCOMPARE(end.block().charFormat().fontPointSize(), 9.0);
}

void MainWindowLayoutTest::openingState()
{
    QCOMPARE(window()->windowTitle(), QStringLiteral("澄岚电子文档归集器V3"));
    // 1024 x 600 for the pages, and the menu bar's height on top.
    const QSize opening(1024, 600 + window()->menuBar()->sizeHint().height());
    // The size is compared before and again after showing, so a resize caused by the layout or by
    // the window system at that moment is caught.
    QCOMPARE(window()->size(), opening);
    QVERIFY(showWindow());
    QCOMPARE(window()->size(), opening);
    // The menu bar's height was added on top, so only the status bar takes space from the 600.
    // With a 22 pixel menu bar and a 20 pixel status bar the window is 622 high and the central
    // widget 580.
    QCOMPARE(window()->centralWidget()->height(), 600 - window()->statusBar()->height());

    auto tabs = find<QTabWidget>("tabWidget");
    QVERIFY(tabs);
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("tab_JianSuo"));
    QCOMPARE(find<QLabel>("label_ChaXunJieGuo")->text(), QStringLiteral("查询结果(双击看明细)"));
    // No model at all, which is different from a model without rows.
    QVERIFY(!find<QTableView>("tableView_ShuJu")->model());
    QCOMPARE(find<QDateEdit>("dateEdit_Dt1")->date(), QDate(1980, 1, 1));
    QCOMPARE(find<QDateEdit>("dateEdit_Dt2")->date(), QDate::currentDate());
    QCOMPARE(find<QDateEdit>("dateEdit_XingChengShiJian")->date(), QDate::currentDate());
    QCOMPARE(find<QDateEdit>("dateEdit_Dt2")->text(), QDate::currentDate().toString("yyyy-MM-dd"));
    QVERIFY(find<QCheckBox>("checkBox_XingChengRiQi")->isChecked());
    QVERIFY(find<QTreeWidget>("treeWidget")->acceptDrops());
    // In an item view the drag and drop events arrive at the viewport, so the view accepting drops
    // is not enough by itself.
    QVERIFY(find<QTreeWidget>("treeWidget")->viewport()->acceptDrops());
    QCOMPARE(find<QTreeWidget>("treeWidget")->topLevelItemCount(), 0);
    QVERIFY(find<QLineEdit>("lineEdit_LuRuBiaoTi")->text().isEmpty());
    QVERIFY(find<QTextEdit>("textEdit_LuRuZhaiYao")->toPlainText().isEmpty());
}

void MainWindowLayoutTest::titleTakesAtMost100Characters()
{
    QVERIFY(showWindow());
    // The title field is on the import page, and a widget on a page that is not in front cannot
    // take the keyboard focus.
    find<QTabWidget>("tabWidget")->setCurrentIndex(1);
    auto title = find<QLineEdit>("lineEdit_LuRuBiaoTi");
    QVERIFY(title);
    title->setFocus();
    QString typed;
    // The running alphabet makes a lost or swapped character visible. The 100th letter has index
    // 99, and 99 % 26 = 21 gives 'v', so the "zz" typed later could not be mistaken for the proper
    // ending.
    for (int i = 0; i < 120; ++i)
        typed += QChar('a' + i % 26);
    QTest::keyClicks(title, typed);
    QCOMPARE(title->text(), typed.left(100));
    QTest::keyClicks(title, "zz");   // still full: more typing is ignored
    QCOMPARE(title->text(), typed.left(100));
}

void MainWindowLayoutTest::typedDateIsCorrectedToNearestBound_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDateTimeEdit::Section>("section");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("end");   // Tab, Return or a click elsewhere
    QTest::addColumn<QDate>("expected");

    const auto year = QDateTimeEdit::YearSection;
    const auto day = QDateTimeEdit::DaySection;
    const QDate earliest(1949, 10, 1);
    const QDate latest(2100, 12, 31);
    // Differs from both bounds, so a result that fell back to the previous value can be told from
    // one that was corrected to a bound.
    const QDate before(1985, 6, 7);
    struct Case
    {
        const char *name;
        QDate start;
        QDateTimeEdit::Section section;
        const char *keys;
        const char *end;
        QDate expected;
    };
    // The stepping rows start two days inside a bound and press five times: from 3 October 1949
    // two steps down reach the 1st, and the other three must leave it there. In "month before the
    // earliest" the year 1949 is itself allowed, and only the complete date, 30 September, falls
    // below the minimum.
    const QList<Case> cases{
        {"typed in range", before, year, "20010506", "Return", QDate(2001, 5, 6)},
        {"earliest day typed", before, year, "19491001", "elsewhere", earliest},
        {"latest day typed", before, year, "21001231", "Return", latest},
        // An unfinished year gives back the last valid value.
        {"three-digit year, Tab", before, year, "199", "Tab", before},
        {"three-digit year, elsewhere", before, year, "199", "elsewhere", before},
        // A whole year outside the range gives the nearest bound.
        {"1948, Tab", before, year, "1948", "Tab", earliest},
        {"1948, Return", before, year, "1948", "Return", earliest},
        {"2101, elsewhere", before, year, "2101", "elsewhere", latest},
        {"2101, Tab", before, year, "2101", "Tab", latest},
        {"day before the earliest", before, year, "19480101", "Return", earliest},
        {"month before the earliest", before, year, "19490930", "elsewhere", earliest},
        {"day after the latest", before, year, "21010101", "Tab", latest},
        {"stepped below the earliest", QDate(1949, 10, 3), day, "vvvvv", "Return", earliest},
        {"stepped above the latest", QDate(2100, 12, 29), day, "^^^^^", "elsewhere", latest},
    };
    // Each of the 14 cases runs against each of the three date edits, which gives 42 rows. The
    // edit's name goes into the tag to keep the tags distinct.
    for (const char *edit : {"dateEdit_Dt1", "dateEdit_Dt2", "dateEdit_XingChengShiJian"})
        for (const Case &c : cases)
            QTest::addRow("%s: %s", edit, c.name) << QString::fromLatin1(edit) << c.start << c.section
                                                 << QString::fromLatin1(c.keys) << QString::fromLatin1(c.end)
                                                 << c.expected;
}

void MainWindowLayoutTest::typedDateIsCorrectedToNearestBound()
{
    QFETCH(QString, edit);
    QFETCH(QDate, start);
    QFETCH(QDateTimeEdit::Section, section);
    QFETCH(QString, keys);
    QFETCH(QString, end);
    QFETCH(QDate, expected);

    QVERIFY(showWindow());
    // The formation date edit is on the import page and the other two are on the search page; the
    // page must be in front before the edit can take the focus.
    find<QTabWidget>("tabWidget")->setCurrentIndex(edit == "dateEdit_XingChengShiJian" ? 1 : 0);
    auto dateEdit = find<QDateEdit>(qPrintable(edit));
    QVERIFY(dateEdit);
    // Set before any key is sent, as this is the last valid value that an unfinished entry has to
    // fall back to.
    dateEdit->setDate(start);
    workDateEdit(dateEdit, section, keys, end);
    QCOMPARE(dateEdit->date(), expected);
    // The text is checked apart from the date because the field could still display unfinished
    // digits such as "199" while date() already returns a valid value.
    QCOMPARE(dateEdit->text(), expected.toString("yyyy-MM-dd"));
}

void MainWindowLayoutTest::tabWalksEachPageInOrder_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("order");   // from the first widget, forwards
    // The object name Qt gives to the bar inside a QTabWidget. The bar takes the focus itself, so
    // it is one of the stops on both pages.
    const QString tabBar = QStringLiteral("qt_tabwidget_tabbar");
    QTest::newRow("search page") << 0
                                 << QStringList{"dateEdit_Dt1", "dateEdit_Dt2", "lineEdit_BiaoTi", "lineEdit_ZhaiYao",
                                                "checkBox_FuJianNeiRong", "pushButton_ChaXun_ZhiXing_ShouFeiDanChaXun",
                                                "pushButton_XiuGaiFaWenRiQi", "pushButton_XiuGaiBiaoTi",
                                                "pushButton_XiuGaiZhaiYao", "pushButton_ShanChu", "tableView_ShuJu",
                                                tabBar};
    // The abstract passes Tab on like every other field.
    QTest::newRow("import page") << 1
                                 << QStringList{"lineEdit_LuRuBiaoTi", "pushButton_TianJiaFuJian",
                                                "pushButton_TiChuFuJian", "treeWidget", "pushButton_DaoRuShuJu",
                                                "textEdit_LuRuZhaiYao", "dateEdit_XingChengShiJian",
                                                "checkBox_XingChengRiQi", tabBar};
}

void MainWindowLayoutTest::tabWalksEachPageInOrder()
{
    QFETCH(int, page);
    QFETCH(QStringList, order);
    QVERIFY(showWindow());
    find<QTabWidget>("tabWidget")->setCurrentIndex(page);
    auto abstract = find<QTextEdit>("textEdit_LuRuZhaiYao");
    const QString abstractBefore = abstract->toPlainText();

    QWidget *first = find(qPrintable(order.first()));
    QVERIFY(first);
    QCOMPARE(tabWalk(first, false), order);
    QStringList backwards = order;
    // The walk back starts at the same widget, so the first entry stays and only the rest is
    // turned round: A B C D becomes A D C B.
    std::reverse(backwards.begin() + 1, backwards.end());
    QCOMPARE(tabWalk(first, true), backwards);
    QCOMPARE(abstract->toPlainText(), abstractBefore);   // no tab character went in
}

void MainWindowLayoutTest::abstractTakesTabByControlTabOrPaste()
{
    QVERIFY(showWindow());
    find<QTabWidget>("tabWidget")->setCurrentIndex(1);
    auto abstract = find<QTextEdit>("textEdit_LuRuZhaiYao");
    QVERIFY(abstract);
    abstract->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(abstract, "a");
    // A plain Tab would move the focus on, as the page walk expects; with Control held it has to
    // insert a tab character.
    QTest::keyClick(abstract, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClicks(abstract, "b");
    QCOMPARE(QApplication::focusWidget(), abstract);
    // Pasting is the second way in. After "a", a tab and "b", the pasted tab and "c" complete the
    // expected text.
    QApplication::clipboard()->setText(QStringLiteral("\tc"));
    abstract->paste();
    QCOMPARE(abstract->toPlainText(), QStringLiteral("a\tb\tc"));
    QCOMPARE(find<QTabWidget>("tabWidget")->currentIndex(), 1);   // Ctrl+Tab did not change pages
}

void MainWindowLayoutTest::rightClickOnGridShowsNoMenu()
{
    QVERIFY(showWindow());
    auto grid = find<QTableView>("tableView_ShuJu");
    QVERIFY(grid);
    // Created before the click, since a spy records only the signals emitted during its lifetime.
    QSignalSpy requested(grid, &QWidget::customContextMenuRequested);
    const QPoint inWindow = grid->viewport()->mapTo(window(), grid->viewport()->rect().center());
    // The click goes to the native window handle, so Qt finds the target itself and turns the
    // right click into a context menu request as it does for a real one. That is why the grid's
    // centre is first mapped to window coordinates.
    QTest::mouseClick(window()->windowHandle(), Qt::RightButton, Qt::NoModifier, inWindow);
    QTRY_COMPARE_WITH_TIMEOUT(requested.count(), 1, 5000);   // the click reached the grid
    // A menu might open a little after the signal, so the test waits a moment before it checks
    // that none did.
    QTest::qWait(100);
    QVERIFY(!QApplication::activePopupWidget());
    for (const QMenu *menu : window()->findChildren<QMenu *>())   // the menu bar's menu stays closed
        QVERIFY(!menu->isVisible());
}

void MainWindowLayoutTest::slotsInMetaObjectOrder()
{
    const QMetaObject *meta = window()->metaObject();
    QStringList found;
    // Starting at methodOffset() leaves out the methods inherited from the base classes. The
    // meta-object lists slots in declaration order, so moving a declaration in the class changes
    // this list.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.methodType() == QMetaMethod::Slot && m.access() == QMetaMethod::Private)
            found << QString::fromLatin1(m.methodSignature());
    }
    // Signatures are in Qt's normalised form: a const reference to QModelIndex appears simply as
    // QModelIndex.
    const QStringList expected{
        "on_pushButton_ChaXun_ZhiXing_ShouFeiDanChaXun_clicked()",
        "on_pushButton_TianJiaFuJian_clicked()",
        "on_pushButton_TiChuFuJian_clicked()",
        "on_pushButton_DaoRuShuJu_clicked()",
        "on_pushButton_XiuGaiFaWenRiQi_clicked()",
        "on_pushButton_XiuGaiBiaoTi_clicked()",
        "on_pushButton_XiuGaiZhaiYao_clicked()",
        "on_pushButton_ShanChu_clicked()",
        "on_tableView_ShuJu_doubleClicked(QModelIndex)",
        "on_action_BeiFen_triggered()",
        "on_action_JianCha_triggered()",
        "on_action_GuanYu_triggered()",
    };
    QCOMPARE(found, expected);
}

void MainWindowLayoutTest::aboutShowsVersionLicenceAndSource_data()
{
    // Decides whether a LICENSES folder exists when the box opens, and so which place for the
    // licence texts the box has to name.
    QTest::addColumn<bool>("licencesFolder");
    QTest::newRow("program folder") << true;
    QTest::newRow("source tree") << false;
}

// The licence notices of a free program: its version from the build, the
// licence, where the full texts and the source are.
void MainWindowLayoutTest::aboutShowsVersionLicenceAndSource()
{
    QFETCH(bool, licencesFolder);
    const QString licences = screen->folder.filePath(QStringLiteral("LICENSES"));
    // The folder is made after init() has built the window, so a look for it at start-up would
    // have missed it.
    if (licencesFolder)
        QVERIFY(QDir().mkpath(licences));
    QVERIFY(showWindow());
    ModalDriver driver;
    // The reply is arranged before trigger(), because a modal box keeps that call from returning
    // until it is closed.
    driver.then(ModalDriver::acceptDialog());
    find<QAction>("action_GuanYu")->trigger();
    VERIFY_MODALS(driver);
    // Exactly one box may appear, and the check also makes first() valid on the next line.
    QCOMPARE(driver.seen.size(), 1);
    const SeenModal &box = driver.seen.first();
    QCOMPARE(box.title, QStringLiteral("关于澄岚电子文档归集器"));
    // The version macro is joined to the caption by the compiler, so it has to expand to a string
    // literal.
    QVERIFY2(box.text.contains(QStringLiteral("版本 " GUIJIQI_VERSION)), qPrintable(box.text));
    QVERIFY(box.text.contains(QStringLiteral("GPL-3.0-or-later")));
    QVERIFY(box.text.contains(QStringLiteral("不提供任何担保")));
    QVERIFY(box.text.contains(QStringLiteral(GUIJIQI_SOURCE_ARCHIVE)));
    // The path is expected with the platform's own separators, for example backslashes on Windows.
    // Without the folder the text has to mention the LICENSE file instead.
    if (licencesFolder)
        QVERIFY2(box.text.contains(QDir::toNativeSeparators(licences)), qPrintable(box.text));
    else
        QVERIFY(box.text.contains(QStringLiteral("LICENSE 文件")));
}

// The .moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the class's meta-object code would be missing at link time.
GUIJIQI_TEST_MAIN(MainWindowLayoutTest)
#include "tst_mainwindowlayout.moc"
