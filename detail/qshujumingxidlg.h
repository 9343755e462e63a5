#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QString>
#include <QStringList>

class QSqlQueryModel;

namespace Ui {
class QShuJuMingXiDlg;
}

// QShuJuMingXiDlg ("data detail dialog"): one filed document's fields and
// its attachment list, from which an attachment is exported and opened.
class QShuJuMingXiDlg : public QDialog
{
    Q_OBJECT
public:
    // After a search in the contents, contentFragments are its abstract
    // fragments: the list marks the attachments whose text holds one.
    QShuJuMingXiDlg(const qint64 &key, QWidget *parent, const QStringList &contentFragments = QStringList());
    ~QShuJuMingXiDlg() override;

    // Why the document could not be read (a locked or broken store, a
    // document deleted meanwhile); empty when it was. A dialog that could
    // not read its document is not to be shown.
    QString readError() const { return readFailure; }

private slots:
    void on_pushButton_DaoChu_clicked();
    void MingXi_currentRowChanged(QModelIndex current, QModelIndex previous);
    void on_tableView_MingXi_doubleClicked(QModelIndex index);
    void on_pushButton_GuanBi_clicked();

private:
    Ui::QShuJuMingXiDlg *ui;
    qint64 documentKey;
    QString attachmentSql;
    QSqlQueryModel *attachmentModel;
    QString readFailure;
};
