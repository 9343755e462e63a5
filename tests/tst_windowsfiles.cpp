// What Windows does differently with files and folders: a program folder
// whose path holds Chinese characters and spaces, the file names Windows
// refuses or maps elsewhere, and names that differ only in case.

#include "testmain.h"
#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "modaldriver.h"
#include "qshujumingxidlg.h"
#include "startup.h"
#include "testfolder.h"
#include "tinicfgdatamodule.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include <memory>

namespace {

QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Where the loaded SQLite driver came from; empty where that cannot be asked.
QString loadedDriverPath()
{
#ifdef Q_OS_WIN
    if (HMODULE module = GetModuleHandleW(L"qsqlite.dll")) {
        wchar_t path[MAX_PATH * 4];
        const DWORD n = GetModuleFileNameW(module, path, DWORD(std::size(path)));
        return QDir::fromNativeSeparators(QString::fromWCharArray(path, int(n)));
    }
#endif
    return QString();
}

} // namespace

class WindowsFilesTest : public QObject
{
    Q_OBJECT
public slots:
    // Stands in for the desktop's default application.
    void openFile(const QUrl &url) { opened << url; }

private slots:
    void init();
    void cleanup();

    void programFolderWithChineseAndSpaces();
    void namesWindowsRefusesFailTheExport_data();
    void namesWindowsRefusesFailTheExport();
    void nameDifferingOnlyInCaseIsAnExistingFile();

private:
    // Files one attachment, "report.txt", in the fixture's store and exports
    // it from its detail dialog to target, answering the one message box
    // that may follow.
    QList<SeenModal> exportTo(MainWindowFixture &fixture, const QString &target);

    std::unique_ptr<TestFolder> folder;
    QList<QUrl> opened;
    QStringList pluginPaths;
};

void WindowsFilesTest::init()
{
    folder = std::make_unique<TestFolder>(false);
    QVERIFY(folder->isValid());
    opened.clear();
    pluginPaths = QCoreApplication::libraryPaths();
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openFile");
}

void WindowsFilesTest::cleanup()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    closeTestStore();
    QCoreApplication::setLibraryPaths(pluginPaths);
    folder.reset();
}

// The program folder's path reaches the plug-in loader, SQLite and the file
// dialogs; on Windows all of them must take it as UTF-16, not in the ANSI
// code page, which has no room for most Chinese characters.
void WindowsFilesTest::programFolderWithChineseAndSpaces()
{
    const QString programDir = folder->filePath(QStringLiteral("归集器 副本 (2)/澄岚 文档"));
    QVERIFY(copyTree(QStringLiteral(PROGRAM_DIR), programDir));
    const QString source = folder->filePath(QStringLiteral("扫描 资料/合同 第1页.jpg"));
    QVERIFY(QDir().mkpath(QFileInfo(source).path()));
    const QByteArray content = randomBytes(70000, 11);
    QVERIFY(writeFile(source, content));
    const QString target = folder->filePath(QStringLiteral("导出 目录/合同 第1页.jpg"));
    QVERIFY(QDir().mkpath(QFileInfo(target).path()));

    // As the program starts: its plug-in folders, then its store.
    setPluginPaths(programDir);
    openStoreIn(programDir);
    QVERIFY(QSqlDatabase::database(storeModule()->connectionName, false).isOpen());
    const QString driver = loadedDriverPath();
    if (!driver.isEmpty())
        QVERIFY2(driver.startsWith(programDir + QStringLiteral("/plugins4qt/"), Qt::CaseInsensitive), qPrintable(driver));

    auto window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    requireChild<QLineEdit>(window.get(), "lineEdit_LuRuBiaoTi")->setText(QStringLiteral("租房合同"));
    requireChild<QTextEdit>(window.get(), "textEdit_LuRuZhaiYao")->setPlainText(QStringLiteral("合同 扫描件"));
    {
        ModalDriver modals;
        window->addAttachmentFile(source);
        modals.then(ModalDriver::press(QMessageBox::Yes)).then(ModalDriver::press(QMessageBox::Ok));
        requireChild<QPushButton>(window.get(), "pushButton_DaoRuShuJu")->click();
        VERIFY_MODALS(modals);
        QCOMPARE(modals.seen.value(1).text, QStringLiteral("导入完毕，下次即可查询到这个内容!"));
    }
    {
        SecondConnection db(programDir + QStringLiteral("/shuju.db3"));
        QCOMPARE(db.rows(QStringLiteral("SELECT T1.BIAOTI, T2.WENJIANMING, T2.SHUJU FROM T1 JOIN T2 USING (KB02)")),
                 (QList<QVariantList>{{QStringLiteral("租房合同"), QStringLiteral("合同 第1页.jpg"), content}}));
    }

    requireChild<QTabWidget>(window.get(), "tabWidget")->setCurrentWidget(requireChild<QWidget>(window.get(), "tab_JianSuo"));
    requireChild<QLineEdit>(window.get(), "lineEdit_BiaoTi")->setText(QStringLiteral("租房"));
    QTest::mouseClick(requireChild<QPushButton>(window.get(), "pushButton_ChaXun_ZhiXing_ShouFeiDanChaXun"), Qt::LeftButton);
    QTRY_COMPARE(requireChild<QLabel>(window.get(), "label_ChaXunJieGuo")->text(), QStringLiteral("查询结果共1条 (双击看明细)"));

    ModalDriver modals;
    modals.then([](QWidget *w) {
              auto *dialog = qobject_cast<QShuJuMingXiDlg *>(w);
              if (!dialog) {
                  w->close();
                  return;
              }
              dialog->findChild<QTableView *>(QStringLiteral("tableView_MingXi"))->selectRow(0);
              QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButton_DaoChu")), Qt::LeftButton);
              QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButton_GuanBi")), Qt::LeftButton);
          })
        .then(ModalDriver::chooseFile(target));
    QTableView *view = requireChild<QTableView>(window.get(), "tableView_ShuJu");
    const QPoint cell = view->visualRect(view->model()->index(0, 3)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    VERIFY_MODALS(modals);
    QCOMPARE(modals.seen.size(), 2);   // the detail dialog and the save dialog, no message
    QCOMPARE(contentOf(target), content);
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(target)});
    window.reset();
}

QList<SeenModal> WindowsFilesTest::exportTo(MainWindowFixture &fixture, const QString &target)
{
    if (!fixture.addDocument(2, QStringLiteral("t"), QString(), QStringLiteral("2020-01-01"))
        || !fixture.addAttachment(2, QStringLiteral("report.txt"), QByteArray("stored"), 6)) {
        qWarning("%s", qPrintable(fixture.lastError()));
        return {};
    }
    if (!fixture.openStore())
        return {};
    fixture.openDetail(2);
    fixture.widget<QTableView>("tableView_MingXi")->selectRow(0);
    ModalDriver modals;
    modals.then(ModalDriver::returnPath(target)).then(ModalDriver::press(QMessageBox::Ok));
    QTest::mouseClick(fixture.widget<QPushButton>("pushButton_DaoChu"), Qt::LeftButton);
    if (!modals.waitDone() || !modals.ok())
        qWarning("%s", qPrintable(modals.report()));
    return modals.seen;
}

void WindowsFilesTest::namesWindowsRefusesFailTheExport_data()
{
    QTest::addColumn<QString>("name");
    // Devices, with or without an extension and in any case: the bytes would
    // go to the console or nowhere.
    for (const char *name : {"CON", "con.txt", "NUL", "nul .pdf", "PRN", "AUX.doc", "COM1", "lpt9.txt"})
        QTest::newRow(name) << QString::fromLatin1(name);
    QTest::newRow("colon: a data stream of a") << QStringLiteral("a:b");
    // Win32 strips these and would write "报告.txt".
    QTest::newRow("trailing dot") << QStringLiteral("报告.txt.");
    QTest::newRow("trailing space") << QStringLiteral("报告.txt ");
    // (A double quote cannot be given: Qt's file dialog reads it as quoting.)
    for (const char *name : {"a?b", "a*b", "a<b", "a>b", "a|b"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void WindowsFilesTest::namesWindowsRefusesFailTheExport()
{
#ifndef Q_OS_WIN
    QSKIP("these are ordinary file names outside Windows");
#endif
    QFETCH(QString, name);
    MainWindowFixture fixture;
    const QString out = fixture.folder.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));

    const QList<SeenModal> seen = exportTo(fixture, out + QLatin1Char('/') + name);
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[1].title, QStringLiteral("错误"));
    QCOMPARE(seen[1].text, QStringLiteral("导出失败!"));
    QCOMPARE(entriesOf(out), QStringList());
    QVERIFY(fixture.openedFiles().isEmpty());
}

// Windows' file names ignore case: "REPORT.TXT" is the file "report.txt".
void WindowsFilesTest::nameDifferingOnlyInCaseIsAnExistingFile()
{
#ifndef Q_OS_WIN
    QSKIP("file names are case-sensitive here");
#endif
    MainWindowFixture fixture;
    const QString out = fixture.folder.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    QVERIFY(writeFile(out + QStringLiteral("/REPORT.TXT"), "kept"));

    const QString target = out + QStringLiteral("/report.txt");
    const QList<SeenModal> seen = exportTo(fixture, target);
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[1].text,
             QStringLiteral("选择导出文件到磁盘，但是磁盘上选择位置已经有同名文件< %1 >，不允许覆盖，请重新取明后再导出!")
                 .arg(QDir::toNativeSeparators(target)));
    // The path as Windows writes it, with backslashes only.
    QVERIFY2(seen[1].text.contains(QStringLiteral("\\out\\report.txt >")) && !seen[1].text.contains(QLatin1Char('/')),
             qPrintable(seen[1].text));
    QCOMPARE(entriesOf(out), QStringList{QStringLiteral("REPORT.TXT")});
    QCOMPARE(contentOf(out + QStringLiteral("/REPORT.TXT")), QByteArray("kept"));
    QVERIFY(fixture.openedFiles().isEmpty());
}

GUIJIQI_TEST_MAIN(WindowsFilesTest)
#include "tst_windowsfiles.moc"
