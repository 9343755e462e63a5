#include "mainwindow.h"
#include "ui_mainwindow.h"

QString chooseOpenFile(QWidget *, const QString &, const QString &) { return {}; }
void MainWindow::addAttachmentFile(const QString &) {}
bool MainWindow::eventFilter(QObject *watched, QEvent *event) { return QMainWindow::eventFilter(watched, event); }
void MainWindow::on_pushButton_TianJiaFuJian_clicked() {}
void MainWindow::on_pushButton_TiChuFuJian_clicked() {}
void MainWindow::on_pushButton_DaoRuShuJu_clicked() {}
