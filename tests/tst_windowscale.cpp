// The main window at the screen's scale factor: whole and unclipped at 100,
// 150 and 200 % (under Wine the test prefix's screen resolution is set per
// run; see tests/windows.cmake), laid out in the same logical pixels as at
// 100 %.

#include "mainwindow.h"
#include "startup.h"
#include "testfolder.h"
#include "tinicfgdatamodule.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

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

private:
    std::unique_ptr<TestFolder> folder;
    std::unique_ptr<MainWindow> window;
};

void WindowScaleTest::initTestCase()
{
    applyStyleSheet(*qApp);
    applyApplicationFont();
    folder = std::make_unique<TestFolder>();
    QVERIFY(openTestStore(folder->dbPath()));
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    qInfo("screen %d dpi, scale factor %.2f", qRound(window->screen()->physicalDotsPerInch()),
          window->devicePixelRatioF());
}

void WindowScaleTest::cleanupTestCase()
{
    window.reset();
    closeTestStore();
}

// Scaling the whole window keeps 96 logical dots per inch: the point-sized
// fonts and the pixel-sized layout grow together.
void WindowScaleTest::fontsKeepTheirSizeInLogicalPixels()
{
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
    QTest::newRow("search") << 0;
    QTest::newRow("import") << 1;
    QTest::newRow("instructions") << 2;
}

void WindowScaleTest::everyTabIsWholeAndUnclipped()
{
    QFETCH(int, tab);
    auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    tabs->setCurrentIndex(tab);
    QApplication::processEvents();

#ifdef Q_OS_WIN
    // The offscreen screen elsewhere is smaller than the window.
    QVERIFY(window->screen()->availableGeometry().contains(window->frameGeometry()));
#endif
    QStringList clipped;
    const auto check = [&](QWidget *w, const QString &text) {
        if (!w->isVisible() || text.isEmpty())
            return;
        const QRect inWindow(w->mapTo(window.get(), QPoint(0, 0)), w->size());
        if (!window->rect().contains(inWindow))
            clipped << QStringLiteral("%1 \"%2\" outside the window").arg(w->objectName(), text);
        const QSize need = w->minimumSizeHint().expandedTo(QSize(0, 0));
        if (w->width() < need.width() || w->height() < need.height())
            clipped << QStringLiteral("%1 \"%2\" %3x%4 < %5x%6").arg(w->objectName(), text)
                           .arg(w->width()).arg(w->height()).arg(need.width()).arg(need.height());
    };
    for (QLabel *label : window->findChildren<QLabel *>())
        check(label, label->text());
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
        check(button, button->text());
    // A date edit's hint leaves room for its widest date; the date shown must fit.
    for (QDateEdit *edit : window->findChildren<QDateEdit *>()) {
        QLineEdit *line = edit->findChild<QLineEdit *>();
        if (edit->isVisible() && line->width() < line->fontMetrics().horizontalAdvance(edit->text()))
            clipped << QStringLiteral("%1 \"%2\" %3 wide").arg(edit->objectName(), edit->text()).arg(line->width());
    }
    QTabBar *bar = tabs->findChild<QTabBar *>();
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabRect(i).width() < bar->fontMetrics().horizontalAdvance(bar->tabText(i)))
            clipped << QStringLiteral("tab \"%1\"").arg(bar->tabText(i));
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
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
