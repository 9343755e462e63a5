// The import tab: adding attachments by dialog and by drop, removing them,
// and filing the document into the store.

#include "testmain.h"
#include "documentstore.h"
#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "sqlverify.h"
#include "tinicfgdatamodule.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTextEdit>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Drives the import tab of a real main window and checks two sides of each action: what the form
// and its message boxes show, and what the store holds, read back through a second database
// connection. A test creates its own ImportTab, calls open() before it touches a widget pointer,
// writes files into the fixture's folder and brings them in directly, through the file dialog or
// with hand-made drag events. Message boxes are modal, so their answers are queued before the call
// that raises them; afterwards VERIFY_MODALS checks the run, and the recorded boxes are compared
// with the texts below. Imports are judged by the rows of T1 and T2 and by the last key kept in
// SEQ_KB02.
const QString emptyFileText = QStringLiteral("添加的附件文件大小为0(是空文件),没有必要添加进来");
// The placeholder takes the file's size in whole megabytes, so a file one byte over the limit
// still reads 50.
const QString tooLargeText = QStringLiteral("添加的附件文件过大,达到%1 MB,软限制只能附件50MB以内大小文件");
const QString noTitleText = QStringLiteral("至少需要输入标题内容才能导入");
const QString confirmImportText = QStringLiteral("确认导入数据吗?");
const QString doneText = QStringLiteral("导入完毕，下次即可查询到这个内容!");
// Ends in a line break because the database's own reason follows it. Tests therefore compare the
// start of the box text and require something after it.
const QString notFiledText = QStringLiteral("文档未能归集导入，数据库报告:\n");
const QString noKeyText = QStringLiteral("未能从数据库取得新的文档编号，文档未能归集导入");
// The refused file's path follows the line break, written with the platform's own separators.
const QString unreadableText = QStringLiteral("附件文件无法打开或不能完整读取,没有添加进来:\n");
// The types always offered, then the others whose text the program reads.
const QString nameFilter = QStringLiteral(
    "*.JPG *.JPEG *.jpg *.jpeg *.PNG *.png *.PDF *.pdf *.DOC *.doc *.DOCX *.docx "
    "*.WPS *.wps *.xls *.XLS *.xlsx *.XLSX *.txt *.TXT *.ppt *.PPT *.pptx *.PPTX"
    " *.ODT *.odt *.ODS *.ods *.ODP *.odp *.CSV *.csv *.MD *.md *.TEXT *.text *.MARKDOWN *.markdown"
    " *.HTM *.htm *.HTML *.html *.BMP *.bmp *.TIF *.tif *.TIFF *.tiff *.GIF *.gif *.WEBP *.webp");

// The main window on the fixture's store, with the import tab's widgets.
struct ImportTab : MainWindowFixture
{
    // Shows the window first and then looks the widgets up by object name. When the window cannot
    // be shown, the pointers stay null, so callers wrap this in QVERIFY and stop there. The
    // fixture's database can already be used before this call, which lets a test seed or alter the
    // store before the window sees it.
    bool open()
    {
        if (!showWindow())
            return false;
        title = widget<QLineEdit>("lineEdit_LuRuBiaoTi");
        abstract = widget<QTextEdit>("textEdit_LuRuZhaiYao");
        date = widget<QDateEdit>("dateEdit_XingChengShiJian");
        tick = widget<QCheckBox>("checkBox_XingChengRiQi");
        list = widget<QTreeWidget>("treeWidget");
        addButton = widget<QPushButton>("pushButton_TianJiaFuJian");
        removeButton = widget<QPushButton>("pushButton_TiChuFuJian");
        importButton = widget<QPushButton>("pushButton_DaoRuShuJu");
        return true;
    }
    // Imports with yes to the question; what the last box said.
    QString importConfirmed() const
    {
        // Two boxes are expected: the question, then the result, whether that is success or an
        // error. Both answers are queued up front because the click leads straight into the first
        // box.
        const ModalRun driver =
            click("pushButton_DaoRuShuJu", {ModalDriver::press(QMessageBox::Yes), ModalDriver::press(QMessageBox::Ok)});
        // If the run did not finish as planned, the driver's report is returned in place of a box
        // text. A caller comparing with doneText then fails with the reason printed in the
        // mismatch.
        return driver.waitDone() && driver.ok() ? driver.seen.last().text : driver.report();
    }
    // Reads the first column of the top-level items in list order, so comparisons also check the
    // order in which files were added.
    QStringList entries() const
    {
        QStringList names;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            names << list->topLevelItem(i)->text(0);
        return names;
    }

    // The widget pointers are null until open() has succeeded.
    QLineEdit *title = nullptr;
    QTextEdit *abstract = nullptr;
    QDateEdit *date = nullptr;
    QCheckBox *tick = nullptr;
    QTreeWidget *list = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *removeButton = nullptr;
    QPushButton *importButton = nullptr;
};

// Answers a message box after checking that no wait cursor is left over it.
ModalDriver::Answer pressWithNormalCursor(QMessageBox::StandardButton button, bool *cursorClear)
{
    // The result goes through a pointer, so the caller's bool must outlive the modal run. Callers
    // start it at false, which makes a box that never appeared count as a failure. A null
    // overrideCursor() means that every setOverrideCursor() has been matched by a restore.
    return ModalDriver::inspect([cursorClear](QWidget *) { *cursorClear = QApplication::overrideCursor() == nullptr; },
                                ModalDriver::press(button));
}

} // namespace

// QtTest runs the private slots by name. A slot ending in _data fills a table, and the slot of the
// same name without the ending runs once per row, so the two names must change together and each
// QFETCH must match its column's name and type.
class ImportTest : public QObject
{
    Q_OBJECT
private slots:
    void sizeLimits_data();
    void sizeLimits();
    void entryHoldsNameContentAndSize();
    void unreadableFileIsRefused();
    void titleAndAbstractFromBaseName_data();
    void titleAndAbstractFromBaseName();
    void formationDateFollowsFileWhileTicked_data();
    void formationDateFollowsFileWhileTicked();
    void fileDialog_data();
    void fileDialog();
    void drops_data();
    void drops();
    void removingAsksWithTheFileName_data();
    void removingAsksWithTheFileName();

    void importWritesDocumentAndAttachments();
    void importsTakeConsecutiveKeys();
    void importLeavesTheSearchGridAndFilesEachEntry();
    void importWhileTheGridReadsAfterAnotherCommit();
    void importRefused_data();
    void importRefused();
    void importFaultsKeepTheForm_data();
    void importFaultsKeepTheForm();
    void failedImportUsesUpItsKey();
};

void ImportTest::sizeLimits_data()
{
    QTest::addColumn<qint64>("size");   // -1: no such file
    QTest::addColumn<QString>("message");

    QTest::newRow("empty file") << qint64(0) << emptyFileText;
    // A path with no file behind it is expected to give the same message as an empty file.
    QTest::newRow("missing file") << qint64(-1) << emptyFileText;
    QTest::newRow("one byte") << qint64(1) << QString();
    // The limit is inclusive: 50 * 1024 * 1024 = 52428800 bytes is still accepted, and 52428801 is
    // the first size refused.
    QTest::newRow("exactly 50 MB") << qint64(52428800) << QString();
    // 52428801 / 1048576 is just above 50, and the message shows 50. The next row gives exactly
    // 104857600 / 1048576 = 100.
    QTest::newRow("one byte over 50 MB") << qint64(52428801) << tooLargeText.arg(50);
    QTest::newRow("100 MB") << qint64(104857600) << tooLargeText.arg(100);
}

void ImportTest::sizeLimits()
{
    QFETCH(qint64, size);
    QFETCH(QString, message);

    ImportTab tab;
    QVERIFY(tab.open());
    const QString path = tab.folder.filePath(QStringLiteral("attachment.pdf"));
    // For size -1 nothing is created, so the path handed over below names no file.
    if (size >= 0)
        QVERIFY(makeSparseFile(path, size));

    ModalDriver driver;
    // An answer is queued only where a box is expected. For accepted sizes the driver stays empty,
    // and the check further down requires that no box was seen.
    if (!message.isEmpty())
        driver.then(ModalDriver::press(QMessageBox::Ok));
    tab.window->addAttachmentFile(path);
    VERIFY_MODALS(driver);

    if (message.isEmpty()) {
        QCOMPARE(driver.seen.size(), 0);
        QCOMPARE(tab.entries(), QStringList{QStringLiteral("attachment.pdf")});
        const QTreeWidgetItem *item = tab.list->topLevelItem(0);
        // The entry carries the whole content under Qt::UserRole and the size under the role after
        // it. Comparing both with the real size shows a read that stopped early, even if the
        // recorded size is right.
        QCOMPARE(qint64(item->data(0, Qt::UserRole).toByteArray().size()), size);
        QCOMPARE(item->data(0, Qt::UserRole + 1).toLongLong(), size);
    } else {
        QCOMPARE(driver.seen.size(), 1);
        QCOMPARE(driver.seen[0].title, QStringLiteral("错误"));
        QCOMPARE(driver.seen[0].text, message);
        QVERIFY(tab.entries().isEmpty());
        // A refused file must leave the form alone, so its base name must not turn up as the
        // title.
        QVERIFY(tab.title->text().isEmpty());
    }
}

void ImportTest::entryHoldsNameContentAndSize()
{
    ImportTab tab;
    QVERIFY(tab.open());
    // The two contents differ in length, so an entry holding the other file's bytes or size would
    // be noticed.
    const QByteArray first = randomBytes(1000, 1);
    const QByteArray second = randomBytes(70000, 2);
    QVERIFY(writeFile(tab.folder.filePath(QStringLiteral("scan.jpg")), first));
    QVERIFY(writeFile(tab.folder.filePath(QStringLiteral("notes.txt")), second));

    tab.window->addAttachmentFile(tab.folder.filePath(QStringLiteral("scan.jpg")));
    tab.window->addAttachmentFile(tab.folder.filePath(QStringLiteral("notes.txt")));
    tab.window->addAttachmentFile(tab.folder.filePath(QStringLiteral("scan.jpg")));   // no duplicate check

    QCOMPARE(tab.entries(), (QStringList{QStringLiteral("scan.jpg"), QStringLiteral("notes.txt"), QStringLiteral("scan.jpg")}));
    const QTreeWidgetItem *item = tab.list->topLevelItem(1);
    // 0 is QTreeWidgetItem::Type, the type of a plain item.
    QCOMPARE(item->type(), 0);
    QCOMPARE(item->data(0, Qt::UserRole).toByteArray(), second);
    const QVariant size = item->data(0, Qt::UserRole + 1);
    // The stored type is checked as well as the value, because toLongLong() would convert an int
    // or a string without complaint and hide a change in how the size is kept.
    QCOMPARE(int(size.type()), int(QVariant::LongLong));
    QCOMPARE(size.toLongLong(), qint64(second.size()));
    // The newest entry becomes the current one. The removal test relies on this: it presses the
    // remove button without selecting anything.
    QCOMPARE(tab.list->currentItem(), tab.list->topLevelItem(2));
}

// A file that has a size but cannot be read is refused: on Unix a folder
// (it has a size on most file systems), on Windows a file that another
// program holds open without sharing, as editors and scanners do.
void ImportTest::unreadableFileIsRefused()
{
    ImportTab tab;
    QVERIFY(tab.open());
    const QString path = tab.folder.filePath(QStringLiteral("letters.pdf"));
#ifdef Q_OS_WIN
    QVERIFY(writeFile(path, randomBytes(5000, 3)));
    // A share mode of 0 makes other attempts to open the file fail for as long as this handle
    // lives, while its size can still be queried.
    const HANDLE held = CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                                    GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(held != INVALID_HANDLE_VALUE);
    // Declared after tab, so it is destroyed first: the handle is closed before the fixture goes
    // away, also when a check below returns early.
    const auto release = qScopeGuard([held] { CloseHandle(held); });
#else
    QVERIFY(QDir().mkdir(path));
    // On some file systems a folder's size grows with its entries, so twenty long names help to
    // make it more than zero.
    for (int i = 0; i < 20; ++i)
        QVERIFY(writeFile(path + QStringLiteral("/entry-with-a-long-name-%1").arg(i), "x"));
    // With a size of 0 the folder would count as an empty file and bring up the other message, so
    // the case cannot be tested here.
    if (QFileInfo(path).size() == 0)
        QSKIP("this file system gives folders no size");
#endif

    ModalDriver driver;
    driver.then(ModalDriver::press(QMessageBox::Ok));
    tab.window->addAttachmentFile(path);
    VERIFY_MODALS(driver);

    QCOMPARE(driver.seen.size(), 1);
    QCOMPARE(driver.seen[0].title, QStringLiteral("错误"));
    // The path is passed in with Qt's forward slashes, but the box must show the native form.
    QCOMPARE(driver.seen[0].text, unreadableText + QDir::toNativeSeparators(path));
    QVERIFY(tab.entries().isEmpty());
    QVERIFY(tab.title->text().isEmpty());
    QVERIFY(tab.abstract->toPlainText().isEmpty());
}

void ImportTest::titleAndAbstractFromBaseName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("abstract");
    QTest::addColumn<QString>("expectedTitle");
    QTest::addColumn<QString>("expectedAbstract");

    // The base name ends at the first dot: report.final.pdf gives "report", not "report.final".
    QTest::newRow("empty form") << QString() << QString() << QStringLiteral("report") << QStringLiteral("report");
    // U+3000 is the ideographic space, which Qt counts as white space, so a title made only of it,
    // blanks and a tab is blank and gets replaced. The abstract is judged separately and keeps its
    // text.
    QTest::newRow("blank title") << QStringLiteral(" \u3000\t ") << QStringLiteral("kept")
                                 << QStringLiteral("report") << QStringLiteral("kept");
    QTest::newRow("blank abstract") << QStringLiteral("mine") << QStringLiteral("  \n\u3000")
                                    << QStringLiteral("mine") << QStringLiteral("report");
    // Text with blanks around it is not blank. It stays exactly as typed, and adding a file does
    // not trim it.
    QTest::newRow("both typed") << QStringLiteral(" mine ") << QStringLiteral(" kept ")
                                << QStringLiteral(" mine ") << QStringLiteral(" kept ");
}

void ImportTest::titleAndAbstractFromBaseName()
{
    QFETCH(QString, title);
    QFETCH(QString, abstract);
    QFETCH(QString, expectedTitle);
    QFETCH(QString, expectedAbstract);

    ImportTab tab;
    QVERIFY(tab.open());
    QVERIFY(writeFile(tab.folder.filePath(QStringLiteral("report.final.pdf")), "pdf"));
    QVERIFY(writeFile(tab.folder.filePath(QStringLiteral("second.doc")), "doc"));
    tab.title->setText(title);
    tab.abstract->setPlainText(abstract);

    tab.window->addAttachmentFile(tab.folder.filePath(QStringLiteral("report.final.pdf")));
    QCOMPARE(tab.title->text(), expectedTitle);
    QCOMPARE(tab.abstract->toPlainText(), expectedAbstract);

    // By now both fields hold text, either typed or taken from the first file, so the second file
    // must change neither. In the "empty form" row they stay "report" and do not become "second".
    tab.window->addAttachmentFile(tab.folder.filePath(QStringLiteral("second.doc")));
    QCOMPARE(tab.title->text(), expectedTitle);
    QCOMPARE(tab.abstract->toPlainText(), expectedAbstract);
    QCOMPARE(tab.entries(), (QStringList{QStringLiteral("report.final.pdf"), QStringLiteral("second.doc")}));
}

void ImportTest::formationDateFollowsFileWhileTicked_data()
{
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("ticked") << true << QDate(2015, 3, 3);
    QTest::newRow("not ticked") << false << QDate(2020, 6, 1);
}

void ImportTest::formationDateFollowsFileWhileTicked()
{
    QFETCH(bool, ticked);
    QFETCH(QDate, expected);

    ImportTab tab;
    QVERIFY(tab.open());
    QVERIFY(tab.tick->isChecked());   // ticked when the window opens
    const QString path = tab.folder.filePath(QStringLiteral("old.pdf"));
    QVERIFY(writeFile(path, "old"));
    {
        // setFileTime() needs an open file, and the inner block closes it again before the window
        // reads it. Noon keeps the time well away from a change of day.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime(QDate(2015, 3, 3), QTime(12, 0)), QFileDevice::FileModificationTime));
    }
    // This date differs from the file's 2015-03-03, so the result tells which of the two won:
    // ticked gives the file's date, unticked leaves 2020-06-01.
    tab.date->setDate(QDate(2020, 6, 1));
    tab.tick->setChecked(ticked);

    tab.window->addAttachmentFile(path);
    QCOMPARE(tab.entries().size(), 1);
    QCOMPARE(tab.date->date(), expected);
}

void ImportTest::fileDialog_data()
{
    QTest::addColumn<bool>("choose");
    QTest::newRow("file chosen") << true;
    QTest::newRow("cancelled") << false;
}

void ImportTest::fileDialog()
{
    QFETCH(bool, choose);

    ImportTab tab;
    QVERIFY(tab.open());
    const QString path = tab.folder.filePath(QStringLiteral("chosen.PDF"));
    QVERIFY(writeFile(path, "content"));

    QString title;
    // The starting values differ from the expected ones: AnyFile against ExistingFile, AcceptSave
    // against AcceptOpen. If the inspection never runs, or stops at its QVERIFY, which leaves only
    // the lambda, the comparisons below fail instead of passing by accident.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptSave;
    QFileDialog::Options options;
    QDir::Filters filters;
    QStringList nameFilters;
    ModalDriver driver;
    driver.then(ModalDriver::inspect(
        [&](QWidget *w) {
            auto dialog = qobject_cast<QFileDialog *>(w);
            QVERIFY(dialog);
            title = dialog->windowTitle();
            mode = dialog->fileMode();
            acceptMode = dialog->acceptMode();
            options = dialog->options();
            filters = dialog->filter();
            nameFilters = dialog->nameFilters();
        },
        choose ? ModalDriver::chooseFile(path) : ModalDriver::rejectDialog()));
    tab.addButton->click();
    VERIFY_MODALS(driver);

    QCOMPARE(title, QStringLiteral("选择导入的文档"));
    QCOMPARE(mode, QFileDialog::ExistingFile);
    QCOMPARE(acceptMode, QFileDialog::AcceptOpen);
    QCOMPARE(options, QFileDialog::Options(QFileDialog::ReadOnly));
    QCOMPARE(filters, QDir::Filters(QDir::AllEntries | QDir::AllDirs));
    // The dialog offers one filter holding all the patterns, compared as a whole, with order and
    // spaces. A newly supported file type therefore needs nameFilter changed too.
    QCOMPARE(nameFilters, QStringList{nameFilter});
    QCOMPARE(driver.seen.size(), 1);
    QCOMPARE(tab.entries(), choose ? QStringList{QStringLiteral("chosen.PDF")} : QStringList());
}

void ImportTest::drops_data()
{
    QTest::addColumn<bool>("onViewport");     // else on the list widget itself
    QTest::addColumn<QStringList>("urls");    // "file:NAME" names a file in the test folder
    QTest::addColumn<bool>("withUrls");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("message");

    const QStringList one{QStringLiteral("file:a.pdf")};
    QTest::newRow("file on viewport") << true << one << true << QStringList{QStringLiteral("a.pdf")} << QString();
    QTest::newRow("file on list") << false << one << true << QStringList{QStringLiteral("a.pdf")} << QString();
    // Only the first URL of a drop is taken. The list starts with b.doc, so picking the
    // alphabetically first or the last file would show up.
    QTest::newRow("three files") << true
                                 << QStringList{QStringLiteral("file:b.doc"), QStringLiteral("file:a.pdf"), QStringLiteral("file:c.txt")}
                                 << true << QStringList{QStringLiteral("b.doc")} << QString();
    // The drop itself is accepted because it carries a URL. The refusal comes afterwards, with the
    // message for an empty file.
    QTest::newRow("web link") << true << QStringList{QStringLiteral("https://example.com/a.pdf")} << true
                              << QStringList() << emptyFileText;
    // Plain text without URLs is turned away during the drag, with no message at all.
    QTest::newRow("no urls") << true << QStringList() << false << QStringList() << QString();
}

void ImportTest::drops()
{
    QFETCH(bool, onViewport);
    QFETCH(QStringList, urls);
    QFETCH(bool, withUrls);
    QFETCH(QStringList, entries);
    QFETCH(QString, message);

    ImportTab tab;
    QVERIFY(tab.open());
    // Each file contains its own name, because an empty file would be refused and spoil the
    // expected entries.
    for (const char *name : {"a.pdf", "b.doc", "c.txt"})
        QVERIFY(writeFile(tab.folder.filePath(QString::fromLatin1(name)), name));

    QMimeData mime;
    if (withUrls) {
        QList<QUrl> list;
        // The 5 characters of "file:" are cut off and the rest is looked up in the test folder:
        // "file:a.pdf" becomes the folder's a.pdf. Other strings are parsed as they stand.
        for (const QString &u : urls)
            list << (u.startsWith(QLatin1String("file:")) ? QUrl::fromLocalFile(tab.folder.filePath(u.mid(5))) : QUrl(u));
        mime.setUrls(list);
    } else {
        mime.setText(QStringLiteral("just text"));
    }
    // A real drag reaches the list only where drops are accepted.
    QVERIFY(tab.list->acceptDrops() && tab.list->viewport()->acceptDrops());
    QWidget *target = onViewport ? tab.list->viewport() : static_cast<QWidget *>(tab.list);
    const QPoint pos(20, 20);

    ModalDriver driver;
    if (!message.isEmpty())
        driver.then(ModalDriver::press(QMessageBox::Ok));
    // Enter, move and drop are sent in the order a real drag produces them. The events only point
    // to mime, which must therefore outlive all three. sendEvent() returns after the handler is
    // done, including a box it raises, so the answer had to be queued above.
    QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    VERIFY_MODALS(driver);

    QCOMPARE(enter.isAccepted(), withUrls);
    if (withUrls) {
        QVERIFY(move.isAccepted());
        QVERIFY(drop.isAccepted());
        // Copy matters to the program the drag came from: a reported move would tell it that it
        // may delete its original.
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
    } else {
        QVERIFY(!drop.isAccepted());
    }
    QCOMPARE(tab.entries(), entries);
    QCOMPARE(driver.seen.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(driver.seen[0].text, message);
}

void ImportTest::removingAsksWithTheFileName_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void ImportTest::removingAsksWithTheFileName()
{
    QFETCH(bool, yes);

    ImportTab tab;
    QVERIFY(tab.open());
    {
        const ModalRun driver = tab.click("pushButton_TiChuFuJian", {});   // nothing current: no question
        VERIFY_MODALS(driver);
        QCOMPARE(driver.seen.size(), 0);
    }
    QVERIFY(writeFile(tab.folder.filePath(QStringLiteral("keep.pdf")), "1"));
    QVERIFY(writeFile(tab.folder.filePath(QStringLiteral("drop me.docx")), "2"));
    tab.window->addAttachmentFile(tab.folder.filePath(QStringLiteral("keep.pdf")));
    tab.window->addAttachmentFile(tab.folder.filePath(QStringLiteral("drop me.docx")));
    // Replaces the title that keep.pdf filled in, so the last check can tell that removing an
    // entry leaves a typed title alone.
    tab.title->setText(QStringLiteral("title"));

    // Nothing is selected here. The question must name the last file added, which is the current
    // entry, and after No both entries must still be there.
    const ModalRun driver = tab.click("pushButton_TiChuFuJian", {
        ModalDriver::press(yes ? QMessageBox::Yes : QMessageBox::No)
    });
    VERIFY_MODALS(driver);

    QCOMPARE(driver.seen.size(), 1);
    QCOMPARE(driver.seen[0].title, QStringLiteral("确认"));
    QCOMPARE(driver.seen[0].text, QStringLiteral("确认剔除这个附件吗?\ndrop me.docx"));
    QCOMPARE(tab.entries(), yes ? QStringList{QStringLiteral("keep.pdf")}
                                : (QStringList{QStringLiteral("keep.pdf"), QStringLiteral("drop me.docx")}));
    QCOMPARE(tab.title->text(), QStringLiteral("title"));
}

void ImportTest::importWritesDocumentAndAttachments()
{
    ImportTab tab;
    QVERIFY(tab.open());
    const QByteArray first = randomBytes(1500000, 7);
    const QByteArray second = randomBytes(333, 8);
    QVERIFY(writeFile(tab.folder.filePath(QStringLiteral("plan.pdf")), first));
    QVERIFY(writeFile(tab.folder.filePath(QStringLiteral("计划.xlsx")), second));
    // Unticked before the files are added. Otherwise each file's own date would replace the
    // formation date checked in the database below.
    tab.tick->setChecked(false);
    tab.date->setDate(QDate(2019, 5, 6));
    tab.window->addAttachmentFile(tab.folder.filePath(QStringLiteral("plan.pdf")));
    tab.window->addAttachmentFile(tab.folder.filePath(QStringLiteral("计划.xlsx")));
    // Title and abstract are treated differently on filing. The title loses the white space around
    // it, U+3000 and the tab included, and is stored as the four characters between. The abstract
    // is stored unchanged, down to its last line break.
    tab.title->setText(QStringLiteral(" \u3000年度计划\t "));
    const QString abstract = QStringLiteral("  预算 + 人员\n第二行  \n");
    tab.abstract->setPlainText(abstract);
    // The stored time has whole seconds only. An import at 10:00:00.900 reads back as 10:00:00,
    // which is earlier than an exact "before"; the second taken off here allows for that.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    bool cursorClear = false;
    const ModalRun driver = tab.click("pushButton_DaoRuShuJu", {
        ModalDriver::press(QMessageBox::Yes),
        pressWithNormalCursor(QMessageBox::Ok, &cursorClear)
    });
    VERIFY_MODALS(driver);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    QCOMPARE(driver.seen.size(), 2);
    QCOMPARE(driver.seen[0].title, QStringLiteral("确认"));
    QCOMPARE(driver.seen[0].text, confirmImportText);
    QCOMPARE(driver.seen[1].title, QStringLiteral("提示"));
    QCOMPARE(driver.seen[1].text, doneText);
    QVERIFY(cursorClear);

    const SecondConnection &db = tab.db;
    const auto documents = db.rows(QStringLiteral("SELECT KB02, DAORUSHIJIAN, XINGCHENGSHIJIAN, BIAOTI, ZHAIYAO FROM T1"));
    QCOMPARE(documents.size(), 1);
    // A fresh store's sequence stands at 0, so its first document gets key 1, and both attachment
    // rows below must carry the same key.
    QCOMPARE(documents[0][0].toInt(), 1);
    const QDateTime imported = QDateTime::fromString(documents[0][1].toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY2(imported >= before && imported <= after, qPrintable(documents[0][1].toString()));
    QCOMPARE(documents[0][2].toString(), QStringLiteral("2019-05-06"));
    QCOMPARE(documents[0][3].toString(), QStringLiteral("年度计划"));
    QCOMPARE(documents[0][4].toString(), abstract);

    // Sorting by rowid returns the attachments in the order they were inserted, which must be the
    // order of the list. typeof() is asked because SQLite keeps a type with each value, so content
    // bound as text would be stored as text even in a blob column.
    const auto attachments = db.rows(QStringLiteral(
        "SELECT KB02, WENJIANMING, SHUJULEIXING, SHUJU, BYTESIZE, typeof(SHUJU) FROM T2 ORDER BY rowid"));
    QCOMPARE(attachments.size(), 2);
    QCOMPARE(attachments[0][0].toInt(), 1);
    QCOMPARE(attachments[0][1].toString(), QStringLiteral("plan.pdf"));
    QVERIFY(attachments[0][2].isNull());
    QVERIFY(attachments[0][3].toByteArray() == first);
    QCOMPARE(attachments[0][4].toLongLong(), qint64(first.size()));
    QCOMPARE(attachments[0][5].toString(), QStringLiteral("blob"));
    QCOMPARE(attachments[1][0].toInt(), 1);
    QCOMPARE(attachments[1][1].toString(), QStringLiteral("计划.xlsx"));
    QVERIFY(attachments[1][3].toByteArray() == second);
    QCOMPARE(attachments[1][4].toLongLong(), qint64(second.size()));

    // The form is ready for the next document; date and tick box stay.
    QVERIFY(tab.title->text().isEmpty());
    QVERIFY(tab.abstract->toPlainText().isEmpty());
    QVERIFY(tab.entries().isEmpty());
    QCOMPARE(tab.date->date(), QDate(2019, 5, 6));
    QVERIFY(!tab.tick->isChecked());
}

void ImportTest::importsTakeConsecutiveKeys()
{
    ImportTab tab;
    // F1 holds the last key given out, so 41 here makes the next two documents 42 and 43. It is
    // set before the window opens.
    VERIFY_SQL(tab.db, exec(QStringLiteral("UPDATE SEQ_KB02 SET F1 = 41")));
    QVERIFY(tab.open());
    // Both imports run in the same window, so the second also shows that the form is usable again
    // after the first. The title has to be typed anew because a successful import clears it.
    for (const QString &title : {QStringLiteral("first"), QStringLiteral("second")}) {
        tab.title->setText(title);
        QCOMPARE(tab.importConfirmed(), doneText);
    }

    const SecondConnection &db = tab.db;
    const auto documents = db.rows(QStringLiteral("SELECT KB02, BIAOTI FROM T1 ORDER BY KB02"));
    QCOMPARE(documents.size(), 2);
    QCOMPARE(documents[0][0].toInt(), 42);
    QCOMPARE(documents[0][1].toString(), QStringLiteral("first"));
    QCOMPARE(documents[1][0].toInt(), 43);
    QCOMPARE(documents[1][1].toString(), QStringLiteral("second"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM T2")).toInt(), 0);   // filed without attachments
}

// The search tab shows the new document only after the next search; the same
// file added twice is filed twice.
void ImportTest::importLeavesTheSearchGridAndFilesEachEntry()
{
    ImportTab tab;
    VERIFY_SQL(tab, addDocument(100, QStringLiteral("earlier"), QStringLiteral("x"), QStringLiteral("2020-05-06")));
    QVERIFY(tab.open());
    auto searchButton = tab.widget<QPushButton>("pushButton_ChaXun_ZhiXing_ShouFeiDanChaXun");
    auto grid = tab.widget<QTableView>("tableView_ShuJu");
    auto count = tab.widget<QLabel>("label_ChaXunJieGuo");
    searchButton->click();
    QCOMPARE(grid->model()->rowCount(), 1);
    // The rows are there as soon as the click returns, but the count may come later, so this waits
    // for it.
    QTRY_COMPARE(count->text(), QStringLiteral("查询结果共1条 (双击看明细)"));
    const QString countBefore = count->text();

    const QByteArray bytes = randomBytes(4096, 3);
    QVERIFY(writeFile(tab.folder.filePath(QStringLiteral("scan.pdf")), bytes));
    // The first file also fills the empty title with "scan", which the SQL condition and the last
    // check look for.
    tab.window->addAttachmentFile(tab.folder.filePath(QStringLiteral("scan.pdf")));
    tab.window->addAttachmentFile(tab.folder.filePath(QStringLiteral("scan.pdf")));
    QCOMPARE(tab.entries(), (QStringList{QStringLiteral("scan.pdf"), QStringLiteral("scan.pdf")}));
    // Set after the files were added, because the ticked box made the date follow them. It is
    // later than the other document's 2020-05-06, and the search at the end expects the new
    // document in the first row.
    tab.date->setDate(QDate(2021, 1, 1));
    QCOMPARE(tab.importConfirmed(), doneText);

    const SecondConnection &db = tab.db;
    const auto attachments = db.rows(QStringLiteral(
        "SELECT T2.WENJIANMING, T2.SHUJU FROM T2 JOIN T1 ON T1.KB02 = T2.KB02 WHERE T1.BIAOTI = 'scan'"));
    QCOMPARE(attachments.size(), 2);
    for (const QVariantList &row : attachments) {
        QCOMPARE(row[0].toString(), QStringLiteral("scan.pdf"));
        QVERIFY(row[1].toByteArray() == bytes);
    }

    // Filing must not disturb the shown result: same row, same count text. Only the second click
    // on the search button brings the new document in.
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(grid->model()->index(0, TitleColumn).data().toString(), QStringLiteral("earlier"));
    QCOMPARE(count->text(), countBefore);
    searchButton->click();
    QCOMPARE(grid->model()->rowCount(), 2);
    QCOMPARE(grid->model()->index(0, TitleColumn).data().toString(), QStringLiteral("scan"));
}

// The grid fetches a long result as it is shown, so its statement stays
// open on the window's connection. Once another connection has committed
// (the background recorder, in WAL mode), a write could not start from that
// older state: filing ends the grid's reading first, and keeps its rows.
void ImportTest::importWhileTheGridReadsAfterAnotherCommit()
{
    ImportTab tab;
    constexpr int documents = 600;   // more than the grid's first fetch
    // One transaction around all the inserts. Without it SQLite would commit each of the 600
    // documents separately, which is far slower.
    QVERIFY(tab.db.exec(QStringLiteral("BEGIN")));
    for (int key = 1; key <= documents; ++key)
        VERIFY_SQL(tab, addDocument(key, QStringLiteral("文档%1").arg(key), QStringLiteral("x"), QStringLiteral("2020-05-06")));
    QVERIFY(tab.db.exec(QStringLiteral("COMMIT")));
    QCOMPARE(tab.db.scalar(QStringLiteral("PRAGMA journal_mode = WAL")).toString(), QStringLiteral("wal"));
    QVERIFY(tab.open());
    tab.widget<QPushButton>("pushButton_ChaXun_ZhiXing_ShouFeiDanChaXun")->click();
    auto grid = tab.widget<QTableView>("tableView_ShuJu");
    // These two checks guard the setup. Had the grid loaded everything, its statement would be
    // finished and the import would pass without testing anything.
    QVERIFY(grid->model()->rowCount() < documents);
    QVERIFY(grid->model()->canFetchMore(QModelIndex()));
    // This commit makes the grid's open read out of date. In WAL mode SQLite refuses to turn such
    // a read into a write, and waiting does not help, so an import that left the statement open
    // would fail.
    VERIFY_SQL(tab.db, exec(QStringLiteral("UPDATE T1 SET ZHAIYAO = 'y' WHERE KB02 = 1")));

    QVERIFY(writeFile(tab.folder.filePath(QStringLiteral("new.txt")), QByteArray("text")));
    tab.window->addAttachmentFile(tab.folder.filePath(QStringLiteral("new.txt")));
    QCOMPARE(tab.importConfirmed(), doneText);
    QCOMPARE(tab.db.scalar(QStringLiteral("SELECT count(*) FROM T1 WHERE BIAOTI = 'new'")).toInt(), 1);
    // The remaining rows were loaded before the reading ended: all 600 are there, and the new
    // document is not among them, as that would give 601.
    QCOMPARE(grid->model()->rowCount(), documents);
}

void ImportTest::importRefused_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("confirm");   // the answer, if the question comes
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("empty title") << QString() << false << QStringList{noTitleText};
    // A title of blanks, U+3000 and a tab counts as missing, as it would be empty once trimmed.
    QTest::newRow("blank title") << QStringLiteral(" \u3000 \t") << false << QStringList{noTitleText};
    QTest::newRow("declined") << QStringLiteral("title") << false << QStringList{confirmImportText};
}

void ImportTest::importRefused()
{
    QFETCH(QString, title);
    QFETCH(bool, confirm);
    QFETCH(QStringList, texts);

    ImportTab tab;
    QVERIFY(tab.open());
    QVERIFY(writeFile(tab.folder.filePath(QStringLiteral("a.pdf")), "a"));
    tab.window->addAttachmentFile(tab.folder.filePath(QStringLiteral("a.pdf")));
    // Set after the attachment was added, because a.pdf has already filled the title with "a" and
    // the empty title would otherwise not be tested.
    tab.title->setText(title);
    tab.abstract->setPlainText(QStringLiteral("abstract"));

    ModalDriver driver;
    // The answers follow from the expected texts: the question gets Yes or No, and the missing
    // title's warning gets Ok. The warning must be the only box in its rows, so the title is
    // checked before the question is asked.
    for (int i = 0; i < texts.size(); ++i)
        driver.then(ModalDriver::press(texts[i] == confirmImportText ? (confirm ? QMessageBox::Yes : QMessageBox::No)
                                                                     : QMessageBox::Ok));
    tab.importButton->click();
    VERIFY_MODALS(driver);

    QStringList seen;
    for (const SeenModal &s : driver.seen)
        seen << s.text;
    QCOMPARE(seen, texts);

    const SecondConnection &db = tab.db;
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM T1")).toInt(), 0);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM T2")).toInt(), 0);
    // The key is taken only after the confirmation, so refusing or declining leaves no gap in the
    // numbering.
    QCOMPARE(db.scalar(QStringLiteral("SELECT F1 FROM SEQ_KB02")).toInt(), 0);   // no key taken
    QCOMPARE(tab.title->text(), title);
    QCOMPARE(tab.abstract->toPlainText(), QStringLiteral("abstract"));
    QCOMPARE(tab.entries(), QStringList{QStringLiteral("a.pdf")});
}

void ImportTest::importFaultsKeepTheForm_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");   // the whole text, or its start followed by the reason

    QTest::newRow("attachment table missing") << QStringLiteral("DROP TABLE T2") << notFiledText;
    // In SQLite's rollback-journal mode an exclusive lock keeps other connections from reading
    // too, while the immediate lock in the next row stops only their writes. The empty message
    // means that either failure text will do.
    QTest::newRow("file locked") << QStringLiteral("BEGIN EXCLUSIVE") << QString();
    QTest::newRow("file write-locked") << QStringLiteral("BEGIN IMMEDIATE") << QString();
    QTest::newRow("key sequence missing") << QStringLiteral("DROP TABLE SEQ_KB02") << noKeyText;
}

void ImportTest::importFaultsKeepTheForm()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);

    ImportTab tab;
    QVERIFY(tab.open());
    QVERIFY(writeFile(tab.folder.filePath(QStringLiteral("a.pdf")), randomBytes(5000)));
    tab.window->addAttachmentFile(tab.folder.filePath(QStringLiteral("a.pdf")));
    tab.title->setText(QStringLiteral("title"));
    tab.abstract->setPlainText(QStringLiteral("abstract"));

    const SecondConnection &db = tab.db;
    // The fault is set only now, so the window opens and the form is filled on an intact store,
    // and only the import meets the fault.
    VERIFY_SQL(db, exec(fault));

    bool cursorClear = false;
    const ModalRun driver = tab.click("pushButton_DaoRuShuJu", {
        ModalDriver::press(QMessageBox::Yes),
        pressWithNormalCursor(QMessageBox::Ok, &cursorClear)
    }, 30000);
    VERIFY_MODALS(driver);
    // The lock rows leave a transaction open on this connection. It is ended before the tables are
    // counted, so the counts come from the store's committed state.
    if (fault.startsWith(QLatin1String("BEGIN")))
        VERIFY_SQL(db, exec(QStringLiteral("ROLLBACK")));

    QCOMPARE(driver.seen.size(), 2);
    QCOMPARE(driver.seen[1].title, QStringLiteral("错误"));
    const QString text = driver.seen[1].text;
    if (message == notFiledText)
        QVERIFY2(text.startsWith(notFiledText) && text.size() > notFiledText.size(), qPrintable(text));
    else if (!message.isEmpty())
        QCOMPARE(text, message);
    else   // a lock may already stop the key from being taken
        QVERIFY2(text == noKeyText || (text.startsWith(notFiledText) && text.size() > notFiledText.size()), qPrintable(text));
    QVERIFY(cursorClear);

    // With T2 gone the attachment cannot be written, and the document's row must not remain
    // without it: the two are filed together or not at all.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM T1")).toInt(), 0);
    QCOMPARE(tab.title->text(), QStringLiteral("title"));
    QCOMPARE(tab.abstract->toPlainText(), QStringLiteral("abstract"));
    QCOMPARE(tab.entries(), QStringList{QStringLiteral("a.pdf")});
    // The missing sequence table must stay missing. An import that quietly created it anew would
    // start the numbering over.
    if (fault.startsWith(QLatin1String("DROP TABLE SEQ")))
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'SEQ_KB02'")).toInt(), 0);
}

// A document that could not be filed keeps its key used up, and the retry
// files it whole under the next key.
void ImportTest::failedImportUsesUpItsKey()
{
    ImportTab tab;
    QVERIFY(tab.open());
    const QByteArray content = randomBytes(4000, 3);
    QVERIFY(writeFile(tab.folder.filePath(QStringLiteral("a.pdf")), content));
    tab.window->addAttachmentFile(tab.folder.filePath(QStringLiteral("a.pdf")));
    tab.title->setText(QStringLiteral("title"));

    const SecondConnection &db = tab.db;
    // Renamed instead of dropped, so that the table can be put back for the second attempt.
    VERIFY_SQL(db, exec(QStringLiteral("ALTER TABLE T2 RENAME TO T2_away")));
    {
        const ModalRun driver = tab.click("pushButton_DaoRuShuJu", {
            ModalDriver::press(QMessageBox::Yes),
            ModalDriver::press(QMessageBox::Ok)
        });
        VERIFY_MODALS(driver);
        QVERIFY(driver.seen.last().text.startsWith(notFiledText));
    }
    // The failed attempt moved the sequence from 0 to 1, and undoing the document did not move it
    // back.
    QCOMPARE(db.scalar(QStringLiteral("SELECT F1 FROM SEQ_KB02")).toInt(), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM T1")).toInt(), 0);

    VERIFY_SQL(db, exec(QStringLiteral("ALTER TABLE T2_away RENAME TO T2")));
    {
        // Nothing is entered again: the title and the attachment are still in the form from the
        // failed attempt, and this click files them.
        const ModalRun driver = tab.click("pushButton_DaoRuShuJu", {
            ModalDriver::press(QMessageBox::Yes),
            ModalDriver::press(QMessageBox::Ok)
        });
        VERIFY_MODALS(driver);
        QCOMPARE(driver.seen.last().text, doneText);
    }
    // Key 1 is used up, so the document and its attachment both carry 2. The single attachment row
    // shows that nothing from the first attempt was left behind.
    QCOMPARE(db.scalar(QStringLiteral("SELECT KB02 FROM T1")).toInt(), 2);
    const auto attachments = db.rows(QStringLiteral("SELECT KB02, SHUJU FROM T2"));
    QCOMPARE(attachments.size(), 1);
    QCOMPARE(attachments[0][0].toInt(), 2);
    QVERIFY(attachments[0][1].toByteArray() == content);
}

// The moc output is included after this line because the class with Q_OBJECT is defined in this
// source file and not in a header; without it the class's meta-object code would be missing when
// linking.
GUIJIQI_TEST_MAIN(ImportTest)
#include "tst_import.moc"
