#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "contentindexer.h"
#include "contentmatch.h"
#include "contenttext.h"
#include "damageprompt.h"
#include "storehealth.h"
#include "documentkey.h"
#include "documentstore.h"
#include "messageprompts.h"
#include "nextpaint.h"
#include "qshujumingxidlg.h"
#include "resultgrid.h"

#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QVector>

namespace {

// No count or no rows: an empty grid would pass for "nothing found".
void showSearchFailure(Ui::MainWindow *ui, QSqlQueryModel *model, QWidget *window, const QString &error)
{
    model->clear();
    ui->label_ChaXunJieGuo->setText(MainWindow::tr("查询未能完成"));
    storeFailurePrompt(MainWindow::tr("查询未能完成，数据库报告:\n%1").arg(error), storeHealth()->takeReport(), window);
}

// A search that met a fault of the text index, which it had trusted, runs
// again: it then reads the texts themselves, while the index is made again.
bool metIndexFault(bool trustedBefore)
{
    return trustedBefore && !storeHealth()->indexTrusted() && !storeHealth()->isDamaged();
}

} // namespace

// The search: the date range, the title fragment and the "+"-separated
// abstract fragments, all bound. The grid gets the rows as the model fetches
// them; the label gets the full count once the rows are painted, since
// counting a large store takes longer than its first page. Until then the
// label shows no count at all, never the count of an earlier search.
void MainWindow::on_pushButton_ChaXun_ZhiXing_ShouFeiDanChaXun_clicked()
{
    // A store that no version since the texts could write has none: its
    // abstracts alone, and the label counts every attachment as waiting.
    const SearchConditions conditions =
        searchConditions(searchWhereSql, ui->lineEdit_BiaoTi->text(), ui->lineEdit_ZhaiYao->text(),
                         ui->checkBox_FuJianNeiRong->isChecked() && storeHasTexts());
    const QDate from = ui->dateEdit_Dt1->date();
    const QDate to = ui->dateEdit_Dt2->date();

    QString error;
    const bool trusted = storeHealth()->indexTrusted();
    const QSqlQuery rows = findDocuments(searchSelectSql, conditions, from, to, &error);
    if (!rows.isActive()) {
        if (metIndexFault(trusted))
            on_pushButton_ChaXun_ZhiXing_ShouFeiDanChaXun_clicked();
        else
            showSearchFailure(ui, resultModel, this, error);
        return;
    }
    contentFragments =
        ui->checkBox_FuJianNeiRong->isChecked() ? abstractFragments(ui->lineEdit_ZhaiYao->text()) : QStringList();
    // Brings the count of attachments still waiting for their text up to date.
    indexer->resume();
    ui->label_ChaXunJieGuo->setText(tr("查询结果(双击看明细)"));
    resultModel->setQuery(rows);
    shownHits = conditions.hits;
    refreshResultGrid();
    callAfterNextPaint(ui->tableView_ShuJu, [this, conditions, from, to, trusted] {
        QString countError;
        const int count = countDocuments(conditions, from, to, &countError);
        if (count < 0) {
            if (metIndexFault(trusted))
                on_pushButton_ChaXun_ZhiXing_ShouFeiDanChaXun_clicked();
            else
                showSearchFailure(ui, resultModel, this, countError);
            return;
        }
        ui->label_ChaXunJieGuo->setText(tr("查询结果共%1条 (双击看明细)").arg(count));
    });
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
    QShuJuMingXiDlg dialog(key, this, contentFragments);
    // An unread document would show as one without fields or attachments.
    if (!dialog.readError().isEmpty()) {
        storeFailurePrompt(tr("文档明细未能读取:\n%1").arg(dialog.readError()), storeHealth()->takeReport(), this);
        return;
    }
    dialog.exec();
}
