#include "tgloinputdlg.h"
#include "ui_tgloinputdlg.h"

TGloInputDlg::TGloInputDlg(int mode, const QVariant &, const QString &, QVariant *valueOut, QWidget *parent)
    : QDialog(parent), ui(new Ui::TGloInputDlg), valueOut(valueOut), mode(mode)
{
    ui->setupUi(this);
}
TGloInputDlg::~TGloInputDlg() { delete ui; }
void TGloInputDlg::accept() { QDialog::accept(); }
void TGloInputDlg::on_pushButton_QuXiao_clicked() { reject(); }
void TGloInputDlg::on_pushButton_QueDing_clicked() { accept(); }
