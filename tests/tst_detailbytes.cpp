// The detail dialog's attachment list holds names and sizes only; the
// export reads the bytes of the row it writes when it writes them.

#include "testmain.h"
#include "documentstore.h"
#include "mainwindowfixture.h"
#include "qshujumingxidlg.h"
#include "sqlverify.h"

#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>

// Checks the detail dialog's grid and its export button against document 3, which init stores
// afresh for each test. A test first adds attachments, then opens the dialog, whose grid takes its
// rows at that moment. It then either inspects the grid's model or queues answers in a ModalDriver
// and exports a row. What was written and what was handed to the opener is read back from disk and
// from the fixture.
class DetailBytesTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listHoldsNoBytes();
    void exportWritesTheRowsOwnBytes();
    void exportOfARemovedAttachmentFails();

private:
    void openDialog();
    QTableView *grid() const { return fixture->widget<QTableView>("tableView_MingXi"); }
    // Selects row and presses the export button.
    void exportRow(int row);
    bool addAttachment(const QString &name, const QByteArray &bytes);

    std::unique_ptr<MainWindowFixture> fixture;
};

void DetailBytesTest::init()
{
    fixture = std::make_unique<MainWindowFixture>();
    QVERIFY(fixture->openStore());
    VERIFY_SQL(*fixture, addDocument(3, QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("2020-06-30")));
}

void DetailBytesTest::cleanup()
{
    fixture.reset();
}

bool DetailBytesTest::addAttachment(const QString &name, const QByteArray &bytes)
{
    if (fixture->addAttachment(3, name, bytes, bytes.size()))
        return true;
    // The QVERIFY around a call prints just the failed expression, so the store's own error is
    // logged here.
    qWarning() << fixture->lastError();
    return false;
}

void DetailBytesTest::openDialog()
{
    QVERIFY(QTest::qWaitForWindowExposed(fixture->openDetail(3)));
}

void DetailBytesTest::exportRow(int row)
{
    // The button exports the selected row, so the selection has to come before the click.
    grid()->selectRow(row);
    QTest::mouseClick(fixture->widget<QPushButton>("pushButton_DaoChu"), Qt::LeftButton);
}

void DetailBytesTest::listHoldsNoBytes()
{
    QVERIFY(addAttachment(QStringLiteral("a.bin"), randomBytes(200000, 1)));
    QVERIFY(addAttachment(QStringLiteral("b.bin"), randomBytes(300000, 2)));
    openDialog();

    QAbstractItemModel *model = grid()->model();
    // Without this check an empty grid would pass the loop below, which would then test nothing.
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(1, FileNameColumn).data().toString(), QStringLiteral("b.bin"));
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            QVERIFY2(model->index(row, column).data().type() != QVariant::ByteArray,
                     qPrintable(QStringLiteral("bytes held in row %1, column %2").arg(row).arg(column)));
}

// Two attachments of one name: the export writes the chosen row's bytes.
void DetailBytesTest::exportWritesTheRowsOwnBytes()
{
    // Seed and length both differ, so bytes taken from the wrong row cannot compare equal. Row 1
    // is the attachment added second.
    const QByteArray first = randomBytes(5000, 3);
    const QByteArray second = randomBytes(7000, 4);
    QVERIFY(addAttachment(QStringLiteral("scan.pdf"), first));
    QVERIFY(addAttachment(QStringLiteral("scan.pdf"), second));
    openDialog();

    const QString target = fixture->folder.filePath(QStringLiteral("out.pdf"));
    ModalDriver driver;
    driver.then(ModalDriver::chooseFile(target));
    exportRow(1);
    VERIFY_MODALS(driver);
    // One modal means the save dialog alone, with no message after it.
    QCOMPARE(driver.seen.size(), 1);
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), second);
    QCOMPARE(fixture->openedFiles(), QList<QUrl>{QUrl::fromLocalFile(target)});
}

// The list was read when the dialog opened; an attachment deleted since then
// is reported, not written as an empty file.
void DetailBytesTest::exportOfARemovedAttachmentFails()
{
    QVERIFY(addAttachment(QStringLiteral("gone.bin"), randomBytes(5000, 5)));
    openDialog();
    // The open grid still lists the row, so exportRow(0) below has something to select.
    VERIFY_SQL(fixture->db, exec(QStringLiteral("DELETE FROM T2 WHERE KB02 = 3")));

    const QString target = fixture->folder.filePath(QStringLiteral("gone.bin"));
    ModalDriver driver;
    // The save dialog is still answered first; the failure message comes second, which makes it
    // seen[1] below.
    driver.then(ModalDriver::chooseFile(target)).then(ModalDriver::press(QMessageBox::Ok));
    exportRow(0);
    VERIFY_MODALS(driver);
    QCOMPARE(driver.seen.size(), 2);
    QCOMPARE(driver.seen[1].text, QStringLiteral("导出失败!\n这个附件已不在数据库中(可能已被其他程序删除)"));
    QVERIFY(!QFile::exists(target));
    QVERIFY(fixture->openedFiles().isEmpty());
}

GUIJIQI_TEST_MAIN(DetailBytesTest)
#include "tst_detailbytes.moc"
