#include "mainwindow.h"
#include "ui_mainwindow.h"

void MainWindow::on_pushButton_XiuGaiFaWenRiQi_clicked() {}
void MainWindow::on_pushButton_XiuGaiBiaoTi_clicked() {}
void MainWindow::on_pushButton_XiuGaiZhaiYao_clicked() {}
void MainWindow::on_pushButton_ShanChu_clicked() {}
