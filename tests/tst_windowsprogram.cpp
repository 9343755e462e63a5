// The Windows program folder as a user runs it: guijiqi.exe started from a
// copy of the folder on the real Windows platform, its window found and
// closed as the user would, a second instance refused, and a killed
// instance (TerminateProcess) not locking the next one out.

#include "testfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

#ifdef Q_OS_WIN
// The top-level window of that title, waiting up to timeoutMs for it.
HWND waitForWindow(const QString &title, int timeoutMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    do {
        if (HWND window = FindWindowW(nullptr, reinterpret_cast<LPCWSTR>(title.utf16())))
            return window;
        QTest::qWait(100);
    } while (clock.elapsed() < timeoutMs);
    return nullptr;
}

const QString mainTitle = QStringLiteral("澄岚电子文档归集器V3");

// Starts guijiqi.exe from dir on the Windows platform, as from Explorer.
void start(QProcess &program, const QString &dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("QT_PLUGIN_PATH"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(dir + QStringLiteral("/guijiqi.exe"), QStringList());
}
#endif

} // namespace

class WindowsProgramTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void closingTheWindowQuitsWithZero();
    void secondInstanceIsRefused();
    void killedInstanceDoesNotLockTheNextOneOut();

private:
    TestFolder folder{false};
    QString programDir;
};

void WindowsProgramTest::initTestCase()
{
#ifndef Q_OS_WIN
    QSKIP("the Windows program folder; tst_startup and tst_programfolder cover this platform");
#else
    programDir = folder.filePath(QStringLiteral("程序 文件夹/归集器"));
    QVERIFY(copyTree(QStringLiteral(PROGRAM_DIR), programDir));
#endif
}

void WindowsProgramTest::closingTheWindowQuitsWithZero()
{
#ifdef Q_OS_WIN
    QProcess program;
    start(program, programDir);
    QVERIFY(program.waitForStarted(10000));
    HWND window = waitForWindow(mainTitle);
    QVERIFY2(window, "no main window");
    // The store was opened through the folder's own SQLite driver.
    QTRY_VERIFY_WITH_TIMEOUT(SecondConnection(programDir + QStringLiteral("/shuju.db3"))
                                 .scalar(QStringLiteral("SELECT count(*) FROM AA10A1")).toInt() == 1, 10000);
    PostMessageW(window, WM_CLOSE, 0, 0);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
#endif
}

void WindowsProgramTest::secondInstanceIsRefused()
{
#ifdef Q_OS_WIN
    QProcess first;
    start(first, programDir);
    QVERIFY(first.waitForStarted(10000));
    QVERIFY(waitForWindow(mainTitle));

    // Another copy of the program, in another folder, is refused all the same.
    const QString otherDir = folder.filePath(QStringLiteral("另一个 副本"));
    QVERIFY(copyTree(programDir, otherDir));
    QFile::remove(otherDir + QStringLiteral("/shuju.db3"));
    QProcess second;
    start(second, otherDir);
    QVERIFY(second.waitForStarted(10000));
    HWND box = waitForWindow(QStringLiteral("错误"));
    QVERIFY2(box, "no refusal box");
    PostMessageW(box, WM_CLOSE, 0, 0);
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitCode(), -1);
    QVERIFY(!QFile::exists(otherDir + QStringLiteral("/shuju.db3")));

    QCOMPARE(first.state(), QProcess::Running);   // undisturbed
    PostMessageW(waitForWindow(mainTitle), WM_CLOSE, 0, 0);
    QVERIFY(first.waitForFinished(20000));
    QCOMPARE(first.exitCode(), 0);
#endif
}

void WindowsProgramTest::killedInstanceDoesNotLockTheNextOneOut()
{
#ifdef Q_OS_WIN
    {
        QProcess killed;
        start(killed, programDir);
        QVERIFY(killed.waitForStarted(10000));
        QVERIFY(waitForWindow(mainTitle));
        killed.kill();   // TerminateProcess: no shutdown runs
        QVERIFY(killed.waitForFinished(10000));
    }
    // The system frees the guard with the last handle on it.
    QProcess next;
    start(next, programDir);
    QVERIFY(next.waitForStarted(10000));
    HWND window = waitForWindow(mainTitle);
    QVERIFY2(window, "the next start was locked out");
    QVERIFY(!waitForWindow(QStringLiteral("错误"), 500));
    PostMessageW(window, WM_CLOSE, 0, 0);
    QVERIFY(next.waitForFinished(20000));
    QCOMPARE(next.exitCode(), 0);
#endif
}

QTEST_GUILESS_MAIN(WindowsProgramTest)
#include "tst_windowsprogram.moc"
