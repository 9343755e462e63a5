#include "qshujumingxidlg.h"
#include "ui_qshujumingxidlg.h"

QShuJuMingXiDlg::QShuJuMingXiDlg(const int &key, QWidget *parent)
    : QDialog(parent), ui(new Ui::QShuJuMingXiDlg), documentKey(key), attachmentModel(nullptr)
{
    ui->setupUi(this);
}
QShuJuMingXiDlg::~QShuJuMingXiDlg() { delete ui; }
void QShuJuMingXiDlg::on_pushButton_DaoChu_clicked() {}
void QShuJuMingXiDlg::MingXi_currentRowChanged(QModelIndex, QModelIndex) {}
void QShuJuMingXiDlg::on_tableView_MingXi_doubleClicked(QModelIndex) {}
void QShuJuMingXiDlg::on_pushButton_GuanBi_clicked() { accept(); }
