#pragma once

#include <QMainWindow>
#include <QModelIndex>
#include <QString>
#include <QStringList>

#include <memory>

class ContentIndexer;
class HitSets;
class QSqlQueryModel;

namespace Ui {
class MainWindow;
}

// The program's window: the search, import and instructions tabs.
// Slots are connected by object name; their bodies live in searchtab.cpp,
// importtab.cpp, maintenance.cpp and datamenu.cpp (the 数据 menu).
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Checks one file and appends it to the attachment list.
    void addAttachmentFile(const QString &path);
    // The background extraction of the attachments' text.
    ContentIndexer *contentIndexer() const { return indexer; }

private slots:
    void on_pushButton_ChaXun_ZhiXing_ShouFeiDanChaXun_clicked();
    void on_pushButton_TianJiaFuJian_clicked();
    void on_pushButton_TiChuFuJian_clicked();
    void on_pushButton_DaoRuShuJu_clicked();
    void on_pushButton_XiuGaiFaWenRiQi_clicked();
    void on_pushButton_XiuGaiBiaoTi_clicked();
    void on_pushButton_XiuGaiZhaiYao_clicked();
    void on_pushButton_ShanChu_clicked();
    void on_tableView_ShuJu_doubleClicked(const QModelIndex &index);
    void on_action_BeiFen_triggered();
    void on_action_JianCha_triggered();
    void on_action_GuanYu_triggered();

private:
    void refreshResultGrid();
    // The label beside the search: a fault of the text index being mended,
    // texts waiting for the index, or attachments waiting for their text.
    void showWaiting();

    Ui::MainWindow *ui;
    QString searchSelectSql;
    QString searchWhereSql;
    QSqlQueryModel *resultModel;
    // Of the search shown, when it looked in the contents: the detail dialog
    // marks the attachments whose text holds one.
    QStringList contentFragments;
    // The sets of hits that the shown result reads as its rows are fetched.
    std::shared_ptr<HitSets> shownHits;
    bool contactPictureSet = false;
    ContentIndexer *indexer;
    int waitingForText = 0;
    int waitingForIndex = 0;
    int unsearchable = 0;
};
