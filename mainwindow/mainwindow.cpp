#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "contentindexer.h"
#include "documentstore.h"
#include "storehealth.h"
#include "tabfocus.h"
#include "tinicfgdatamodule.h"

#include <QDate>
#include <QMenuBar>
#include <QPixmap>
#include <QSqlQueryModel>
#include <QTimer>

namespace {
constexpr int startExtractionDelayMs = 10000;
} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , resultModel(nullptr)
{
    ui->setupUi(this);
    // The pages are laid out for the 1024 x 600 window without a menu: the
    // window grows by the menu bar, so that the pages keep all of their room.
    resize(width(), height() + menuBar()->sizeHint().height());
    // The pages place their widgets at fixed positions, which no layout
    // sees: each container asks for the room its widgets take, so that the
    // window cannot be shrunk until a button is cut off.
    for (QWidget *container : {ui->widget, ui->widget_2, ui->widget_4}) {
        const QRect used = container->childrenRect();
        container->setMinimumSize(container->minimumSize().expandedTo(
            QSize(used.right() + 1 + used.left(), used.bottom() + 1)));
    }
    ui->tabWidget->setTabText(0, tr(" 已归集文档检索 "));
    ui->tabWidget->setTabText(1, tr(" 文档归集导入 "));
    ui->tabWidget->setTabText(2, tr(" 使用说明 "));
    ui->dateEdit_Dt2->setDate(QDate::currentDate());
    ui->dateEdit_XingChengShiJian->setDate(QDate::currentDate());
    ui->treeWidget->setAcceptDrops(true);
    ui->treeWidget->installEventFilter(this);
    ui->treeWidget->viewport()->installEventFilter(this);
    passTabToFocus(ui->textEdit_LuRuZhaiYao);
    searchSelectSql = documentSelectSql();
    searchWhereSql = documentDateRangeSql();
    resultModel = new QSqlQueryModel(this);
    // The grid's statement reads the store as it was when the search ran;
    // a write of the window's could not start after the recorder's commits
    // while it stays open. Its remaining rows are fetched first.
    connect(storeModule(), &TIniCfgDataModule::aboutToWrite, resultModel, [this] {
        for (int rows = -1; resultModel->canFetchMore() && resultModel->rowCount() != rows;) {
            rows = resultModel->rowCount();
            resultModel->fetchMore();
        }
    });
    // Return in the title or abstract field runs the search, as in any search form.
    for (QLineEdit *field : {ui->lineEdit_BiaoTi, ui->lineEdit_ZhaiYao})
        connect(field, &QLineEdit::returnPressed, ui->pushButton_ChaXun_ZhiXing_ShouFeiDanChaXun, &QPushButton::click);

    // Attachments filed before (by an earlier version too) get their text
    // once the window is up; the label says how many still wait, so that a
    // search in the contents that finds nothing is not taken for proof.
    indexer = new ContentIndexer(this);
    connect(indexer, &ContentIndexer::waitingChanged, this, [this](int count) {
        waitingForText = count;
        showWaiting();
    });
    connect(indexer, &ContentIndexer::unsearchableChanged, this, [this](int count) {
        unsearchable = count;
        showWaiting();
    });
    connect(indexer, &ContentIndexer::indexingChanged, this, [this](int left) {
        waitingForIndex = left;
        showWaiting();
    });
    // The search reads every text until a faulty index is made again, and
    // the texts then wait for their index.
    connect(storeHealth(), &StoreHealth::indexFaultFound, this, &MainWindow::showWaiting);
    connect(storeHealth(), &StoreHealth::indexRebuilt, this, [this] {
        showWaiting();
        indexer->resume();
    });
    // Later than the start, so that the start itself reads no attachment.
    QTimer::singleShot(startExtractionDelayMs, indexer, &ContentIndexer::resume);

    // Decoding the contact picture is a noticeable part of start-up, and
    // nobody sees it until the instructions tab is shown.
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, [this] {
        if (ui->tabWidget->currentWidget() == ui->tab && !contactPictureSet) {
            ui->label_2->setPixmap(QPixmap(QStringLiteral(":/IMAGES/IMAGES/qztweixin.jpg")));
            contactPictureSet = true;
        }
    });
}

void MainWindow::showWaiting()
{
    QString text;
    if (!storeHealth()->indexTrusted())
        text = tr("检索索引有误，正在重建");
    else if (waitingForIndex > 0)
        text = tr("还有%1个附件待编入检索索引").arg(waitingForIndex);
    else if (waitingForText > 0 && unsearchable > 0)
        text = tr("%1个附件尚待提取，%2个无法检索").arg(waitingForText).arg(unsearchable);
    else if (waitingForText > 0)
        text = tr("%1个附件的内容尚待提取").arg(waitingForText);
    else if (unsearchable > 0)
        text = tr("%1个附件的内容无法检索").arg(unsearchable);
    ui->label_FuJianDaiTiQu->setText(text);
    // Which ones, and why, the detail dialog of each says.
    ui->label_FuJianDaiTiQu->setToolTip(unsearchable > 0 ? tr("加密、没有文字层(扫描件或图片)、不支持的类型或无法读取的附件，"
                                                              "内容无法检索；文档明细中附件名的提示说明原因。")
                                                         : QString());
}

MainWindow::~MainWindow()
{
    ui->treeWidget->viewport()->removeEventFilter(this);
    ui->treeWidget->removeEventFilter(this);
    delete ui;
}
