// The program leaves nothing outside its folder: a run through its dialogs
// (the file dialogs above all, which Qt lets keep their state in its own user
// settings: the registry on Windows, ~/.config elsewhere) leaves no settings,
// and what another Qt program kept there stays as it was.

#include "testmain.h"
#include "filedialogs.h"
#include "mainwindowfixture.h"
#include "qshujumingxidlg.h"
#include "sqlverify.h"

#include <QAction>
#include <QDirIterator>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// What Qt's user settings hold on disk or in the registry; empty when nothing.
QStringList settingsLeft()
{
#ifdef Q_OS_WIN
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\QtProject", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    RegCloseKey(key);
    return {QStringLiteral("HKEY_CURRENT_USER\\Software\\QtProject")};
#else
    QStringList left;
    QDirIterator it(QDir::homePath() + QStringLiteral("/.config"), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        left << it.next();
    return left;
#endif
}

QSettings qtSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QtProject"));
}

} // namespace

class NoTracesTest : public QObject
{
    Q_OBJECT
private slots:
    void runThroughEveryDialogLeavesNoSettings();
    void anotherProgramsSettingsStayAsTheyWere();
};

void NoTracesTest::runThroughEveryDialogLeavesNoSettings()
{
    QVERIFY2(settingsLeft().isEmpty(), qPrintable(settingsLeft().join(QLatin1Char('\n'))));
    MainWindowFixture fixture;
    VERIFY_SQL(fixture, addDocument(2, QStringLiteral("会议纪要"), QStringLiteral("会议"), QStringLiteral("2015-03-04")));
    VERIFY_SQL(fixture, addAttachment(2, QStringLiteral("a.txt"), QByteArray("stored"), 6));
    const QString file = fixture.folder.filePath(QStringLiteral("附件.txt"));
    QVERIFY(writeFile(file, "attachment"));
    QVERIFY(fixture.showWindow());

    {   // Import: a file chosen, then removed again after the question.
        ModalDriver driver;
        driver.then(ModalDriver::returnPath(file)).then(ModalDriver::press(QMessageBox::Yes));
        fixture.widget<QPushButton>("pushButton_TianJiaFuJian")->click();
        fixture.widget<QPushButton>("pushButton_TiChuFuJian")->click();
        VERIFY_MODALS(driver);
    }
    {   // The backup's folder dialog, cancelled.
        ModalDriver driver;
        driver.then(ModalDriver::rejectDialog());
        fixture.widget<QAction>("action_BeiFen")->trigger();
        VERIFY_MODALS(driver);
    }
    {   // The date dialog of a change, cancelled.
        fixture.search();
        QVERIFY(fixture.selectRow(2));
        const ModalRun driver = fixture.click("pushButton_XiuGaiFaWenRiQi", {ModalDriver::rejectDialog()});
        VERIFY_MODALS(driver);
    }
    {   // An export from the detail dialog, written and opened.
        QShuJuMingXiDlg *detail = fixture.openDetail(2);
        detail->findChild<QTableView *>(QStringLiteral("tableView_MingXi"))->selectRow(0);
        const QString target = fixture.folder.filePath(QStringLiteral("导出.txt"));
        const ModalRun driver = fixture.click("pushButton_DaoChu", {ModalDriver::returnPath(target)});
        VERIFY_MODALS(driver);
        QCOMPARE(contentOf(target), QByteArray("stored"));
    }
    fixture.closeProgram();
    QVERIFY2(settingsLeft().isEmpty(), qPrintable(settingsLeft().join(QLatin1Char('\n'))));
}

// Qt's settings are shared by every Qt program of the user: the file
// dialog's group another one left is neither changed nor removed.
void NoTracesTest::anotherProgramsSettingsStayAsTheyWere()
{
    {
        QSettings settings = qtSettings();
        settings.setValue(QStringLiteral("FileDialog/lastVisited"), QStringLiteral("file:///elsewhere"));
        settings.setValue(QStringLiteral("FileDialog/viewMode"), QStringLiteral("Detail"));
        settings.setValue(QStringLiteral("Other/kept"), 7);
    }
    const QString folder = QDir::currentPath();
    ModalDriver driver;
    driver.then(ModalDriver::returnPath(folder));
    QCOMPARE(chooseFolder(nullptr, QStringLiteral("选择文件夹")), folder);
    VERIFY_MODALS(driver);

    QSettings settings = qtSettings();
    settings.beginGroup(QStringLiteral("FileDialog"));
    QCOMPARE(settings.allKeys(), (QStringList{QStringLiteral("lastVisited"), QStringLiteral("viewMode")}));
    QCOMPARE(settings.value(QStringLiteral("lastVisited")).toString(), QStringLiteral("file:///elsewhere"));
    QCOMPARE(settings.value(QStringLiteral("viewMode")).toString(), QStringLiteral("Detail"));
    settings.endGroup();
    QCOMPARE(settings.value(QStringLiteral("Other/kept")).toInt(), 7);
    settings.clear();
}

GUIJIQI_TEST_MAIN(NoTracesTest)
#include "tst_notraces.moc"
