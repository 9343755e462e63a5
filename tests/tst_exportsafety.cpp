// Exporting attachments of a store made elsewhere: a stored file name never
// picks the folder, and an export cut short never leaves a partial file under
// the attachment's name. The real dialog, its save dialog and the file system.

#include "testmain.h"
#include "documentstore.h"
#include "exportfile.h"
#include "qshujumingxidlg.h"
#include "diskfullscope.h"
#include "mainwindowfixture.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QtTest>

#include <memory>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Every file below the folder that holds HOME, TMPDIR and the test's store:
// where a name with ".." or "~" would land.
QStringList filesAround()
{
    // The list is compared as a whole before and after an export, so the paths are made canonical
    // and sorted: neither the "/.." in the start folder nor the order of iteration can make two
    // equal states differ.
    QStringList files;
    // Hidden entries are included because a target such as .config/autostart would otherwise go
    // unnoticed. Folders are walked but not listed.
    QDirIterator it(QDir::homePath() + QStringLiteral("/.."), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QFileInfo(it.next()).canonicalFilePath();
    files.sort();
    return files;
}

// Document 2, with one attachment of that stored name.
bool fileDocumentWith(MainWindowFixture &fixture, const QString &name, const QByteArray &bytes)
{
    // The attachment is tried only once its document is stored. The length passed is the true one,
    // so a row made here does not stand for a damaged attachment.
    return fixture.addDocument(2, QStringLiteral("t"), QStringLiteral(""), QStringLiteral("2015-03-04"))
           && fixture.addAttachment(2, name, bytes, bytes.size());
}

// The child of killedExportLeavesNoPartialFile: exports the attachment of
// document 2 to target through the dialog, with writes limited to limit bytes
// past which the kernel ends the process.
int exportUnderLimit(const QString &dbPath, const QString &target, qint64 limit)
{
    // Exit code 2 stands for a failed set-up. The parent expects a crash exit, so neither this nor
    // a completed export can pass for a killed one.
    if (!openTestStore(dbPath))
        return 2;
    QShuJuMingXiDlg dialog(2, nullptr);
    dialog.show();
    auto *grid = dialog.findChild<QTableView *>(QStringLiteral("tableView_MingXi"));
    grid->selectRow(0);
    ModalDriver driver;
    driver.then(ModalDriver::chooseFile(target));
    // The limit comes last, once the store is open and the dialog is shown, so that their own
    // writes are not made under it.
    const DiskFullScope full(limit, DiskFullScope::EndsProcess);
    if (!full.isActive())
        return 2;
    // click() runs the button's handler before it returns, so the driver's answer has to be queued
    // by now and the export takes place while the limit is in force.
    dialog.findChild<QPushButton *>(QStringLiteral("pushButton_DaoChu"))->click();
    return 0;   // only when the export got through
}

} // namespace

// Drives the export at two levels: through the real dialog, and directly through writeNewFileWhole
// and exportAttachment. Qt Test runs init and cleanup around each data row, so a row starts with
// its own store and a newly made desktop folder, and the listings of that folder hold nothing from
// the row before.
class ExportSafetyTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void storedNameNeverLeavesTheChosenFolder_data();
    void storedNameNeverLeavesTheChosenFolder();
    void killedExportLeavesNoPartialFile_data();
    void killedExportLeavesNoPartialFile();
    void writeNeverReplacesAFile_data();
    void writeNeverReplacesAFile();
    void exportGetsTheModeOfANewFile_data();
    void exportGetsTheModeOfANewFile();
    void programsAreWrittenButNotOpened_data();
    void programsAreWrittenButNotOpened();
    void exportPolicy_data();
    void exportPolicy();

private:
    std::unique_ptr<MainWindowFixture> fixture;
};

void ExportSafetyTest::init()
{
    // cleanup removes this folder, so it is made again for each row. The save dialog is expected
    // to start in it, and the direct writes go there too.
    QVERIFY(QDir().mkpath(desktopPath()));
    fixture = std::make_unique<MainWindowFixture>();
    QVERIFY(fixture->folder.isValid());
    QVERIFY(fixture->openStore());   // the first open writes AA10A1
}

void ExportSafetyTest::cleanup()
{
    fixture.reset();
    QDir(desktopPath()).removeRecursively();
}

void ExportSafetyTest::storedNameNeverLeavesTheChosenFolder_data()
{
    // The column stored is the name in the database; proposed is the bare name the save dialog
    // must offer for it.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("proposed");
    const QString x = QStringLiteral("x.txt");
    QTest::newRow("parent") << QStringLiteral("../x.txt") << x;
    QTest::newRow("grandparent") << QStringLiteral("../../x.txt") << x;
    QTest::newRow("home") << QStringLiteral("~/x.txt") << x;
    QTest::newRow("subfolder") << QStringLiteral("sub/x.txt") << x;
    QTest::newRow("backslash parent") << QStringLiteral("..\\x.txt") << x;
    QTest::newRow("absolute") << QStringLiteral("/tmp/x.txt") << x;
    QTest::newRow("drive and folders") << QStringLiteral("C:\\Users\\x.txt") << x;
    // There is no separator here to cut at, so the colon itself is replaced. In the row above,
    // cutting at the last backslash already removes the drive.
    QTest::newRow("drive-relative") << QStringLiteral("C:x.txt") << QStringLiteral("C_x.txt");
    QTest::newRow("autostart") << QStringLiteral("../.config/autostart/x.desktop") << QStringLiteral("x.desktop");
    // The last part that is not empty counts: "../sub/" gives "sub", not the fallback name.
    QTest::newRow("trailing slash") << QStringLiteral("../sub/") << QStringLiteral("sub");
    // From here to "separators only" nothing usable is left of the name, so the fixed name 附件 is
    // proposed instead.
    QTest::newRow("dot-dot") << QStringLiteral("..") << QStringLiteral("附件");
    QTest::newRow("dot") << QStringLiteral(".") << QStringLiteral("附件");
    QTest::newRow("dots only") << QStringLiteral("...") << QStringLiteral("附件");
    QTest::newRow("empty") << QString() << QStringLiteral("附件");
    QTest::newRow("separators only") << QStringLiteral("/\\/") << QStringLiteral("附件");
    // Each refused character becomes one underscore, so the seven here give seven underscores and
    // the letters between them stay apart.
    QTest::newRow("refused characters") << QStringLiteral("a<b>c:d\"e|f?g*h.txt") << QStringLiteral("a_b_c_d_e_f_g_h.txt");
    QTest::newRow("control characters") << QStringLiteral("a\tb\nc\x7f.txt") << QStringLiteral("a_b_c_.txt");
    // Dots and blanks are cut from the end until neither is left, here four characters in turn.
    QTest::newRow("trailing dots and blanks") << QStringLiteral("报告. . ") << QStringLiteral("报告");
    // Windows reserves nul as a device name even with an extension, so an underscore is put in
    // front.
    QTest::newRow("device name") << QStringLiteral("nul.txt") << QStringLiteral("_nul.txt");
    // The counterpart to the rows above: inner blanks, inner dots and Chinese characters must come
    // through unchanged.
    QTest::newRow("plain name kept") << QStringLiteral("年度 报告.v2.pdf") << QStringLiteral("年度 报告.v2.pdf");
}

// The save dialog proposes a bare name; saved as proposed, the file lands in
// the folder shown, whole, and nowhere else.
void ExportSafetyTest::storedNameNeverLeavesTheChosenFolder()
{
    QFETCH(QString, stored);
    QFETCH(QString, proposed);
    const QByteArray bytes = randomBytes(70000, 5);
    QVERIFY2(fileDocumentWith(*fixture, stored, bytes), qPrintable(fixture->lastError()));
    // Taken after the document is stored, so that the exported file is the one difference expected
    // below.
    const QStringList before = filesAround();

    fixture->openDetail(2);
    auto *grid = fixture->widget<QTableView>("tableView_MingXi");
    QCOMPARE(grid->model()->index(0, FileNameColumn).data().toString(), stored);   // listed as stored
    grid->selectRow(0);

    QString shownName;
    QString shownFolder;
    ModalDriver driver;
    driver.then(ModalDriver::inspect(
        [&](QWidget *w) {
            // fileNameEdit is the name edit inside Qt's own file dialog. If it is not found,
            // shownName stays empty and the comparison with proposed fails, as no row proposes an
            // empty name.
            if (auto *edit = w->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                shownName = edit->text();
            if (auto *files = qobject_cast<QFileDialog *>(w))
                shownFolder = files->directory().absolutePath();
        },
        ModalDriver::acceptDialog()));
    // A launcher is written, but not opened: that would run it.
    const bool runs = proposed.endsWith(QLatin1String(".desktop"));
    if (runs)
        driver.then(ModalDriver::press(QMessageBox::Ok));
    fixture->widget<QPushButton>("pushButton_DaoChu")->click();
    VERIFY_MODALS(driver);

    QCOMPARE(driver.seen.size(), runs ? 2 : 1);   // the save dialog, no message but the launcher's
    QCOMPARE(shownName, proposed);
    QCOMPARE(shownFolder, desktopPath());
    const QString written = QDir(desktopPath()).filePath(proposed);
    QCOMPARE(contentOf(written), bytes);
    // The earlier list plus exactly one path: a second copy elsewhere, a leftover temporary file
    // or a lost file would each break the equality. The list is sorted again because the new path
    // was appended at the end.
    QStringList expected = before;
    expected << QFileInfo(written).canonicalFilePath();
    expected.sort();
    QCOMPARE(filesAround(), expected);
    QCOMPARE(fixture->openedFiles(), runs ? QList<QUrl>() : QList<QUrl>{QUrl::fromLocalFile(written)});
}

void ExportSafetyTest::killedExportLeavesNoPartialFile_data()
{
    // Both limits lie below the 2 MiB attachment, so the write cannot finish: 4096 bytes stops it
    // near the start, 1048576 bytes at half.
    QTest::addColumn<qint64>("limit");
    QTest::newRow("killed after the first page") << qint64(4096);
    QTest::newRow("killed half way") << qint64(1024 * 1024);
}

// The process dies inside the write (the kernel's file-size signal at the
// limit), as a kill or a power loss would leave it.
void ExportSafetyTest::killedExportLeavesNoPartialFile()
{
    if (!DiskFullScope::canEndProcess())
        QSKIP("the file-size limit that ends the exporting process is Unix's");
    QFETCH(qint64, limit);
    const QByteArray bytes = randomBytes(2 * 1024 * 1024, 8);
    QVERIFY2(fileDocumentWith(*fixture, QStringLiteral("报告.pdf"), bytes), qPrintable(fixture->lastError()));
    const QString target = QDir(desktopPath()).filePath(QStringLiteral("报告.pdf"));

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // The test starts its own executable again. Program name and four arguments make the argc of 5
    // by which main tells the child from a normal run.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--export-under-limit"), fixture->folder.dbPath(), target, QString::number(limit)});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    // The exact code matters as well as the crash: a child that crashed for some other reason
    // would otherwise count as killed by the limit.
    QCOMPARE(child.exitCode(), DiskFullScope::endedProcessExitCode());   // ended by the write, not before it

    // No file under the name, or the whole one.
    QVERIFY2(!QFileInfo::exists(target) || contentOf(target) == bytes,
             qPrintable(QStringLiteral("%1 bytes under the name").arg(QFileInfo(target).size())));
    // Hidden files are listed too, so a partial file does not escape by a leading dot. The loop
    // refuses any entry with 报告 in its name, be it the target or a temporary file named after it.
    const QStringList left = QDir(desktopPath()).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : left)
        QVERIFY2(!name.contains(QStringLiteral("报告")), qPrintable(name));
}

void ExportSafetyTest::writeNeverReplacesAFile_data()
{
    QTest::addColumn<QString>("existing");   // what stands at the name: "file", "folder" or nothing
    QTest::addColumn<QString>("name");
    QTest::newRow("a file appeared under the name") << QStringLiteral("file") << QStringLiteral("a.txt");
    QTest::newRow("a folder of the name") << QStringLiteral("folder") << QStringLiteral("a.txt");
    // Neither a file nor a folder is put in place here. The parent folder does not exist, and the
    // write must fail without creating it.
    QTest::newRow("in a missing folder") << QString() << QStringLiteral("missing/a.txt");
}

// The write itself refuses what the dialog's check let through (a file made
// in between), and leaves nothing of its own behind.
void ExportSafetyTest::writeNeverReplacesAFile()
{
    QFETCH(QString, existing);
    QFETCH(QString, name);
    const QString path = QDir(desktopPath()).filePath(name);
    if (existing == QLatin1String("file"))
        QVERIFY(writeFile(path, "already here"));
    if (existing == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    // Listed after the obstacle is in place, so the comparison at the end shows only what the
    // refused write itself added or removed.
    const QStringList before = QDir(desktopPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    QVERIFY(!writeNewFileWhole(path, randomBytes(5000, 2)));
    if (existing == QLatin1String("file"))
        QCOMPARE(contentOf(path), QByteArray("already here"));
    // Covers all three rows: the folder is still a folder, the file has not become one, and in the
    // missing folder nothing has appeared.
    QCOMPARE(QFileInfo(path).isDir(), existing == QLatin1String("folder"));
    QCOMPARE(QDir(desktopPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

void ExportSafetyTest::exportGetsTheModeOfANewFile_data()
{
    // Octal masks. A new file asks for 0666 and loses the masked bits: 022 gives 0644, 002 gives
    // 0664, 077 gives 0600 and 027 gives 0640.
    QTest::addColumn<int>("umask");
    QTest::newRow("022") << 022;
    QTest::newRow("002") << 002;
    QTest::newRow("077") << 077;
    QTest::newRow("027") << 027;
}

// The temporary file the bytes go to first is its owner's alone; the
// exported file is as readable as any file the user makes.
void ExportSafetyTest::exportGetsTheModeOfANewFile()
{
#ifdef Q_OS_UNIX
    QFETCH(int, umask);
    // The fetched variable hides the function of the same name, hence the leading colons. The mask
    // belongs to the whole process, so it is put back before the first check, which would leave
    // the function on failure.
    const mode_t saved = ::umask(mode_t(umask));
    const QString exported = QDir(desktopPath()).filePath(QStringLiteral("导出.txt"));
    const QString plain = QDir(desktopPath()).filePath(QStringLiteral("新文件.txt"));
    // The second file is made the ordinary way under the same mask and serves as the reference for
    // the first.
    const bool written = writeNewFileWhole(exported, "bytes") && writeFile(plain, "bytes");
    ::umask(saved);
    QVERIFY(written);
    struct stat exportedStat {}, plainStat {};
    QCOMPARE(::stat(QFile::encodeName(exported).constData(), &exportedStat), 0);
    QCOMPARE(::stat(QFile::encodeName(plain).constData(), &plainStat), 0);
    // 07777 drops the file type bits from st_mode and keeps the permission and special bits. The
    // first comparison is with the computed mode, the second with the ordinary file.
    QCOMPARE(exportedStat.st_mode & 07777, mode_t(0666 & ~umask));
    QCOMPARE(exportedStat.st_mode & 07777, plainStat.st_mode & 07777);
#else
    QSKIP("Windows gives files no mode bits");
#endif
}

void ExportSafetyTest::programsAreWrittenButNotOpened_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("shown");   // in the grid
    QTest::addColumn<bool>("runs");
    const QByteArray program = QByteArray("MZ\x90\0") + randomBytes(3000, 3);
    const QByteArray text = "hello\n";
    // Shown as "发票2024exe.pdf" by the override.
    QTest::newRow("right-to-left override hides .exe")
        << QStringLiteral("发票2024\u202Efdp.exe") << program << QStringLiteral("发票2024fdp.exe")
        << QStringLiteral("发票2024⟨U+202E⟩fdp.exe") << true;
    // The controls are dropped from the proposed name but spelled out in the grid, so the user can
    // see they were there. They do not in themselves make a file count as a program.
    QTest::newRow("isolates and marks")
        << QStringLiteral("\u2066a\u2069\u200Eb\u200F.txt") << text << QStringLiteral("ab.txt")
        << QStringLiteral("⟨U+2066⟩a⟨U+2069⟩⟨U+200E⟩b⟨U+200F⟩.txt") << false;
    // The content decides here: a harmless extension does not get program bytes opened.
    QTest::newRow("program bytes under .pdf") << QStringLiteral("r.pdf") << program << QStringLiteral("r.pdf")
                                              << QStringLiteral("r.pdf") << true;
    // The reverse case: the bytes are plain text and the extension alone is enough. "a.EXE" shows
    // that case makes no difference.
    for (const char *name : {"a.EXE", "a.bat", "a.cmd", "a.scr", "a.msi", "a.ps1", "a.vbs", "a.js", "a.hta",
                             "a.lnk", "a.reg", "a.cpl", "a.desktop", "a.sh"})
        QTest::newRow(name) << QString::fromLatin1(name) << text << QString::fromLatin1(name)
                            << QString::fromLatin1(name) << true;
    QTest::newRow("script bytes") << QStringLiteral("notes") << QByteArray("#!/bin/sh\nrm -rf ~\n")
                                  << QStringLiteral("notes") << QStringLiteral("notes") << true;
    // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
    // the \x7f escape.
    QTest::newRow("ELF bytes") << QStringLiteral("tool") << QByteArray("\x7f" "ELF\2\1\1") + randomBytes(500, 4)
                               << QStringLiteral("tool") << QStringLiteral("tool") << true;
    QTest::newRow("text is opened") << QStringLiteral("说明.txt") << text << QStringLiteral("说明.txt")
                                    << QStringLiteral("说明.txt") << false;
}

// What the opener would run is exported, and the user told where it is,
// but never opened; no name the grid shows or the dialog proposes hides
// its real end behind a bidirectional control.
void ExportSafetyTest::programsAreWrittenButNotOpened()
{
    QFETCH(QString, stored);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, proposed);
    QFETCH(QString, shown);
    QFETCH(bool, runs);
    QVERIFY2(fileDocumentWith(*fixture, stored, bytes), qPrintable(fixture->lastError()));
    fixture->openDetail(2);
    auto *grid = fixture->widget<QTableView>("tableView_MingXi");
    const QModelIndex cell = grid->model()->index(0, FileNameColumn);
    QCOMPARE(cell.data().toString(), stored);   // the value is as stored
    // The spelled-out controls exist only in the delegate's display text. The model keeps the raw
    // name, so both are checked separately.
    auto *delegate = qobject_cast<QStyledItemDelegate *>(grid->itemDelegate(cell));
    QVERIFY(delegate);
    QCOMPARE(delegate->displayText(cell.data(), grid->locale()), shown);
    grid->selectRow(0);

    QString shownName;
    ModalDriver driver;
    driver.then(ModalDriver::inspect(
        [&](QWidget *w) {
            if (auto *edit = w->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                shownName = edit->text();
        },
        ModalDriver::acceptDialog()));
    if (runs)
        driver.then(ModalDriver::press(QMessageBox::Ok));
    fixture->widget<QPushButton>("pushButton_DaoChu")->click();
    VERIFY_MODALS(driver);
    QCOMPARE(shownName, proposed);
    const QString written = QDir(desktopPath()).filePath(proposed);
    // Checked before the branch, since a file that will not be opened must still be written whole.
    QCOMPARE(contentOf(written), bytes);
    if (!runs) {
        QCOMPARE(driver.seen.size(), 1);
        QCOMPARE(fixture->openedFiles(), QList<QUrl>{QUrl::fromLocalFile(written)});
        return;
    }
    // The save dialog, then the notice. Its text must say that the file was not opened and give
    // the path in the platform's own notation.
    QCOMPARE(driver.seen.size(), 2);
    QCOMPARE(driver.seen[1].title, QStringLiteral("提示"));
    QVERIFY2(driver.seen[1].text.contains(QStringLiteral("没有打开")), qPrintable(driver.seen[1].text));
    QVERIFY2(driver.seen[1].text.contains(QDir::toNativeSeparators(written)), qPrintable(driver.seen[1].text));
    QVERIFY(fixture->openedFiles().isEmpty());
}

void ExportSafetyTest::exportPolicy_data()
{
    // The outcome travels as an int, which QCOMPARE can print and which needs no metatype of its
    // own.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<bool>("taken");   // a file stands under the name written to
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("writtenAs");   // empty: nothing written
    const QByteArray text = "hello\n";
    // The return type is spelled out because a lambda would otherwise return QTestData by value,
    // and the columns must be streamed into the row that Qt Test keeps.
    const auto row = [](const char *tag) -> QTestData & { return QTest::newRow(tag); };
    row("plain") << "a.txt" << text << false << false << int(ExportOutcome::Written) << "a.txt";
    // The damage mark goes before the extension, so a.txt becomes a(已损坏).txt and keeps its type.
    row("damaged") << "a.txt" << text << true << false << int(ExportOutcome::WrittenDamaged) << "a(已损坏).txt";
    // Damage takes precedence: the bytes start like a program, yet the outcome is WrittenDamaged,
    // not WrittenRunnable.
    row("damaged program") << "a.exe" << QByteArray("MZ") << true << false << int(ExportOutcome::WrittenDamaged)
                           << "a(已损坏).exe";
    row("program") << "a.txt" << QByteArray("MZ\x90") << false << false << int(ExportOutcome::WrittenRunnable)
                   << "a.txt";
    row("name taken") << "a.txt" << text << false << true << int(ExportOutcome::NameTaken) << QString();
    row("damaged name taken") << "a.txt" << text << true << true << int(ExportOutcome::NameTaken) << QString();
}

// The export's decisions, without a dialog: the name it writes under, and
// whether the result is to be opened.
void ExportSafetyTest::exportPolicy()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, damaged);
    QFETCH(bool, taken);
    QFETCH(int, outcome);
    QFETCH(QString, writtenAs);
    const QDir desktop(desktopPath());
    // The obstacle goes under the name really written to. For damaged data that is the marked
    // name; a file called a.txt would not be in the way.
    const QString marked = damaged ? damagedFileName(name) : name;
    if (taken)
        QVERIFY(writeFile(desktop.filePath(marked), "already here"));
    const QStringList before = desktop.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    // The unmarked name is passed even for damaged bytes, as exportAttachment adds the mark
    // itself.
    const ExportResult result = exportAttachment(desktop.filePath(name), bytes, damaged);
    QCOMPARE(int(result.outcome), outcome);
    // The path is also filled in when the name was taken, and then names the file that stood in
    // the way.
    QCOMPARE(result.path, desktop.filePath(marked));
    if (writtenAs.isEmpty()) {
        QCOMPARE(desktop.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        QCOMPARE(contentOf(result.path), QByteArray("already here"));
        return;
    }
    QCOMPARE(contentOf(desktop.filePath(writtenAs)), bytes);
    // The folder was empty before, so the exported file must be its one entry and no temporary
    // file may remain beside it.
    QCOMPARE(desktop.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{writtenAs});
}

// A main of its own, because this executable is also the child process that
// killedExportLeavesNoPartialFile starts.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Handled before qExec, which would take these arguments for its own. The application object
    // already exists, as the child shows a real dialog.
    if (argc == 5 && qstrcmp(argv[1], "--export-under-limit") == 0)
        return exportUnderLimit(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                QByteArray(argv[4]).toLongLong());
    app.setAttribute(Qt::AA_Use96Dpi, true);
    ExportSafetyTest test;
    const int failures = QTest::qExec(&test, argc, argv);
    settleWidgets();
    return failures;
}

#include "tst_exportsafety.moc"
