#include "testmain.h"
#include "modaldriver.h"
#include "qshujumingxidlg.h"
#include "testfolder.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>

// The attachment list holds names and sizes only; the export reads the bytes
// of the row it writes when it writes them.
class DetailBytesTest : public QObject
{
    Q_OBJECT
public slots:
    void openFile(const QUrl &url) { opened << url; }

private slots:
    void init();
    void cleanup();

    void listHoldsNoBytes();
    void exportWritesTheRowsOwnBytes();
    void exportOfARemovedAttachmentFails();

private:
    void openDialog();
    QTableView *grid() const { return requireChild<QTableView>(dialog.get(), "tableView_MingXi"); }
    // Selects row and presses the export button.
    void exportRow(int row);
    bool addAttachment(const QString &name, const QByteArray &bytes);

    std::unique_ptr<TestFolder> folder;
    std::unique_ptr<SecondConnection> db;
    std::unique_ptr<QShuJuMingXiDlg> dialog;
    QList<QUrl> opened;
};

void DetailBytesTest::init()
{
    folder = std::make_unique<TestFolder>();
    QVERIFY(openTestStore(folder->dbPath()));
    db = std::make_unique<SecondConnection>(folder->dbPath());
    QVERIFY(db->exec(QStringLiteral("INSERT INTO T1 (KB02, DAORUSHIJIAN, XINGCHENGSHIJIAN, BIAOTI, ZHAIYAO) "
                                    "VALUES (3, '2024-01-02 03:04:05', '2020-06-30', 't', 'a')")));
    opened.clear();
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openFile");
}

void DetailBytesTest::cleanup()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    dialog.reset();
    db.reset();
    closeTestStore();
    folder.reset();
}

bool DetailBytesTest::addAttachment(const QString &name, const QByteArray &bytes)
{
    return db->exec(QStringLiteral("INSERT INTO T2 (KB02, WENJIANMING, SHUJULEIXING, SHUJU, BYTESIZE) "
                                   "VALUES (3, ?, NULL, ?, ?)"),
                    {name, bytes, bytes.size()});
}

void DetailBytesTest::openDialog()
{
    dialog = std::make_unique<QShuJuMingXiDlg>(3, nullptr);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
}

void DetailBytesTest::exportRow(int row)
{
    grid()->selectRow(row);
    QTest::mouseClick(requireChild<QPushButton>(dialog.get(), "pushButton_DaoChu"), Qt::LeftButton);
}

void DetailBytesTest::listHoldsNoBytes()
{
    QVERIFY(addAttachment(QStringLiteral("a.bin"), randomBytes(200000, 1)));
    QVERIFY(addAttachment(QStringLiteral("b.bin"), randomBytes(300000, 2)));
    openDialog();

    QAbstractItemModel *model = grid()->model();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("b.bin"));
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            QVERIFY2(model->index(row, column).data().type() != QVariant::ByteArray,
                     qPrintable(QStringLiteral("bytes held in row %1, column %2").arg(row).arg(column)));
}

// Two attachments of one name: the export writes the chosen row's bytes.
void DetailBytesTest::exportWritesTheRowsOwnBytes()
{
    const QByteArray first = randomBytes(5000, 3);
    const QByteArray second = randomBytes(7000, 4);
    QVERIFY(addAttachment(QStringLiteral("scan.pdf"), first));
    QVERIFY(addAttachment(QStringLiteral("scan.pdf"), second));
    openDialog();

    const QString target = folder->filePath(QStringLiteral("out.pdf"));
    ModalDriver driver;
    driver.then(ModalDriver::chooseFile(target));
    exportRow(1);
    VERIFY_MODALS(driver);
    QCOMPARE(driver.seen.size(), 1);
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), second);
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(target)});
}

// The list was read when the dialog opened; an attachment deleted since then
// is reported, not written as an empty file.
void DetailBytesTest::exportOfARemovedAttachmentFails()
{
    QVERIFY(addAttachment(QStringLiteral("gone.bin"), randomBytes(5000, 5)));
    openDialog();
    QVERIFY(db->exec(QStringLiteral("DELETE FROM T2 WHERE KB02 = 3")));

    const QString target = folder->filePath(QStringLiteral("gone.bin"));
    ModalDriver driver;
    driver.then(ModalDriver::chooseFile(target)).then(ModalDriver::press(QMessageBox::Ok));
    exportRow(0);
    VERIFY_MODALS(driver);
    QCOMPARE(driver.seen.size(), 2);
    QCOMPARE(driver.seen[1].text, QStringLiteral("导出失败!"));
    QVERIFY(!QFile::exists(target));
    QVERIFY(opened.isEmpty());
}

GUIJIQI_TEST_MAIN(DetailBytesTest)
#include "tst_detailbytes.moc"
