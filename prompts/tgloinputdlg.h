#pragma once

#include <QDialog>
#include <QVariant>

namespace Ui {
class TGloInputDlg;
}

// TGloInputDlg ("global input dialog"): asks for a date (mode 1), a time
// (mode 2) or a date and time (mode 3) and writes it to the caller's variant.
class TGloInputDlg : public QDialog
{
    Q_OBJECT
public:
    TGloInputDlg(int mode, const QVariant &preset, const QString &prompt, QVariant *valueOut,
                 QWidget *parent);
    ~TGloInputDlg() override;

    void accept() override;
    // Limits the date editors; a preset outside the range is pulled into it.
    void setDateRange(const QDate &earliest, const QDate &latest);

private slots:
    void on_pushButton_QuXiao_clicked();
    void on_pushButton_QueDing_clicked();

private:
    Ui::TGloInputDlg *ui;
    QVariant *valueOut;
    int mode;
};
