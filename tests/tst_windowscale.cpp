// Every page and dialog at the screen's scale factor: whole and unclipped at
// 100, 150 and 200 % (under Wine the test prefix's screen resolution is set
// per run, elsewhere Qt's scale factor; see tests/CMakeLists.txt), laid out in
// the same logical pixels as at 100 %. A widget must lie whole inside each
// of its ancestors, not only inside the window.

#include "damageprompt.h"
#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "messageprompts.h"
#include "progressprompt.h"
#include "qshujumingxidlg.h"
#include "sqlverify.h"
#include "startup.h"
#include "tgloinputdlg.h"
#include "valueinput.h"
#include "wholewidgets.h"

#include <QApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QLabel>
#include <QStyleOptionButton>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QtTest>

#include <functional>
#include <memory>

class WindowScaleTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void fontsKeepTheirSizeInLogicalPixels();
    void everyTabIsWholeAndUnclipped_data();
    void everyTabIsWholeAndUnclipped();
    void everyDialogIsWholeAndUnclipped_data();
    void everyDialogIsWholeAndUnclipped();
    void calendarPopupIsWhole();
    void detailDialogIsWholeAndUnclipped();
    void progressIsWholeAndUnclipped();
    void tickBoxesLookAsTheyAre();

private:
    std::unique_ptr<MainWindowFixture> fixture;
};

void WindowScaleTest::initTestCase()
{
    applyStyleSheet(*qApp);
    applyApplicationFont();
    installQtTranslation(*qApp);   // the buttons' Chinese texts as shown
    fixture = std::make_unique<MainWindowFixture>();
    VERIFY_SQL(*fixture, addDocument(7, QStringLiteral("二〇二四年第一季度会议纪要"), QStringLiteral("会议+纪要"),
                                     QStringLiteral("2024-03-01")));
    VERIFY_SQL(*fixture, addAttachment(7, QStringLiteral("扫描件-第一季度-会议记录-完整版本.jpg"),
                                       QByteArray(2048, 'x'), 2048));
    VERIFY_SQL(*fixture, addAttachment(7, QStringLiteral("附录.txt"), QByteArray(10, 'y'), 10));
    QVERIFY(fixture->showWindow());
    qInfo("screen %d dpi, scale factor %.2f", qRound(fixture->window->screen()->physicalDotsPerInch()),
          fixture->window->devicePixelRatioF());
}

void WindowScaleTest::cleanupTestCase()
{
    fixture.reset();
}

// Scaling the whole window keeps 96 logical dots per inch: the point-sized
// fonts and the pixel-sized layout grow together.
void WindowScaleTest::fontsKeepTheirSizeInLogicalPixels()
{
    QWidget *window = fixture->window.get();
#ifdef Q_OS_WIN
    QCOMPARE(window->logicalDpiY(), 96);   // Windows' 100 %, at every scale
#endif
    // Tahoma 14 pt with its Chinese fallback: one line of the tab captions
    // is about 19 logical pixels high on every platform; no fallback font
    // with odd metrics doubles it.
    const QFontMetrics metrics(window->findChild<QTabBar *>()->font());
    QVERIFY2(metrics.height() <= 30, qPrintable(QString::number(metrics.height())));
}

void WindowScaleTest::everyTabIsWholeAndUnclipped_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("shrunk");
    const char *names[] = {"search", "import", "instructions"};
    for (int tab = 0; tab < 3; ++tab) {
        QTest::newRow(names[tab]) << tab << false;
        QTest::addRow("%s, window shrunk", names[tab]) << tab << true;
    }
}

void WindowScaleTest::everyTabIsWholeAndUnclipped()
{
    QFETCH(int, tab);
    QFETCH(bool, shrunk);
    MainWindow *window = fixture->window.get();
    const QSize size = window->size();
    // As small as the user can drag it.
    if (shrunk)
        window->resize(200, 150);
    const auto restore = qScopeGuard([&] { window->resize(size); });
    fixture->widget<QTabWidget>("tabWidget")->setCurrentIndex(tab);
    // The label beside the search with its longest text, five-digit counts.
    fixture->widget<QLabel>("label_FuJianDaiTiQu")->setText(QStringLiteral("12345个附件尚待提取，12345个无法检索"));
    QApplication::processEvents();

#ifdef Q_OS_WIN
    // The offscreen screen elsewhere is smaller than the window.
    QVERIFY(window->screen()->availableGeometry().contains(window->frameGeometry()));
#endif
    const QStringList cut = cutWidgets(window);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

using Opener = std::function<void(QWidget *window)>;
Q_DECLARE_METATYPE(Opener)

void WindowScaleTest::everyDialogIsWholeAndUnclipped_data()
{
    QTest::addColumn<Opener>("open");
    const QString longText = QStringLiteral("选择导出文件到磁盘，但是磁盘上选择位置已经有同名文件< %1 >，不允许覆盖，请重新取明后再导出!")
                                 .arg(QStringLiteral("C:\\users\\用户\\Desktop\\导出 结果\\扫描件-第一季度-会议记录-完整版本.jpg"));
    QTest::newRow("confirm") << Opener([](QWidget *w) { confirmPrompt(QStringLiteral("确认导入数据吗?"), w); });
    QTest::newRow("info") << Opener([](QWidget *w) { infoPrompt(QStringLiteral("导入完毕!"), w); });
    QTest::newRow("error, long") << Opener([longText](QWidget *w) { errorPrompt(longText, w); });
    QTest::newRow("damage") << Opener([](QWidget *w) { damagedStorePrompt(QStringLiteral("database disk image is malformed"), w); });
    QTest::newRow("text input") << Opener([](QWidget *w) {
        InputOptions options;
        inputValue(TextValue, QStringLiteral("二〇二四年第一季度会议纪要"), QVariant(), QStringLiteral("请输入新的标题"),
                   &options, w);
    });
    QTest::newRow("multi-line input") << Opener([](QWidget *w) {
        InputOptions options;
        inputMultiLineText(QStringLiteral("会议+纪要"), QStringLiteral("请输入新的摘要"), &options, w);
    });
    QTest::newRow("date") << Opener([](QWidget *w) {
        InputOptions options;
        inputValue(DateValue, QDate(2024, 3, 1), QVariant(), QStringLiteral("请输入新的形成日期"), &options, w);
    });
    QTest::newRow("date and time") << Opener([](QWidget *w) {
        QVariant value;
        TGloInputDlg dialog(DateTimeValue, QDateTime(QDate(2024, 3, 1), QTime(9, 30)), QStringLiteral("时间"),
                            &value, w);
        dialog.exec();
    });
}

// Each dialog is checked while it is open, then closed.
void WindowScaleTest::everyDialogIsWholeAndUnclipped()
{
    QFETCH(Opener, open);
    QStringList cut;
    ModalDriver driver;
    driver.then(ModalDriver::inspect([&cut](QWidget *w) { cut = cutWidgets(w); }, ModalDriver::rejectDialog()));
    open(fixture->window.get());
    VERIFY_MODALS(driver);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

// The date dialog's calendar, opened as the user opens it: every week row
// whole, the navigation bar uncut.
void WindowScaleTest::calendarPopupIsWhole()
{
    QStringList cut;
    bool opened = false;
    ModalDriver driver;
    driver.then(ModalDriver::inspect(
        [&](QWidget *dialog) {
            auto edit = dialog->findChild<QDateEdit *>(QStringLiteral("dateEdit_RiQi"));
            // A click on the drop-down arrow, at the edit's right end.
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 8, edit->height() / 2));
            QWidget *popup = edit->calendarWidget()->window();
            opened = QTest::qWaitForWindowExposed(popup);
            if (opened)
                cut = cutWidgets(popup);
            popup->close();
        },
        ModalDriver::rejectDialog()));
    InputOptions options;
    inputValue(DateValue, QDate(2024, 3, 1), QVariant(), QStringLiteral("请输入新的形成日期"), &options,
               fixture->window.get());
    VERIFY_MODALS(driver);
    QVERIFY(opened);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

void WindowScaleTest::detailDialogIsWholeAndUnclipped()
{
    QShuJuMingXiDlg *detail = fixture->openDetail(7);
    QVERIFY(QTest::qWaitForWindowExposed(detail));
    fixture->widget<QTableView>("tableView_MingXi")->selectRow(0);
    QApplication::processEvents();
    const QStringList cut = cutWidgets(detail);
    fixture->detail.reset();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

void WindowScaleTest::progressIsWholeAndUnclipped()
{
    ProgressPrompt progress(QStringLiteral("正在逐个核对附件的字节..."), fixture->window.get());
    progress(300, 1000);
    progress.dialog().show();
    QVERIFY(QTest::qWaitForWindowExposed(&progress.dialog()));
    const QStringList cut = cutWidgets(&progress.dialog());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

void WindowScaleTest::tickBoxesLookAsTheyAre()
{
    // At every scale: an unchecked box is plainly empty, a checked one ticked.
    const QList<QPair<const char *, int>> boxes{{"checkBox_FuJianNeiRong", 0}, {"checkBox_XingChengRiQi", 1}};
    for (const auto &[name, tab] : boxes) {
        auto box = fixture->widget<QCheckBox>(name);
        fixture->widget<QTabWidget>("tabWidget")->setCurrentIndex(tab);
        QApplication::processEvents();
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        QVERIFY2(!indicator.isEmpty(), name);
        // The dark pixels inside the indicator: none when unchecked, the
        // tick's when checked.
        const auto darkPixels = [&](bool checked) {
            box->setChecked(checked);
            const QImage image = box->grab().toImage();
            const qreal ratio = image.devicePixelRatio();
            const QRect inside(QPoint(int(indicator.left() * ratio), int(indicator.top() * ratio)),
                               QPoint(int(indicator.right() * ratio), int(indicator.bottom() * ratio)));
            int dark = 0;
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x = inside.left(); x <= inside.right(); ++x)
                    dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            return dark;
        };
        const int unchecked = darkPixels(false);
        const int checked = darkPixels(true);
        QVERIFY2(unchecked == 0, qPrintable(QStringLiteral("%1 unchecked: %2 dark pixels").arg(name).arg(unchecked)));
        QVERIFY2(checked > 0, qPrintable(QStringLiteral("%1 checked: no tick").arg(name)));
        box->setChecked(false);
    }
}

int main(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    // The real Windows platform, whose screen has the prefix's resolution.
    qputenv("QT_QPA_PLATFORM", "windows");
#endif
    enableHighDpiScaling();
    QApplication app(argc, argv);
    WindowScaleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowscale.moc"
