#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "damageprompt.h"
#include "storehealth.h"
#include "documentkey.h"
#include "documentstore.h"
#include "messageprompts.h"
#include "resultgrid.h"
#include "valueinput.h"

#include <QDate>
#include <QTextDocument>
#include <QSqlRecord>
#include <QTableView>

// The four maintenance buttons of the search tab: change the formation date,
// the title or the abstract of the current document, or delete it.

namespace {

QString titleOf(const QSqlRecord &row)
{
    return row.value(QStringLiteral("BIAOTI")).toString();
}

// The title goes in once; a "%1" or "%2" typed into a title stays as it is,
// and a title that looks like markup is shown as typed, not rendered.
QString promptFor(const QString &promptTemplate, const QSqlRecord &row)
{
    const QString prompt = promptTemplate.arg(titleOf(row));
    return Qt::mightBeRichText(prompt) ? Qt::convertFromPlainText(prompt, Qt::WhiteSpaceNormal) : prompt;
}

// The document the user chose: the current row, and only while it is also
// selected. A view makes its first row current when it gets the focus after
// a refresh, without selecting it; that row was never chosen.
QSqlRecord chosenRecord(QTableView *grid)
{
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid() || !grid->selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return QSqlRecord();
    return currentRecord(grid);
}

// Asks for the new value with a fresh options record; false when cancelled.
// A date is limited to earliest..latest when both are given.
bool askNewValue(int kind, const QVariant &preset, const QString &prompt, QVariant *value,
                 const QDate &earliest = QDate(), const QDate &latest = QDate())
{
    InputOptions options;
    options.earliestDate = earliest;
    options.latestDate = latest;
    if (!inputValue(kind, preset, QString(), prompt, &options, nullptr))
        return false;
    *value = options.value;
    return true;
}

// Runs the search again, so that the grid and the count show the store.
// Nothing is current afterwards until the caller selects the document again:
// the view would make its first row current when it next gets the focus.
void refreshSearch(Ui::MainWindow *ui)
{
    emit ui->pushButton_ChaXun_ZhiXing_ShouFeiDanChaXun->clicked(false);
    ui->tableView_ShuJu->setCurrentIndex(QModelIndex());
}

// Reports a change or deletion that did not touch exactly one document; true
// when it did. A document gone since the search is shown gone.
bool reportUntouched(Ui::MainWindow *ui, QWidget *window, RowChange outcome, qint64 key, qint64 rows)
{
    switch (outcome) {
    case RowChange::Done:
        return true;
    case RowChange::Failed:   // the caller reports the database's reason
        return false;
    case RowChange::Missing:
        errorPrompt(MainWindow::tr("这个文档已不在数据库中(可能已被其他程序删除或修改)，没有做任何修改。"), window);
        refreshSearch(ui);
        return false;
    case RowChange::NotUnique:
        errorPrompt(MainWindow::tr("数据库中有%1个文档的编号都是%2，无法确定是哪一个，没有做任何修改。").arg(rows).arg(key),
                    window);
        return false;
    }
    return false;
}

// Reports the outcome of a change. Only a stored change is announced and
// shown; after a failure the store and so the grid are as they were.
void finishChange(Ui::MainWindow *ui, QWidget *window, RowChange outcome, const QString &error, qint64 key,
                  qint64 rows)
{
    if (outcome == RowChange::Failed) {
        storeFailurePrompt(MainWindow::tr("修改未能保存，数据库报告:\n%1").arg(error), storeHealth()->takeReport(), window);
        return;
    }
    if (!reportUntouched(ui, window, outcome, key, rows))
        return;
    infoPrompt(MainWindow::tr("修改成功!"), window);
    refreshSearch(ui);
    findRowByKey(ui->tableView_ShuJu, QStringLiteral("KB02"), key, true);
    ui->tableView_ShuJu->setFocus(Qt::OtherFocusReason);
}

} // namespace

void MainWindow::on_pushButton_XiuGaiFaWenRiQi_clicked()
{
    const QSqlRecord row = chosenRecord(ui->tableView_ShuJu);
    qint64 key = -1;
    if (row.isEmpty() || !rowDocumentKey(row, &key, this) || refusedAsDamaged(storeHealth()->takeReport(), this))
        return;
    const QDate stored = row.value(QStringLiteral("XINGCHENGSHIJIAN")).toDate();
    QVariant value;
    // Only dates the search can reach: a document moved outside the search
    // edits' range could never be found, changed or deleted again.
    if (!askNewValue(DateValue, QVariant(stored), promptFor(tr("输入 %1 修改后的形成日期"), row), &value,
                     ui->dateEdit_Dt1->minimumDate(), ui->dateEdit_Dt1->maximumDate()))
        return;
    QString error;
    qint64 rows = 0;
    const RowChange outcome = updateFormationDate(key, value.toDate(), &error, &rows);
    finishChange(ui, this, outcome, error, key, rows);
}

void MainWindow::on_pushButton_XiuGaiBiaoTi_clicked()
{
    const QSqlRecord row = chosenRecord(ui->tableView_ShuJu);
    qint64 key = -1;
    if (row.isEmpty() || !rowDocumentKey(row, &key, this) || refusedAsDamaged(storeHealth()->takeReport(), this))
        return;
    QVariant value;
    if (!askNewValue(TextValue, titleOf(row), promptFor(tr("输入 %1 修改后的新标题"), row), &value))
        return;
    const QString title = value.toString().trimmed();
    if (title.isEmpty()) {
        errorPrompt(tr("修改后的标题不能为空，必须录入!"), this);
        return;
    }
    QString error;
    qint64 rows = 0;
    const RowChange outcome = updateTitle(key, title, &error, &rows);
    finishChange(ui, this, outcome, error, key, rows);
}

void MainWindow::on_pushButton_XiuGaiZhaiYao_clicked()
{
    const QSqlRecord row = chosenRecord(ui->tableView_ShuJu);
    qint64 key = -1;
    if (row.isEmpty() || !rowDocumentKey(row, &key, this) || refusedAsDamaged(storeHealth()->takeReport(), this))
        return;
    const QString preset = row.value(QStringLiteral("ZHAIYAO")).toString();
    // An abstract may be long and have many lines: a multi-line editor without a cap.
    InputOptions options;
    if (!inputMultiLineText(preset, promptFor(tr("输入 %1 修改后的新摘要"), row), &options, nullptr))
        return;
    // An empty abstract is allowed.
    QString error;
    qint64 rows = 0;
    const RowChange outcome = updateAbstract(key, options.value.toString().trimmed(), &error, &rows);
    finishChange(ui, this, outcome, error, key, rows);
}

void MainWindow::on_pushButton_ShanChu_clicked()
{
    const QSqlRecord row = chosenRecord(ui->tableView_ShuJu);
    qint64 key = -1;
    if (row.isEmpty() || !rowDocumentKey(row, &key, this) || refusedAsDamaged(storeHealth()->takeReport(), this))
        return;
    const QDate formed = row.value(QStringLiteral("XINGCHENGSHIJIAN")).toDate();
    const QString dateText = formed.isValid() ? formed.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    // One pass over the template: neither value is scanned for placeholders.
    const QString question = tr("确认删除吗?\n形成日期:%1\n标题:%2").arg(dateText, titleOf(row));
    if (!confirmPrompt(question, this))
        return;
    QString error;
    qint64 rows = 0;
    const RowChange outcome = deleteDocument(key, &error, &rows);
    if (outcome == RowChange::Failed) {
        // Both deletes were rolled back: the document is still there as shown.
        storeFailurePrompt(tr("删除未能完成，数据库报告:\n%1").arg(error), storeHealth()->takeReport(), this);
        return;
    }
    if (!reportUntouched(ui, this, outcome, key, rows))
        return;
    infoPrompt(tr("删除成功!"), this);
    refreshSearch(ui);
}
