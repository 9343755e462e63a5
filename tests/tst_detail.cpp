// The document detail dialog: its fields and attachment list, read-only,
// and the export of an attachment to a new file that is then opened.

#include "testmain.h"
#include "documentstore.h"
#include "qshujumingxidlg.h"
#include "tbiaogeliedaili.h"
#include "diskfullscope.h"
#include "mainwindowfixture.h"
#include "sqlverify.h"

#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// Expected text of the program's refusal both when the target cannot be created
// (uncreatableTargetFails) and when writing breaks off halfway (shortWriteLeavesNoFile).
const QString exportFailed = QStringLiteral("导出失败!");

} // namespace

// Tests the detail dialog against a real store. A test adds its rows through the fixture, opens
// the dialog for a document key, and queues answers in a ModalDriver before the click that brings
// up a modal dialog, because such a click returns after the dialog has closed. Afterwards it reads
// driver.seen for the dialogs that appeared, and the desktop folder and openedFiles() for what the
// export did. Qt Test runs init() and cleanup() around every test function and every data row, so
// no rows or files carry over.
class DetailTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsFieldsAndAttachments();
    void formationDateShowsWithinTheEditorRange_data();
    void formationDateShowsWithinTheEditorRange();
    void unreadableDocumentSaysWhy_data();
    void unreadableDocumentSaysWhy();
    void nothingIsEditable();

    void exportWithoutCurrentRowAsksForOne();
    void exportProposesFileNameOnDesktop_data();
    void exportProposesFileNameOnDesktop();
    void existingFileIsRefusedAndKept();
    void uncreatableTargetFails_data();
    void uncreatableTargetFails();
    void exportWritesStoredBytesAndOpensFile_data();
    void exportWritesStoredBytesAndOpensFile();
    void exportThatNoProgramOpensIsTold();
    void shortWriteLeavesNoFile_data();
    void shortWriteLeavesNoFile();

private:
    // Found by object name, so renaming the widget in the dialog breaks the lookup. Call it after
    // the dialog has been opened.
    QTableView *grid() const { return fixture->widget<QTableView>("tableView_MingXi"); }
    QPushButton *exportButton() const { return fixture->widget<QPushButton>("pushButton_DaoChu"); }
    void doubleClickRow(int row);

    // Lives from init() to cleanup(). The two lookups above dereference it without a check, so
    // they belong inside a test function.
    std::unique_ptr<MainWindowFixture> fixture;
};

// Runs once, before the first test. If a check fails here, Qt Test skips the test functions.
void DetailTest::initTestCase()
{
    QVERIFY(QDir().mkpath(desktopPath()));
    // The tests look for exported files in desktopPath(), while the dialog proposes the system's
    // desktop location. If the two differed, the checks for an empty desktop would pass while
    // looking in the wrong folder.
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), desktopPath());
}

// A new fixture for every test and data row lets them reuse document keys such as 2 without
// colliding.
void DetailTest::init()
{
    fixture = std::make_unique<MainWindowFixture>();
    QVERIFY(fixture->folder.isValid());
    QVERIFY(fixture->openStore());
}

// Also runs after a failed test, since a failing QVERIFY merely returns from the test function.
// Leftovers on the desktop would break later tests that expect it to be empty.
void DetailTest::cleanup()
{
    // The dialog and the store go before the exported files are removed.
    fixture.reset();
    QDir desktop(desktopPath());
    // NoDotAndDotDot is essential: with ".." in the list, the recursive removal below would take
    // the folder that holds the desktop.
    for (const QString &name : desktop.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        QFileInfo info(desktop.filePath(name));
        // QFile::remove does not delete folders, and the "existing folder" row of
        // uncreatableTargetFails leaves one behind.
        info.isDir() ? QDir(info.filePath()).removeRecursively() : QFile::remove(info.filePath());
    }
}

// Starts an export of the given row. The driver must already hold its answers, since the file
// dialog opens during the second press.
void DetailTest::doubleClickRow(int row)
{
    QTableView *view = grid();
    // visualRect gives viewport coordinates, which is why the events go to the viewport and not to
    // the view. The column must be a visible one: a hidden column has no rectangle to click.
    const QPoint cell = view->visualRect(view->model()->index(row, FileNameColumn)).center();
    // As the platform delivers it: a click, then the second press as a double-click.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
}

void DetailTest::showsFieldsAndAttachments()
{
    VERIFY_SQL(*fixture, addDocument(7, QStringLiteral("年度报告"), QStringLiteral("第一行\n第二行"), QStringLiteral("2023-05-06")));
    VERIFY_SQL(*fixture, addAttachment(7, QStringLiteral("报告.pdf"), randomBytes(1536 * 1024), 1536 * 1024));
    VERIFY_SQL(*fixture, addAttachment(7, QStringLiteral("附录.txt"), randomBytes(1024), 1024));
    VERIFY_SQL(*fixture, addAttachment(7, QStringLiteral("扫描件-第一季度-会议记录-完整版本.jpg"), randomBytes(1500000), 1500000));
    // A second document with its own attachment: the row count of 3 below holds only if the list
    // is limited to document 7.
    VERIFY_SQL(*fixture, addDocument(8, QStringLiteral("其他"), QString(), QStringLiteral("2020-01-01")));
    VERIFY_SQL(*fixture, addAttachment(8, QStringLiteral("other.doc"), randomBytes(10), 10));

    ModalDriver driver;
    fixture->openDetail(7);
    VERIFY_MODALS(driver);
    QCOMPARE(fixture->detail->windowTitle(), QStringLiteral("文档明细查阅"));
    QCOMPARE(fixture->widget<QLineEdit>("lineEdit_BiaoTi")->text(), QStringLiteral("年度报告"));
    QCOMPARE(fixture->widget<QDateEdit>("dateEdit_XingChengShiJian")->date(), QDate(2023, 5, 6));
    QCOMPARE(fixture->widget<QTextEdit>("textEdit_ZhaiYao")->toPlainText(),
             QStringLiteral("第一行\n第二行"));

    QTableView *view = grid();
    QAbstractItemModel *model = view->model();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(0, FileNameColumn).data().toString(), QStringLiteral("报告.pdf"));
    QCOMPARE(model->index(1, FileNameColumn).data().toString(), QStringLiteral("附录.txt"));

    // Sizes in mebibytes with two decimals, by the column delegate.
    auto sizes = qobject_cast<TBiaoGeLieDaiLi *>(view->itemDelegateForColumn(1));
    // The cast yields null when the column has another delegate or none, so this must hold before
    // cellText is called.
    QVERIFY(sizes);
    // The model holds plain bytes and the delegate does the conversion: 1536 * 1024 = 1572864
    // bytes, divided by 1048576, is 1.50.
    QCOMPARE(sizes->cellText(model->index(0, AttachmentSizeColumn).data()), QStringLiteral("1.50"));
    // 1024 / 1048576 is about 0.00098, so a small attachment that does hold data still shows as
    // 0.00.
    QCOMPARE(sizes->cellText(model->index(1, AttachmentSizeColumn).data()), QStringLiteral("0.00"));
    QCOMPARE(sizes->cellText(model->index(2, AttachmentSizeColumn).data()), QStringLiteral("1.43"));   // 1.4305 MB

    // Only the size and the file name show.
    QStringList visible;
    // Walks the columns in model order, so the comparison below also fixes which caption comes
    // first.
    for (int c = 0; c < model->columnCount(); ++c)
        if (!view->isColumnHidden(c))
            visible << model->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(visible, (QStringList{QStringLiteral("大小(MB)"), QStringLiteral("文件名")}));
    // Three of the five columns are hidden but stay in the model, where code can still read them.
    QCOMPARE(model->columnCount(), 5);
    QVERIFY(view->verticalHeader()->isHidden());
    // No fixed widths: each shown column as wide as its caption or widest cell.
    const QList<int> widths{view->columnWidth(AttachmentSizeColumn), view->columnWidth(FileNameColumn)};
    // Fitting the columns again must change nothing, which shows that the dialog had already
    // fitted them when it opened.
    view->resizeColumnsToContents();
    QCOMPARE((QList<int>{view->columnWidth(AttachmentSizeColumn), view->columnWidth(FileNameColumn)}), widths);
    // The third row has the longest name. The column must be wider than its bare text, so that the
    // name is not cut off.
    QVERIFY(view->columnWidth(FileNameColumn) > view->fontMetrics().horizontalAdvance(QStringLiteral("扫描件-第一季度-会议记录-完整版本.jpg")));
}

// Text that gives no date falls back to 1980-01-01, while a real date outside the editor's range
// moves to the nearer end of it: 1900-01-01 becomes 1949-10-01 and 2200-06-30 becomes 2100-12-31.
// The fallback lies inside the range, so the two cases cannot be mistaken for each other.
void DetailTest::formationDateShowsWithinTheEditorRange_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QDate>("shown");
    QTest::newRow("iso date") << QStringLiteral("2001-02-03") << QDate(2001, 2, 3);
    QTest::newRow("empty") << QString() << QDate(1980, 1, 1);
    QTest::newRow("not a date") << QStringLiteral("gestern") << QDate(1980, 1, 1);
    QTest::newRow("before the range") << QStringLiteral("1900-01-01") << QDate(1949, 10, 1);
    QTest::newRow("after the range") << QStringLiteral("2200-06-30") << QDate(2100, 12, 31);
}

void DetailTest::formationDateShowsWithinTheEditorRange()
{
    QFETCH(QString, stored);
    QFETCH(QDate, shown);
    VERIFY_SQL(*fixture, addDocument(3, QStringLiteral("t"), QString(), stored));
    // Nothing is queued, because even a stored date that cannot be read opens the dialog without a
    // message.
    ModalDriver driver;
    fixture->openDetail(3);
    VERIFY_MODALS(driver);
    QCOMPARE(fixture->widget<QDateEdit>("dateEdit_XingChengShiJian")->date(), shown);
}

// "fault" is SQL run before the dialog opens, and "reason" is a piece of text that readError()
// must contain. For a dropped table that piece is the table's name. An empty reason means that
// readError() itself must be empty.
void DetailTest::unreadableDocumentSaysWhy_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    // The counterpart to the failing rows: it shows that readError() stays empty when reading
    // succeeds.
    QTest::newRow("readable") << 5 << QString() << QString();
    QTest::newRow("key not there") << 99 << QString() << QStringLiteral("这个文档已不在数据库中");
    QTest::newRow("document table missing") << 5 << QStringLiteral("DROP TABLE T1") << QStringLiteral("T1");
    QTest::newRow("attachment table missing") << 5 << QStringLiteral("DROP TABLE T2") << QStringLiteral("T2");
}

// The dialog itself shows no box; its opener reads the reason and reports it.
void DetailTest::unreadableDocumentSaysWhy()
{
    QFETCH(int, key);
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    VERIFY_SQL(*fixture, addDocument(5, QStringLiteral("标题"), QStringLiteral("摘要"), QStringLiteral("2010-10-10")));
    VERIFY_SQL(*fixture, addAttachment(5, QStringLiteral("a.txt"), QByteArray("abc"), 3));
    // The fault comes after the rows have been added, since the inserts need both tables.
    if (!fault.isEmpty())
        VERIFY_SQL(fixture->db, exec(fault));

    ModalDriver driver;
    // Built directly instead of through openDetail(), so the test itself reads the error. With no
    // parent widget, the fixture's pointer is the sole owner and deletes the dialog.
    fixture->detail = std::make_unique<QShuJuMingXiDlg>(key, nullptr);
    VERIFY_MODALS(driver);
    QVERIFY(driver.seen.isEmpty());
    if (reason.isEmpty())
        QVERIFY(fixture->detail->readError().isEmpty());
    else
        QVERIFY2(fixture->detail->readError().contains(reason), qPrintable(fixture->detail->readError()));
}

// Checks the read-only flags first and then sends real input, so an editor that carries the flag
// but still reacts would be caught as well.
void DetailTest::nothingIsEditable()
{
    VERIFY_SQL(*fixture, addDocument(4, QStringLiteral("标题"), QStringLiteral("摘要"), QStringLiteral("2015-03-04")));
    VERIFY_SQL(*fixture, addAttachment(4, QStringLiteral("a.txt"), QByteArray("abc"), 3));
    fixture->openDetail(4);

    auto title = fixture->widget<QLineEdit>("lineEdit_BiaoTi");
    auto date = fixture->widget<QDateEdit>("dateEdit_XingChengShiJian");
    auto abstract = fixture->widget<QTextEdit>("textEdit_ZhaiYao");
    QVERIFY(title->isReadOnly() && date->isReadOnly() && abstract->isReadOnly());
    title->setFocus();
    QTest::keyClicks(title, QStringLiteral("xyz"));
    // In an editable QDateEdit the Up key would step the current section and the digits below
    // would overwrite it. Both must leave 2015-03-04 as it is.
    QTest::keyClick(date, Qt::Key_Up);
    QTest::keyClicks(date, QStringLiteral("1999"));
    QTest::keyClicks(abstract, QStringLiteral("xyz"));
    QCOMPARE(title->text(), QStringLiteral("标题"));
    QCOMPARE(date->date(), QDate(2015, 3, 4));
    QCOMPARE(abstract->toPlainText(), QStringLiteral("摘要"));

    // A double-click on a cell starts the export, never an editor.
    QTableView *view = grid();
    ModalDriver driver;
    driver.then(ModalDriver::rejectDialog());
    doubleClickRow(0);
    VERIFY_MODALS(driver);
    // value(0) returns an empty entry when no dialog appeared, so the comparison fails instead of
    // reading past the end of the list.
    QCOMPARE(driver.seen.value(0).className, QStringLiteral("QFileDialog"));
    // A click on the selected cell opens none either.
    const QRect cell = view->visualRect(view->model()->index(0, FileNameColumn));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    // Qt delays an edit started by clicking a selected cell until the double-click interval has
    // passed. Checking sooner would miss an editor that is still about to open.
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    QVERIFY(view->viewport()->findChildren<QWidget *>().isEmpty());   // an editor is a child of the viewport
    QVERIFY(fixture->openedFiles().isEmpty());
}

// The button exports the current row. With none, the user gets one message box, no file dialog
// follows, and nothing is written.
void DetailTest::exportWithoutCurrentRowAsksForOne()
{
    VERIFY_SQL(*fixture, addDocument(2, QStringLiteral("t"), QString(), QStringLiteral("2015-03-04")));
    VERIFY_SQL(*fixture, addAttachment(2, QStringLiteral("a.txt"), QByteArray("abc"), 3));
    fixture->openDetail(2);
    // The precondition of this test: opening the dialog must not make a row current by itself.
    QVERIFY(!grid()->currentIndex().isValid());

    ModalDriver driver;
    driver.then(ModalDriver::press(QMessageBox::Ok));
    QTest::mouseClick(exportButton(), Qt::LeftButton);
    VERIFY_MODALS(driver);
    QCOMPARE(driver.seen.size(), 1);
    QCOMPARE(driver.seen[0].className, QStringLiteral("QMessageBox"));
    QCOMPARE(driver.seen[0].title, QStringLiteral("错误"));
    QCOMPARE(driver.seen[0].text, QStringLiteral("请先在列表选择一个文件，再导出!"));
    QVERIFY(QDir(desktopPath()).isEmpty());
}

void DetailTest::exportProposesFileNameOnDesktop_data()
{
    QTest::addColumn<bool>("byDoubleClick");
    QTest::newRow("double-click") << true;
    QTest::newRow("button") << false;
}

// Both ways into the export must lead to the same proposal, and cancelling must leave no trace.
// The second row is used, so a proposal taken from the first attachment would fail.
void DetailTest::exportProposesFileNameOnDesktop()
{
    QFETCH(bool, byDoubleClick);
    VERIFY_SQL(*fixture, addDocument(2, QStringLiteral("t"), QString(), QStringLiteral("2015-03-04")));
    VERIFY_SQL(*fixture, addAttachment(2, QStringLiteral("first.txt"), QByteArray("1"), 1));
    VERIFY_SQL(*fixture, addAttachment(2, QStringLiteral("第二 份.pdf"), QByteArray("2"), 1));
    fixture->openDetail(2);

    QString caption, folderShown, nameShown, selected;
    bool saving = false;
    ModalDriver driver;
    // The values are copied out while the dialog is open and compared after it has closed. A
    // failing QVERIFY in here returns from the lambda alone, leaving the captured variables at
    // their starting values, so the comparisons below fail too.
    driver.then(ModalDriver::inspect([&](QWidget *w) {
        auto fileDialog = qobject_cast<QFileDialog *>(w);
        QVERIFY(fileDialog);
        caption = fileDialog->windowTitle();
        folderShown = fileDialog->directory().absolutePath();
        // "fileNameEdit" is the name field inside Qt's own file dialog. A native system dialog
        // does not offer it, and the lookup would return null.
        nameShown = fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
        selected = fileDialog->selectedFiles().value(0);
        // AnyFile lets the user enter a name that does not exist yet, which an export to a new
        // file needs.
        saving = fileDialog->acceptMode() == QFileDialog::AcceptSave && fileDialog->fileMode() == QFileDialog::AnyFile;
    }, ModalDriver::rejectDialog()));
    if (byDoubleClick) {
        doubleClickRow(1);
    } else {
        // selectRow() also makes the row current, which is what the button goes by. The
        // double-click does this through its first click.
        grid()->selectRow(1);
        QTest::mouseClick(exportButton(), Qt::LeftButton);
    }
    VERIFY_MODALS(driver);
    QCOMPARE(driver.seen.size(), 1);   // cancelling shows nothing further
    QCOMPARE(caption, QStringLiteral("导出文件"));
    QVERIFY(saving);
    QCOMPARE(folderShown, desktopPath());
    QCOMPARE(nameShown, QStringLiteral("第二 份.pdf"));
    QCOMPARE(selected, desktopPath() + QStringLiteral("/第二 份.pdf"));
    QVERIFY(QDir(desktopPath()).isEmpty());
    QVERIFY(fixture->openedFiles().isEmpty());
}

void DetailTest::existingFileIsRefusedAndKept()
{
    VERIFY_SQL(*fixture, addDocument(2, QStringLiteral("t"), QString(), QStringLiteral("2015-03-04")));
    VERIFY_SQL(*fixture, addAttachment(2, QStringLiteral("a.txt"), QByteArray("stored"), 6));
    const QString target = desktopPath() + QStringLiteral("/a.txt");
    // The content differs from the stored "stored", so any overwriting would show in the
    // comparison at the end.
    QVERIFY(writeFile(target, "already here"));
    fixture->openDetail(2);

    // The file dialog asks nothing about the existing file: the program's
    // own refusal follows at once.
    ModalDriver driver;
    driver.then(ModalDriver::chooseFile(target)).then(ModalDriver::press(QMessageBox::Ok));
    doubleClickRow(0);
    VERIFY_MODALS(driver);
    // Exactly two dialogs: the file dialog and the refusal. A question about overwriting in
    // between would make it three.
    QCOMPARE(driver.seen.size(), 2);
    QCOMPARE(driver.seen[1].title, QStringLiteral("错误"));
    QCOMPARE(driver.seen[1].text,
             QStringLiteral("选择导出文件到磁盘，但是磁盘上选择位置已经有同名文件< %1 >，不允许覆盖，请重新取明后再导出!")
                 .arg(QDir::toNativeSeparators(target)));
    QCOMPARE(contentOf(target), QByteArray("already here"));
    QVERIFY(fixture->openedFiles().isEmpty());
}

// "target" is a path below the desktop, and "folderMade" says whether a folder is created at the
// target path itself.
void DetailTest::uncreatableTargetFails_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("folderMade");
    QTest::newRow("existing folder") << QStringLiteral("/a.txt") << true;
    QTest::newRow("inside a missing folder") << QStringLiteral("/missing/a.txt") << false;
    // Cannot be created even by root: its parent is a file.
    QTest::newRow("inside a file") << QStringLiteral("/notes.txt/a.txt") << false;
}

void DetailTest::uncreatableTargetFails()
{
    QFETCH(QString, target);
    QFETCH(bool, folderMade);
    target.prepend(desktopPath());
    if (folderMade)
        QVERIFY(QDir().mkpath(target));
    // Comparing with a QByteArray compares the characters of the tag; two plain char pointers
    // would compare addresses.
    const bool insideFile = QTest::currentDataTag() == QByteArray("inside a file");
    // For desktop/notes.txt/a.txt, path() gives desktop/notes.txt, which is written here as a file
    // and so blocks anything beneath it.
    if (insideFile)
        QVERIFY(writeFile(QFileInfo(target).path(), QByteArray("kept")));
    VERIFY_SQL(*fixture, addDocument(2, QStringLiteral("t"), QString(), QStringLiteral("2015-03-04")));
    VERIFY_SQL(*fixture, addAttachment(2, QStringLiteral("a.txt"), QByteArray("stored"), 6));
    fixture->openDetail(2);

    ModalDriver driver;
    // Accepting an existing folder in Qt's own file dialog enters that folder instead of closing
    // the dialog, so this target goes through returnPath. The path beneath a file takes the same
    // way.
    driver.then(folderMade || insideFile ? ModalDriver::returnPath(target) : ModalDriver::chooseFile(target))
        .then(ModalDriver::press(QMessageBox::Ok));
    doubleClickRow(0);
    VERIFY_MODALS(driver);
    QCOMPARE(driver.seen.size(), 2);
    QCOMPARE(driver.seen[1].title, QStringLiteral("错误"));
    QCOMPARE(driver.seen[1].text, exportFailed);
    // The failed export must change nothing: a folder that stood there is still a folder, and a
    // missing one has not been created.
    QCOMPARE(QFileInfo(target).isDir(), folderMade);
    QVERIFY(!QFileInfo(target).isFile());
    if (insideFile)
        QCOMPARE(contentOf(QFileInfo(target).path()), QByteArray("kept"));
    QVERIFY(fixture->openedFiles().isEmpty());
}

// An empty blob and NULL are different values in the store, yet both must export as an empty file.
// QByteArray("") is empty but not null, whereas the typed QVariant without a value is bound as
// NULL.
void DetailTest::exportWritesStoredBytesAndOpensFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("storedType");
    QTest::newRow("bytes") << QStringLiteral("年度报告 v2.pdf") << QVariant(randomBytes(300000, 7)) << "blob";
    QTest::newRow("empty blob") << QStringLiteral("empty.txt") << QVariant(QByteArray("")) << "blob";
    QTest::newRow("null") << QStringLiteral("null.txt") << QVariant(QVariant::ByteArray) << "null";
}

void DetailTest::exportWritesStoredBytesAndOpensFile()
{
    QFETCH(QString, name);
    QFETCH(QVariant, stored);
    QFETCH(QString, storedType);
    const QByteArray bytes = stored.toByteArray();
    VERIFY_SQL(*fixture, addDocument(2, QStringLiteral("t"), QString(), QStringLiteral("2015-03-04")));
    // Takes up row 0, so the exported bytes are right only if they come from the chosen row.
    VERIFY_SQL(*fixture, addAttachment(2, QStringLiteral("before.bin"), randomBytes(100, 3), 100));
    VERIFY_SQL(*fixture, addAttachment(2, name, stored, bytes.size()));
    // Makes sure the value arrived as the intended type. If NULL were stored as an empty blob, the
    // "null" row would merely repeat the one before it.
    QCOMPARE(fixture->db.scalar(QStringLiteral("SELECT typeof(SHUJU) FROM T2 WHERE WENJIANMING = ?"), {name}).toString(),
             storedType);
    fixture->openDetail(2);

    const QString target = desktopPath() + QLatin1Char('/') + name;
    ModalDriver driver;
    driver.then(ModalDriver::chooseFile(target));
    doubleClickRow(1);
    VERIFY_MODALS(driver);
    QCOMPARE(driver.seen.size(), 1);   // the file dialog, no message
    QVERIFY(QFileInfo(target).isFile());
    QCOMPARE(contentOf(target), bytes);
    QCOMPARE(fixture->openedFiles(), QList<QUrl>{QUrl::fromLocalFile(target)});
    // The exported file is the sole entry on the desktop, under its exact name, with no helper
    // file beside it.
    QCOMPARE(QDir(desktopPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{name});
}

// The export itself succeeds here; only the opening fails. The message must name the file, and the
// file must stay.
void DetailTest::exportThatNoProgramOpensIsTold()
{
    VERIFY_SQL(*fixture, addDocument(2, QStringLiteral("t"), QString(), QStringLiteral("2015-03-04")));
    VERIFY_SQL(*fixture, addAttachment(2, QStringLiteral("无人能开.xyz"), QByteArray("bytes"), 5));
    fixture->openDetail(2);
    // No program for the file: the desktop's opener answers that it opened nothing.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    const QString target = desktopPath() + QStringLiteral("/无人能开.xyz");
    // Starts as true so that the check fails if the inspection never runs or meets something other
    // than a file dialog.
    bool asksToReplace = true;
    ModalDriver driver;
    driver
        .then(ModalDriver::inspect(
            [&](QWidget *w) {
                if (auto dialog = qobject_cast<QFileDialog *>(w))
                    asksToReplace = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            },
            ModalDriver::chooseFile(target)))
        .then(ModalDriver::press(QMessageBox::Ok));
    doubleClickRow(0);
    VERIFY_MODALS(driver);
    // The program refuses an existing file itself: its dialog never offers to replace one.
    QVERIFY(!asksToReplace);
    QCOMPARE(driver.seen.size(), 2);
    QVERIFY2(driver.seen[1].text.contains(QDir::toNativeSeparators(target)), qPrintable(driver.seen[1].text));
    QVERIFY2(driver.seen[1].text.contains(QStringLiteral("没有程序能打开")), qPrintable(driver.seen[1].text));
    QCOMPARE(contentOf(target), QByteArray("bytes"));
}

// Both sizes exceed the 4096 bytes that fit, but they fail at different moments. 262144 bytes
// overflow QFile's buffer, so the error shows during the write. 10000 bytes are first accepted
// into the buffer, and the error appears when it is flushed, so checking the result of write()
// alone would miss it.
void DetailTest::shortWriteLeavesNoFile_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("cut short while writing") << 256 * 1024;
    QTest::newRow("cut short while flushing") << 10000;   // fits QFile's write buffer
}

void DetailTest::shortWriteLeavesNoFile()
{
    QFETCH(int, size);
    // The disk is full past 4 KB.
    const QString folder = DiskFullScope::folder(desktopPath());
    // Not every system can provide the limited space, so the test is skipped there and does not
    // fail.
    if (folder.isEmpty())
        QSKIP(DISK_FULL_UNAVAILABLE);
    const QString target = folder + QStringLiteral("/big.bin");
    VERIFY_SQL(*fixture, addDocument(2, QStringLiteral("t"), QString(), QStringLiteral("2015-03-04")));
    VERIFY_SQL(*fixture, addAttachment(2, QStringLiteral("big.bin"), randomBytes(size, 9), size));
    fixture->openDetail(2);
    grid()->selectRow(0);

    ModalDriver driver;
    driver.then(ModalDriver::chooseFile(target)).then(ModalDriver::press(QMessageBox::Ok));
    {
        // The limit covers just the export. The rows were stored before it, and the checks run
        // after the block has ended it.
        DiskFullScope full(4096);
        QVERIFY(full.isActive());
        QTest::mouseClick(exportButton(), Qt::LeftButton);
    }
    VERIFY_MODALS(driver);
    QCOMPARE(driver.seen.size(), 2);
    QCOMPARE(driver.seen[1].title, QStringLiteral("错误"));
    QCOMPARE(driver.seen[1].text, exportFailed);
    // The first 4096 bytes may have reached the disk, so the export has to remove its own partial
    // file after the failure.
    QVERIFY(!QFile::exists(target));
    QVERIFY(fixture->openedFiles().isEmpty());
}

GUIJIQI_TEST_MAIN(DetailTest)
#include "tst_detail.moc"
