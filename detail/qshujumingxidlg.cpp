/*
 * Shows one document read by its key and exports the attachment chosen in its list. The
 * constructor does all the reading for display: fields, attachment rows, then the gaps and marks
 * laid over those rows. The first failure stays in readFailure, which the caller checks through
 * readError() before showing the dialog. An export starts from the button or a double click, asks
 * for a target, reads the bytes, checks them against the filed checksum and writes them. The
 * outcome of the write decides the message and whether the file is opened.
 */
#include "qshujumingxidlg.h"
#include "ui_qshujumingxidlg.h"

#include "checksums.h"
#include "contentmatch.h"
#include "damageprompt.h"
#include "storehealth.h"
#include "displaytext.h"
#include "documentstore.h"
#include "exportfile.h"
#include "filedialogs.h"
#include "markedattachments.h"
#include "messageprompts.h"
#include "resultgrid.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QUrl>
#include <QVariant>
#include <QVector>

// A failure does not end the constructor early: gaps and marks are skipped, but the table still
// gets its model and columns, so the object is complete either way.
QShuJuMingXiDlg::QShuJuMingXiDlg(const qint64 &key, QWidget *parent, const QStringList &contentFragments)
    : QDialog(parent)
    , ui(new Ui::QShuJuMingXiDlg)
    , documentKey(key)
    , attachmentModel(nullptr)
{
    // Also connects the on_<object>_<signal> slots by name; renaming a widget or such a slot
    // breaks the link without a compile error.
    ui->setupUi(this);

    QString error;
    QSqlQuery query = documentFields(documentKey, &error);
    if (query.next()) {
        ui->lineEdit_BiaoTi->setText(query.value(QStringLiteral("BIAOTI")).toString());
        ui->dateEdit_XingChengShiJian->setDate(query.value(QStringLiteral("XINGCHENGSHIJIAN")).toDate());
        ui->textEdit_ZhaiYao->setPlainText(query.value(QStringLiteral("ZHAIYAO")).toString());
    } else {
        // An active query without a row ran well and found nothing; an inactive one failed, and
        // error says why.
        readFailure = query.isActive() ? tr("这个文档已不在数据库中(可能已被其他程序删除)") : error;
    }
    query.clear();

    // Names and sizes only: the export reads the bytes of the one it writes.
    attachmentSql = attachmentSqlTemplate();
    query = documentAttachments(attachmentSql, documentKey, &error);
    // An earlier failure, such as the missing document, is kept as the reason.
    if (!query.isActive() && readFailure.isEmpty())
        readFailure = error;
    // A second pointer of the derived type, since setGaps() and setMarks() are not in
    // QSqlQueryModel. The dialog owns the model as its parent.
    auto *attachments = new MarkedAttachmentModel(this);
    attachmentModel = attachments;
    attachmentModel->setQuery(query);
    // Lets go of this handle only; the model keeps the result it was given.
    query.clear();
    // Why an attachment's content cannot be searched, whatever the search was.
    if (readFailure.isEmpty()) {
        QHash<qint64, TextGap> gaps;
        if (attachmentTextGaps(documentKey, &gaps, &error))
            attachments->setGaps(gaps);
        else
            readFailure = error;
    }
    // Marked before the columns are sized: a bold name is wider.
    if (readFailure.isEmpty() && !contentFragments.isEmpty()) {
        QHash<qint64, QStringList> held;
        if (attachmentsHoldingFragments(documentKey, contentFragments, &held, &error))
            attachments->setMarks(held);
        else
            readFailure = error;
    }

    ui->tableView_MingXi->reset();
    ui->tableView_MingXi->setModel(attachmentModel);
    // Must follow setModel(), which gives the view a new selection model.
    connect(ui->tableView_MingXi->selectionModel(), &QItemSelectionModel::currentRowChanged,
            this, &QShuJuMingXiDlg::MingXi_currentRowChanged);

    // Sized first and filled by column constant, so each entry lands at its column's place
    // whatever the order of these lines.
    QVector<ColumnSpec> columns(AttachmentColumnCount);
    columns[AttachmentKeyColumn] = {QStringLiteral("KB02"), 0, true, Plain, QString()};
    columns[AttachmentSizeColumn] = {tr("大小(MB)"), 0, false, Number, QStringLiteral("%0.2f")};
    columns[FileNameColumn] = {tr("文件名"), 0, false, Plain, QString()};
    columns[DataTypeColumn] = {QStringLiteral("SHUJULEIXING"), 0, true, Plain, QString()};
    columns[RowIdColumn] = {QStringLiteral("T2ROWID"), 0, true, Plain, QString()};
    setupResultTable(ui->tableView_MingXi, columns.toList());
    sizeColumnsToContents(ui->tableView_MingXi);
}

QShuJuMingXiDlg::~QShuJuMingXiDlg()
{
    delete ui;
}

void QShuJuMingXiDlg::on_pushButton_DaoChu_clicked()
{
    const QSqlRecord record = currentRecord(ui->tableView_MingXi);
    if (record.isEmpty()) {
        errorPrompt(QStringLiteral("请先在列表选择一个文件，再导出!"), nullptr);
        return;
    }

    // The stored name may carry folders or characters from elsewhere.
    const QString target =
        chooseSaveFile(nullptr, QStringLiteral("导出文件"),
                       QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                       exportFileName(record.value(QStringLiteral("WENJIANMING")).toString()));
    // No target chosen: the export ends without a message and before any bytes are read.
    if (target.isEmpty())
        return;

    // Read now, so that the dialog never holds more than the attachment it writes.
    QByteArray bytes;
    QString error;
    if (!readAttachmentBytes(record.value(QStringLiteral("T2ROWID")).toLongLong(), documentKey, &bytes, &error)) {
        storeFailurePrompt(QStringLiteral("导出失败!\n%1").arg(error), storeHealth()->takeReport(), nullptr);
        return;
    }
    // Bytes that are not those filed are still written, under a name that says so.
    const QString fileName = record.value(QStringLiteral("WENJIANMING")).toString();
    // Only Differs counts as damage; with any other verdict the export goes on as usual.
    const bool damaged = verifyAttachment(documentKey, fileName, bytes) == ChecksumVerdict::Differs;
    // From here on result.path is used, not target, because the name written can differ from the
    // one chosen.
    const ExportResult result = exportAttachment(target, bytes, damaged);
    const QString written = QDir::toNativeSeparators(QFileInfo(result.path).absoluteFilePath());
    // Every case returns by itself, and only Written goes on to open the file.
    switch (result.outcome) {
    case ExportOutcome::NameTaken:
        errorPrompt(QStringLiteral("选择导出文件到磁盘，但是磁盘上选择位置已经有同名文件< %1 >，不允许覆盖，请重新取明后再导出!")
                        .arg(QDir::toNativeSeparators(result.path)),
                    nullptr);
        return;
    case ExportOutcome::NameRefused:
    case ExportOutcome::WriteFailed:
        errorPrompt(QStringLiteral("导出失败!"), nullptr);
        return;
    case ExportOutcome::WrittenDamaged:
        // The two-argument arg() fills both places in one pass, so a "%2" inside the attachment's
        // name stays as it is. With chained calls it would be replaced by the path.
        errorPrompt(tr("附件 %1 的字节与归集时记录的校验值不符，已经损坏。\n"
                       "残存的内容已导出为(没有打开):\n%2\n\n请从最近的备份恢复这个文档。")
                        .arg(visibleBidiControls(fileName), written),
                    nullptr);
        return;
    case ExportOutcome::WrittenRunnable:
        infoPrompt(tr("附件 %1 是程序或脚本，打开就会运行它，所以没有打开。它已经导出到:\n%2\n\n"
                      "只有确知它来源可靠时，才去运行它。")
                       .arg(visibleBidiControls(fileName), written),
                   nullptr);
        return;
    case ExportOutcome::Written:
        // No program for its type (or none that the system could start): the file is there all the same.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(result.path).absoluteFilePath())))
            infoPrompt(tr("附件已经导出到:\n%1\n\n但没有程序能打开它(系统中没有为这类文件设定打开它的程序)。").arg(written),
                       nullptr);
        return;
    }
}

void QShuJuMingXiDlg::MingXi_currentRowChanged(QModelIndex current, QModelIndex previous)
{
    Q_UNUSED(current)
    Q_UNUSED(previous)
}

// Takes the same path as the export button by emitting its clicked signal. The record is tested
// first, so a double click without a current row does not bring up the prompt to choose a file.
void QShuJuMingXiDlg::on_tableView_MingXi_doubleClicked(QModelIndex index)
{
    Q_UNUSED(index)
    if (!currentRecord(ui->tableView_MingXi).isEmpty())
        emit ui->pushButton_DaoChu->clicked(true);
}

void QShuJuMingXiDlg::on_pushButton_GuanBi_clicked()
{
    // Closes with the result Accepted; edits made in the fields are not written back.
    accept();
}
