#include "mainwindow.h"
#include "ui_mainwindow.h"

void MainWindow::on_pushButton_ChaXun_ZhiXing_ShouFeiDanChaXun_clicked() {}
void MainWindow::refreshResultGrid() {}
void MainWindow::on_tableView_ShuJu_doubleClicked(const QModelIndex &) {}
