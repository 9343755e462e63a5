#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "damageprompt.h"
#include "documentkey.h"
#include "documentstore.h"
#include "messageprompts.h"
#include "qshujumingxidlg.h"
#include "resultgrid.h"

#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QVector>

// The search: the date range, the title fragment and the "+"-separated
// abstract fragments, all bound; the label gets the full count, the grid the
// rows as the model fetches them.
void MainWindow::on_pushButton_ChaXun_ZhiXing_ShouFeiDanChaXun_clicked()
{
    const SearchConditions conditions =
        searchConditions(searchWhereSql, ui->lineEdit_BiaoTi->text(), ui->lineEdit_ZhaiYao->text());
    const QDate from = ui->dateEdit_Dt1->date();
    const QDate to = ui->dateEdit_Dt2->date();

    QString error;
    const int count = countDocuments(conditions, from, to, &error);
    if (count >= 0) {
        const QSqlQuery rows = findDocuments(searchSelectSql, conditions, from, to, &error);
        if (rows.isActive()) {
            ui->label_ChaXunJieGuo->setText(tr("查询结果共%1条 (双击看明细)").arg(count));
            resultModel->setQuery(rows);
            refreshResultGrid();
            return;
        }
    }
    // No count and no rows: an empty grid would pass for "nothing found".
    resultModel->clear();
    ui->label_ChaXunJieGuo->setText(tr("查询未能完成"));
    storeFailurePrompt(tr("查询未能完成，数据库报告:\n%1").arg(error), this);
}

void MainWindow::refreshResultGrid()
{
    if (!resultModel)
        return;
    ui->tableView_ShuJu->reset();
    ui->tableView_ShuJu->setModel(resultModel);
    // One entry per column of the result query.
    QVector<ColumnSpec> columns(DocumentColumnCount);
    columns[DocumentKeyColumn] = {QStringLiteral("KB02"), 0, true, Plain, QString()};
    columns[ImportTimeColumn] = {tr("导入时间"), 0, false, DateTime, QStringLiteral("yyyy-MM-dd HH:mm")};
    columns[FormationDateColumn] = {tr("形成日期"), 0, false, DateTime, QStringLiteral("yyyy-MM-dd")};
    columns[TitleColumn] = {tr("标题"), 0, false, Plain, QString()};
    columns[AbstractColumn] = {tr("摘要"), 0, false, Plain, QString()};
    setupResultTable(ui->tableView_ShuJu, columns.toList());
    sizeColumnsToContents(ui->tableView_ShuJu);
}

// The current row names the document; a double-click makes its row current.
void MainWindow::on_tableView_ShuJu_doubleClicked(const QModelIndex &)
{
    const QSqlRecord record = currentRecord(ui->tableView_ShuJu);
    qint64 key = -1;
    if (record.isEmpty() || !rowDocumentKey(record, &key, this))
        return;
    QShuJuMingXiDlg dialog(key, this);
    // An unread document would show as one without fields or attachments.
    if (!dialog.readError().isEmpty()) {
        storeFailurePrompt(tr("文档明细未能读取:\n%1").arg(dialog.readError()), this);
        return;
    }
    dialog.exec();
}
