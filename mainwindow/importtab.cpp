// The import tab: collecting attachment files and filing a new document.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "contentindexer.h"
#include "damageprompt.h"
#include "storehealth.h"
#include "documentstore.h"
#include "extractprotocol.h"
#include "filedialogs.h"
#include "messageprompts.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTreeWidgetItem>
#include <QUrl>

namespace {

// One attachment may hold at most 50 MB.
constexpr qint64 maxAttachmentSize = 50 * 1048576;

// Roles of an attachment entry besides its display text, the file name.
constexpr int contentRole = Qt::UserRole;
constexpr int sizeRole = Qt::UserRole + 1;

// The types the program always offered, then every other type whose text it
// reads, each in upper and lower case.
QString attachmentNameFilter()
{
    QString filter = QStringLiteral("*.JPG *.JPEG *.jpg *.jpeg *.PNG *.png *.PDF *.pdf *.DOC *.doc *.DOCX *.docx "
                                    "*.WPS *.wps *.xls *.XLS *.xlsx *.XLSX *.txt *.TXT *.ppt *.PPT *.pptx *.PPTX");
    const QStringList offered = filter.toLower().split(QLatin1Char(' '));
    for (const QString &type : extractprotocol::extractedTypes())
        if (!offered.contains(QStringLiteral("*.") + type))
            filter += QStringLiteral(" *.%1 *.%2").arg(type.toUpper(), type);
    return filter;
}

} // namespace

void MainWindow::on_pushButton_TianJiaFuJian_clicked()
{
    const QString path = chooseOpenFile(this, attachmentNameFilter(), tr("选择导入的文档"));
    if (!path.isEmpty())
        addAttachmentFile(path);
}

void MainWindow::addAttachmentFile(const QString &path)
{
    const QFileInfo info(path);
    const qint64 size = info.size();
    if (size == 0) {
        errorPrompt(tr("添加的附件文件大小为0(是空文件),没有必要添加进来"));
        return;
    }
    if (size > maxAttachmentSize) {
        errorPrompt(tr("添加的附件文件过大,达到%1 MB,软限制只能附件50MB以内大小文件").arg(size / 1048576));
        return;
    }

    // An entry must carry the whole file, or the document would be filed with a hole in it.
    QFile file(path);
    QByteArray content;
    bool whole = false;
    if (file.open(QIODevice::ReadOnly)) {
        content = file.readAll();
        whole = file.error() == QFileDevice::NoError && content.size() == size;
        file.close();
    }
    if (!whole) {
        errorPrompt(tr("附件文件无法打开或不能完整读取,没有添加进来:\n%1").arg(QDir::toNativeSeparators(path)));
        return;
    }

    const QString baseName = info.baseName();
    if (ui->lineEdit_LuRuBiaoTi->text().trimmed().isEmpty())
        ui->lineEdit_LuRuBiaoTi->setText(baseName);
    if (ui->textEdit_LuRuZhaiYao->toPlainText().trimmed().isEmpty())
        ui->textEdit_LuRuZhaiYao->setPlainText(baseName);
    if (ui->checkBox_XingChengRiQi->isChecked())
        ui->dateEdit_XingChengShiJian->setDate(info.lastModified().date());

    auto *item = new QTreeWidgetItem(ui->treeWidget);
    item->setData(0, Qt::DisplayRole, info.fileName());
    item->setData(0, contentRole, content);
    item->setData(0, sizeRole, size);
    ui->treeWidget->setCurrentItem(item);
}

// Drops of files onto the attachment list. The view delivers its drag events
// to the viewport, so both are watched. Drag moves are answered here too: the
// list's own handling would refuse file URLs and the drop would never come.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ui->treeWidget && watched != ui->treeWidget->viewport())
        return QMainWindow::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *enter = static_cast<QDragEnterEvent *>(event);
        if (enter->mimeData()->hasUrls())
            enter->acceptProposedAction();
        else
            enter->ignore();
        return true;
    }
    case QEvent::DragMove: {
        auto *move = static_cast<QDragMoveEvent *>(event);
        if (!move->mimeData()->hasUrls())
            break;
        move->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QList<QUrl> urls = drop->mimeData()->hasUrls() ? drop->mimeData()->urls() : QList<QUrl>();
        if (urls.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // One file per drop; a link that is no local file gives an empty path.
        addAttachmentFile(urls.first().toLocalFile());
        return true;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::on_pushButton_TiChuFuJian_clicked()
{
    QTreeWidgetItem *item = ui->treeWidget->currentItem();
    if (!item)
        return;
    if (!confirmPrompt(tr("确认剔除这个附件吗?\n") + item->text(0), this))
        return;
    const int index = ui->treeWidget->indexOfTopLevelItem(item);
    if (index >= 0)
        delete ui->treeWidget->takeTopLevelItem(index);
}

void MainWindow::on_pushButton_DaoRuShuJu_clicked()
{
    if (ui->lineEdit_LuRuBiaoTi->text().trimmed().isEmpty()) {
        errorPrompt(tr("至少需要输入标题内容才能导入"));
        return;
    }
    // Not even a key is taken from a store known to be damaged.
    if (refusedAsDamaged(storeHealth()->takeReport()))
        return;
    if (!confirmPrompt(tr("确认导入数据吗?")))
        return;

    NewDocument document;
    document.title = ui->lineEdit_LuRuBiaoTi->text().trimmed();
    document.abstract = ui->textEdit_LuRuZhaiYao->toPlainText();
    document.formationDate = ui->dateEdit_XingChengShiJian->date();
    for (int i = 0; i < ui->treeWidget->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ui->treeWidget->topLevelItem(i);
        document.attachments << NewAttachment{item->text(0), item->data(0, contentRole).toByteArray(),
                                              item->data(0, sizeRole).toLongLong()};
    }

    // Writing some hundred megabytes takes a while.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qint64 key = -1;
    QString reason;
    const bool filed = fileNewDocument(document, &key, &reason);
    QApplication::restoreOverrideCursor();

    if (key < 0) {
        storeFailurePrompt(tr("未能从数据库取得新的文档编号，文档未能归集导入"), storeHealth()->takeReport());
        return;
    }
    // The key stays used up either way; keys are never handed out twice.
    if (!filed) {
        storeFailurePrompt(tr("文档未能归集导入，数据库报告:\n%1").arg(reason), storeHealth()->takeReport());
        return;
    }
    infoPrompt(tr("导入完毕，下次即可查询到这个内容!"));
    ui->lineEdit_LuRuBiaoTi->clear();
    ui->textEdit_LuRuZhaiYao->clear();
    ui->treeWidget->clear();
    // The text of the new attachments, in the background, once the filing
    // is done and told: reading them back competes with nothing the user
    // waits for.
    indexer->resume();
}
