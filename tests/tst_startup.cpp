// Start-up and shutdown of the real program: the single-instance guard,
// the plug-in paths, the exit code and a missing style sheet.

#include "instanceguard.h"
#include "messageprompts.h"
#include "platform.h"
#include "valueinput.h"
#include "testmain.h"
#include "modaldriver.h"
#include "startup.h"
#include "testfolder.h"
#include "tinicfgdatamodule.h"

#include <QApplication>
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QSharedMemory>
#include <QtTest>

// A program folder for an in-process start: a store and the copied plug-ins.
static bool preparePrograms(const TestFolder &folder)
{
    return copyPlugins(QStringLiteral(PROGRAM_DIR), folder);
}

// Whether the single-instance guard can be taken (and is left free again).
static bool guardIsFree()
{
    clearStaleSegment(instanceGuardKey());
    QSharedMemory guard(instanceGuardKey());
    return guard.create(1);
}

static QMainWindow *shownMainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto window = qobject_cast<QMainWindow *>(w); window && window->isVisible())
            return window;
    return nullptr;
}

// Closes the main window once it is shown; records what shutdown looked like.
struct CloseWhenShown
{
    bool storeGoneBeforeWindow = false;
    bool sawWindow = false;
    QList<QSize> iconSizes;   // the window's icon
    void arm()
    {
        auto poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll] {
            QMainWindow *window = shownMainWindow();
            if (!window)
                return;
            poll->deleteLater();
            sawWindow = true;
            iconSizes = window->windowIcon().availableSizes();
            QPointer<TIniCfgDataModule> module = storeModule();
            QObject::connect(window, &QObject::destroyed, [this, module] { storeGoneBeforeWindow = module.isNull(); });
            window->close();
        });
        poll->start(20);
        QTimer::singleShot(15000, poll, [poll] {   // never leave the event loop running
            for (QWidget *w : QApplication::topLevelWidgets())
                w->close();
            poll->deleteLater();
        });
    }
};

// Starts the program in a prepared folder and closes its window once shown.
static int startAndClose(const TestFolder &folder, CloseWhenShown &closer)
{
    if (!preparePrograms(folder))
        return -2;
    closer.arm();
    return runProgram(*qApp, folder.path());
}

class StartupTest : public QObject
{
    Q_OBJECT
private slots:
    // Start-up replaces the plug-in search list; later tests need Qt's own.
    void init() { pluginPaths = QCoreApplication::libraryPaths(); }
    void cleanup() { QCoreApplication::setLibraryPaths(pluginPaths); }

    void secondInstanceIsRefused();
    void secondProcessIsRefusedWhileTheFirstRuns();
    void closingTheWindowEndsWithZero();
    void staleGuardOfAKilledInstanceIsCleared();
    void pluginPathsAreExactlyTheProgramFolders();
    void missingStyleSheetGivesTheDefaultLook();
    void qtButtonsReadChineseAndKeepTheirAnswers_data();
    void qtButtonsReadChineseAndKeepTheirAnswers();

private:
    QStringList pluginPaths;
};

void StartupTest::secondInstanceIsRefused()
{
    QSharedMemory running(instanceGuardKey());
    QVERIFY(running.create(1));

    TestFolder folder(false);
    QVERIFY(preparePrograms(folder));
    ModalDriver driver;
    QImage boxPicture;
    QList<QSize> boxIconSizes;
    driver.then([&](QWidget *w) {
        if (auto box = qobject_cast<QMessageBox *>(w)) {
            boxPicture = box->iconPixmap().toImage();
            boxIconSizes = box->windowIcon().availableSizes();
        }
        ModalDriver::press(QMessageBox::Ok)(w);
    });
    const int result = runProgram(*qApp, folder.path());
    VERIFY_MODALS(driver);
    QCOMPARE(result, -1);
    QCOMPARE(driver.seen.size(), 1);
    QCOMPARE(driver.seen[0].title, QStringLiteral("错误"));
    QCOMPARE(driver.seen[0].text, QStringLiteral("程序已经运行!"));
    // The box carries the program's icon: in its title bar, and as its
    // picture one of the frames (64 px at a scale of 100 %).
    QVERIFY(boxIconSizes.contains(QSize(16, 16)) && boxIconSizes.contains(QSize(256, 256)));
    QVERIFY(!boxPicture.isNull());
    const QImage frame(QStringLiteral(":/ICON/ICON/guijiqi-%1.png").arg(boxPicture.width()));
    QVERIFY2(!frame.isNull(), qPrintable(QString::number(boxPicture.width())));
    QCOMPARE(boxPicture.convertToFormat(QImage::Format_ARGB32), frame.convertToFormat(QImage::Format_ARGB32));
    QVERIFY(!shownMainWindow());
    QVERIFY(!QFile::exists(folder.dbPath()));
    QVERIFY(running.isAttached());   // the running instance keeps its guard
}

// The real program running in one process, a second start in another.
void StartupTest::secondProcessIsRefusedWhileTheFirstRuns()
{
    TestFolder folder;
    QVERIFY(preparePrograms(folder));
    // The executable and whatever sits beside it, but not the build's store.
    const QDir programDir(QStringLiteral(PROGRAM_DIR));
    for (const QFileInfo &file : programDir.entryInfoList(QDir::Files)) {
        if (file.fileName() != QLatin1String("shuju.db3"))
            QVERIFY(QFile::copy(file.filePath(), folder.filePath(file.fileName())));
    }
#ifdef Q_OS_WIN
    const QString program = QStringLiteral("guijiqi.exe");
#else
    const QString program = QStringLiteral("guijiqi");
#endif
    QVERIFY(QFile::exists(folder.filePath(program)));

    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(folder.filePath(program), QStringList());
    QVERIFY(first.waitForStarted(10000));
    // The store is opened after the guard is claimed: once AA10A1 is there
    // the first instance holds the guard.
    SecondConnection db(folder.dbPath());
    QTRY_VERIFY_WITH_TIMEOUT(
        db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'AA10A1'")).toInt() == 1, 15000);

    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start-answering"), folder.path()});
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(quint8(second.exitCode()), quint8(-1));
    QCOMPARE(QString::fromUtf8(second.readAllStandardOutput()).trimmed(), QStringLiteral("错误|程序已经运行!"));

    QCOMPARE(first.state(), QProcess::Running);   // the running instance is left alone
    first.kill();
    QVERIFY(first.waitForFinished(10000));
    // The kernel drops a killed process's attachment when its memory is torn
    // down, which on a busy machine may come after the process was reaped;
    // the next test starts once the guard can be taken again.
    QTRY_VERIFY_WITH_TIMEOUT(guardIsFree(), 10000);
}

void StartupTest::closingTheWindowEndsWithZero()
{
    TestFolder folder;
    CloseWhenShown closer;
    QCOMPARE(startAndClose(folder, closer), 0);
    QVERIFY(closer.sawWindow);
    QVERIFY(closer.storeGoneBeforeWindow);
    // The program's icon as the window's, from the smallest frame to the
    // largest, as in the executable's icon on Windows.
    QVERIFY2(closer.iconSizes.contains(QSize(16, 16)) && closer.iconSizes.contains(QSize(256, 256)),
             qPrintable(QString::number(closer.iconSizes.size())));
    // The store was opened through the program folder's own driver.
    SecondConnection db(folder.dbPath());
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM AA10A1")).toInt(), 1);
    // The guard is free again.
    QSharedMemory next(instanceGuardKey());
    QVERIFY(next.create(1));
}

void StartupTest::staleGuardOfAKilledInstanceIsCleared()
{
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-guard")});
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("holding"));
    {
        QSharedMemory probe(instanceGuardKey());
        QVERIFY(!probe.create(1));   // a live holder is not displaced
    }
    holder.kill();
    QVERIFY(holder.waitForFinished(10000));

    TestFolder folder;
    CloseWhenShown closer;
    QCOMPARE(startAndClose(folder, closer), 0);
    QVERIFY(closer.sawWindow);
}

void StartupTest::pluginPathsAreExactlyTheProgramFolders()
{
    setPluginPaths(QStringLiteral("/opt/filer"));
    QCOMPARE(QCoreApplication::libraryPaths(),
             QStringList({QStringLiteral("/opt/filer/plugins4qt"), QStringLiteral("/opt/filer")}));
}

void StartupTest::missingStyleSheetGivesTheDefaultLook()
{
    applyStyleSheet(*qApp);
    QVERIFY(qApp->styleSheet().contains(QLatin1String("QMainWindow")));

    qApp->setStyleSheet(QString());
    Q_CLEANUP_RESOURCE(resources);
    ModalDriver driver(2000);
    applyStyleSheet(*qApp);
    Q_INIT_RESOURCE(resources);
    QVERIFY(qApp->styleSheet().isEmpty());
    QVERIFY(driver.seen.isEmpty());
}

// With --hold-guard the program holds the guard like a running instance
// until it is killed.
void StartupTest::qtButtonsReadChineseAndKeepTheirAnswers_data()
{
    QTest::addColumn<QString>("ask");       // "confirm" or "input"
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("answer");
    const QStringList yesNo{QStringLiteral("是(&Y)"), QStringLiteral("否(&N)")};
    const QStringList okCancel{QStringLiteral("确定"), QStringLiteral("取消")};
    QTest::newRow("Yes") << "confirm" << yesNo << QStringLiteral("是(&Y)") << true;
    QTest::newRow("No") << "confirm" << yesNo << QStringLiteral("否(&N)") << false;
    QTest::newRow("OK") << "input" << okCancel << QStringLiteral("确定") << true;
    QTest::newRow("Cancel") << "input" << okCancel << QStringLiteral("取消") << false;
}

// Qt's standard buttons show Qt's own Chinese texts, and the button of a
// text still gives the answer of its role: the box's 是 is its Yes.
void StartupTest::qtButtonsReadChineseAndKeepTheirAnswers()
{
    QFETCH(QString, ask);
    QFETCH(QStringList, buttons);
    QFETCH(QString, press);
    QFETCH(bool, answer);
    installQtTranslation(*qApp);

    QStringList shown;
    ModalDriver driver;
    driver.then([&shown, press](QWidget *w) {
        QAbstractButton *pressed = nullptr;
        for (QAbstractButton *button : w->findChild<QDialogButtonBox *>()->buttons()) {
            shown << button->text();
            if (button->text() == press)
                pressed = button;
        }
        if (pressed)
            pressed->click();
        else
            static_cast<QDialog *>(w)->reject();
    });
    InputOptions options;
    const bool answered = ask == QLatin1String("confirm")
                              ? confirmPrompt(QStringLiteral("确认导入数据吗?"))
                              : inputValue(TextValue, QStringLiteral("标题"), QVariant(), QStringLiteral("请输入"),
                                           &options, nullptr);
    VERIFY_MODALS(driver);
    shown.sort();
    buttons.sort();
    QCOMPARE(shown, buttons);
    QCOMPARE(answered, answer);
}

int main(int argc, char *argv[])
{
    if (argc == 2 && qstrcmp(argv[1], "--hold-guard") == 0) {
        QCoreApplication app(argc, argv);
        clearStaleSegment(instanceGuardKey());
        QSharedMemory guard(instanceGuardKey());
        if (!guard.create(1))
            return 1;
        QTextStream(stdout) << "holding" << Qt::endl;
        return app.exec();
    }
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--start-answering") == 0) {
        // Starts the program in a folder like main() does, answers the one
        // box it may show and prints what the box said.
        ModalDriver driver;
        driver.then(ModalDriver::press(QMessageBox::Ok));
        const int result = runProgram(app, QString::fromLocal8Bit(argv[2]));
        QTextStream out(stdout);
        out.setCodec("UTF-8");   // as the test reads it; Windows' default is the ANSI code page
        for (const SeenModal &box : driver.seen)
            out << box.title << '|' << box.text << Qt::endl;
        return result;
    }
    StartupTest test;
    const int failures = QTest::qExec(&test, argc, argv);
    settleWidgets();
    return failures;
}

#include "tst_startup.moc"
