#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "damageprompt.h"
#include "documentstore.h"
#include "messageprompts.h"
#include "resultgrid.h"
#include "storehealth.h"
#include "valueinput.h"

#include <QDate>
#include <QTextDocument>
#include <QSqlRecord>

// The four maintenance buttons of the search tab: change the formation date,
// the title or the abstract of the current document, or delete it.

namespace {

int keyOf(const QSqlRecord &row)
{
    return row.value(QStringLiteral("KB02")).toInt();
}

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

// Asks for the new value with a fresh options record; false when cancelled.
bool askNewValue(int kind, const QVariant &preset, const QString &prompt, QVariant *value)
{
    InputOptions options;
    if (!inputValue(kind, preset, QString(), prompt, &options, nullptr))
        return false;
    *value = options.value;
    return true;
}

// Runs the search again, so that the grid and the count show the store.
void refreshSearch(Ui::MainWindow *ui)
{
    emit ui->pushButton_ChaXun_ZhiXing_ShouFeiDanChaXun->clicked(false);
}

// Reports the outcome of a change. Only a stored change is announced and
// shown; after a failure the store and so the grid are as they were.
void finishChange(Ui::MainWindow *ui, QWidget *window, bool stored, const QString &error, int key)
{
    if (!stored) {
        errorPrompt(MainWindow::tr("修改未能保存，数据库报告:\n%1").arg(error), window);
        return;
    }
    infoPrompt(MainWindow::tr("修改成功!"), window);
    refreshSearch(ui);
    findRowByKey(ui->tableView_ShuJu, QStringLiteral("KB02"), key, true);
    ui->tableView_ShuJu->setFocus(Qt::OtherFocusReason);
}

} // namespace

void MainWindow::on_pushButton_XiuGaiFaWenRiQi_clicked()
{
    const QSqlRecord row = currentRecord(ui->tableView_ShuJu);
    if (row.isEmpty())
        return;
    const QDate stored = row.value(QStringLiteral("XINGCHENGSHIJIAN")).toDate();
    QVariant value;
    if (!askNewValue(DateValue, QVariant(stored), promptFor(tr("输入 %1 修改后的形成日期"), row), &value))
        return;
    const int key = keyOf(row);
    QString error;
    const bool ok = updateFormationDate(key, value.toDate(), &error);
    finishChange(ui, this, ok, error, key);
}

void MainWindow::on_pushButton_XiuGaiBiaoTi_clicked()
{
    const QSqlRecord row = currentRecord(ui->tableView_ShuJu);
    if (row.isEmpty())
        return;
    QVariant value;
    if (!askNewValue(TextValue, titleOf(row), promptFor(tr("输入 %1 修改后的新标题"), row), &value))
        return;
    const QString title = value.toString().trimmed();
    if (title.isEmpty()) {
        errorPrompt(tr("修改后的标题不能为空，必须录入!"), this);
        return;
    }
    const int key = keyOf(row);
    QString error;
    const bool ok = updateTitle(key, title, &error);
    finishChange(ui, this, ok, error, key);
}

void MainWindow::on_pushButton_XiuGaiZhaiYao_clicked()
{
    const QSqlRecord row = currentRecord(ui->tableView_ShuJu);
    if (row.isEmpty())
        return;
    QVariant value;
    const QString preset = row.value(QStringLiteral("ZHAIYAO")).toString();
    if (!askNewValue(TextValue, preset, promptFor(tr("输入 %1 修改后的新摘要"), row), &value))
        return;
    // An empty abstract is allowed.
    const int key = keyOf(row);
    QString error;
    const bool ok = updateAbstract(key, value.toString().trimmed(), &error);
    finishChange(ui, this, ok, error, key);
}

void MainWindow::on_pushButton_ShanChu_clicked()
{
    const QSqlRecord row = currentRecord(ui->tableView_ShuJu);
    if (row.isEmpty())
        return;
    if (storeHealth()->isDamaged()) {
        damagedStorePrompt(storeHealth()->reason(), this);
        return;
    }
    const QDate formed = row.value(QStringLiteral("XINGCHENGSHIJIAN")).toDate();
    const QString dateText = formed.isValid() ? formed.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    // One pass over the template: neither value is scanned for placeholders.
    const QString question = tr("确认删除吗?\n形成日期:%1\n标题:%2").arg(dateText, titleOf(row));
    if (!confirmPrompt(question, this))
        return;
    QString error;
    if (!deleteDocument(keyOf(row), &error)) {
        // Both deletes were rolled back: the document is still there as shown.
        errorPrompt(tr("删除未能完成，数据库报告:\n%1").arg(error), this);
        return;
    }
    infoPrompt(tr("删除成功!"), this);
    refreshSearch(ui);
}
