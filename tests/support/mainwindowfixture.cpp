/*
 * Sets up the store and windows of a window test, drives the widgets as a user would and reads the
 * grid back. openStore, makeWindow and showWindow each build on the one before, so a test calls
 * just the last step it needs. Test rows go in through the second connection while the window
 * reads through the program's own, so an insert has to be committed before a search can list it.
 * Clicks and lookups go to the detail dialog while one exists, otherwise to the main window.
 */
#include "mainwindowfixture.h"

#include "documentstore.h"
#include "mainwindow.h"
#include "qshujumingxidlg.h"
#include "tinicfgdatamodule.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QtTest>

OpenedFiles::OpenedFiles()
{
    // Qt keeps one handler per scheme for the whole process: a second living instance would take
    // this one's place, and the end of either would unset it.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

OpenedFiles::~OpenedFiles()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

MainWindowFixture::MainWindowFixture()
    : documentInsert(db.database()), attachmentInsert(db.database())
{
    // Preparing needs T1 and T2 to exist already, which holds because folder and db are declared,
    // and so built, before the statements.
    documentInsert.prepare(QStringLiteral("INSERT INTO T1 (KB02, DAORUSHIJIAN, XINGCHENGSHIJIAN, BIAOTI, ZHAIYAO) "
                                          "VALUES (?, ?, ?, ?, ?)"));
    attachmentInsert.prepare(QStringLiteral("INSERT INTO T2 (KB02, WENJIANMING, SHUJULEIXING, SHUJU, BYTESIZE) "
                                            "VALUES (?, ?, ?, ?, ?)"));
}

MainWindowFixture::~MainWindowFixture()
{
    detail.reset();
    window.reset();
    // A lock a test left on the second connection ends before the program's
    // connection closes, so that it cannot hold that close up.
    db.database().rollback();
    closeProgram();
    // The prepared statements belong to the second connection and go first.
    documentInsert = QSqlQuery();
    attachmentInsert = QSqlQuery();
}

bool MainWindowFixture::openStore()
{
    // Only a success is remembered: later calls then return at once, while a failed open is tried
    // again.
    if (!storeOpen)
        storeOpen = openTestStore(folder.dbPath());
    return storeOpen;
}

bool MainWindowFixture::makeWindow()
{
    if (!openStore())
        return false;
    window = std::make_unique<MainWindow>();
    return true;
}

bool MainWindowFixture::showWindow()
{
    if (!makeWindow())
        return false;
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
}

void MainWindowFixture::startProgramIn(const QString &programDir)
{
    openStoreIn(programDir);
    // Marks the store as open so that a later makeWindow does not open the folder's own store over
    // this one.
    storeOpen = true;
    window = std::make_unique<MainWindow>();
    window->show();
}

QShuJuMingXiDlg *MainWindowFixture::openDetail(qint64 key)
{
    // On a second call the new dialog is built before the old one is destroyed, so both exist for
    // a moment.
    detail = std::make_unique<QShuJuMingXiDlg>(key, nullptr);
    detail->show();
    QApplication::setActiveWindow(detail.get());
    if (!QTest::qWaitForWindowActive(detail.get()))
        qWarning("detail dialog did not become active");
    return detail.get();
}

void MainWindowFixture::closeProgram()
{
    detail.reset();
    window.reset();   // the grid's query goes before the connection
    closeTestStore();
    storeOpen = false;
}

bool MainWindowFixture::insert(QSqlQuery &query, const QVariantList &values)
{
    // Values bind by position, so each caller lists them in the column order of its statement, not
    // in that of its own parameters.
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (query.exec())
        return true;
    error = query.lastError().text();
    return false;
}

bool MainWindowFixture::addDocument(const QVariant &key, const QVariant &title, const QVariant &abstract,
                                    const QVariant &formed, const QVariant &imported)
{
    return insert(documentInsert, {key, imported, formed, title, abstract});
}

bool MainWindowFixture::addAttachment(const QVariant &key, const QVariant &name, const QVariant &bytes,
                                      const QVariant &size, const QVariant &type)
{
    return insert(attachmentInsert, {key, name, type, bytes, size});
}

QObject *MainWindowFixture::root() const
{
    if (detail)
        return detail.get();
    if (window)
        return window.get();
    qFatal("no window shown to find a widget in");
    return nullptr;
}

ModalRun MainWindowFixture::click(const char *button, const QList<ModalDriver::Answer> &answers, int timeoutMs) const
{
    // The click may not return until its modal windows are closed. The driver's timer answers them
    // from inside their event loops, so the driver must be made and filled before the click.
    ModalDriver driver(timeoutMs);
    for (const ModalDriver::Answer &answer : answers)
        driver.then(answer);
    widget<QAbstractButton>(button)->click();
    return ModalRun(driver);
}

void MainWindowFixture::search() const
{
    QTest::mouseClick(widget<QPushButton>("pushButton_ChaXun_ZhiXing_ShouFeiDanChaXun"), Qt::LeftButton);
    // The count follows the painted rows; a search is whole with it.
    const QLabel *count = widget<QLabel>("label_ChaXunJieGuo");
    // The wait ends once the label shows anything but this bare caption, so it relies on the click
    // putting the caption back when an earlier count was shown.
    const bool counted =
        QTest::qWaitFor([count] { return count->text() != QStringLiteral("查询结果(双击看明细)"); }, 10000);
    Q_UNUSED(counted)   // the test's own comparisons of the label say what is wrong
}

void MainWindowFixture::search(const QString &title, const QString &abstract) const
{
    widget<QLineEdit>("lineEdit_BiaoTi")->setText(title);
    widget<QLineEdit>("lineEdit_ZhaiYao")->setText(abstract);
    search();
}

int MainWindowFixture::rowOf(qint64 key) const
{
    const QAbstractItemModel *model = grid()->model();
    for (int row = 0; model && row < model->rowCount(); ++row) {
        // An empty cell is skipped, since toLongLong() would turn it into 0 and match a key of 0.
        const QVariant value = model->index(row, DocumentKeyColumn).data();
        if (value.isValid() && !value.isNull() && value.toLongLong() == key)
            return row;
    }
    return -1;
}

bool MainWindowFixture::selectRow(qint64 key) const
{
    const int row = rowOf(key);
    if (row < 0)
        return false;
    grid()->selectRow(row);
    // selectRow() reports nothing itself, so the current index tells whether the selection took.
    return grid()->currentIndex().row() == row;
}

QList<qint64> MainWindowFixture::listedKeys() const
{
    QList<qint64> keys;
    const QAbstractItemModel *model = grid()->model();
    for (int row = 0; model && row < model->rowCount(); ++row)
        keys << model->index(row, DocumentKeyColumn).data().toLongLong();
    return keys;
}

qint64 MainWindowFixture::selectedKey() const
{
    const QItemSelectionModel *selection = grid()->selectionModel();
    const QModelIndexList rows = selection ? selection->selectedRows() : QModelIndexList();
    // selectedRows() gives indexes in column 0; sibling() moves along the same row to the key
    // column. No row or several give -1.
    return rows.size() == 1 ? rows.first().sibling(rows.first().row(), DocumentKeyColumn).data().toLongLong() : -1;
}
