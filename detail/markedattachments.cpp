/*
 * Lays a bold font and a tooltip over the file name column of a query model. The two setters each
 * replace a hash keyed by row id and announce the change to the view, which then asks data()
 * again. data() looks up the row's id in both hashes and leaves every other cell and role to the
 * query.
 */
#include "markedattachments.h"

#include "displaytext.h"
#include "documentstore.h"

#include <QFont>
#include <QTextDocument>

namespace {

QString gapText(TextGap gap)
{
    switch (gap) {
    case TextGap::Encrypted: return MarkedAttachmentModel::tr("附件内容无法检索: 已加密");
    case TextGap::NoTextLayer: return MarkedAttachmentModel::tr("附件内容无法检索: 没有文字层(扫描件或图片)");
    case TextGap::Unsupported: return MarkedAttachmentModel::tr("附件内容无法检索: 不支持的类型");
    case TextGap::Partial: return MarkedAttachmentModel::tr("附件内容超出上限: 只检索了前 32 MB");
    case TextGap::OverLimit: return MarkedAttachmentModel::tr("附件内容无法检索: 超出上限");
    case TextGap::Unreadable: return MarkedAttachmentModel::tr("附件内容无法检索: 无法读取");
    case TextGap::WaitingForOcr: return MarkedAttachmentModel::tr("图片或扫描页尚待文字识别(OCR)");
    case TextGap::ReadByOcr: return MarkedAttachmentModel::tr("附件内容含文字识别(OCR)读出的文字，个别字可能有误");
    case TextGap::OcrPartial: return MarkedAttachmentModel::tr("附件内容超出文字识别的上限: 只识别了前面的页");
    case TextGap::OcrFailed: return MarkedAttachmentModel::tr("附件中的图片或扫描页无法识别，只检索了其中的文字层");
    }
    // Reached only by a value without a case above; data() would then add an empty line.
    return QString();
}

} // namespace

void MarkedAttachmentModel::setMarks(const QHash<qint64, QStringList> &fragmentsByRowId)
{
    marks = fragmentsByRowId;
    // An empty model has no valid corner indexes to announce.
    if (rowCount() > 0)
        emit dataChanged(index(0, FileNameColumn), index(rowCount() - 1, FileNameColumn),
                         {Qt::FontRole, Qt::ToolTipRole});
}

void MarkedAttachmentModel::setGaps(const QHash<qint64, TextGap> &gapsByRowId)
{
    gaps = gapsByRowId;
    // The tooltip alone: a gap never changes the font.
    if (rowCount() > 0)
        emit dataChanged(index(0, FileNameColumn), index(rowCount() - 1, FileNameColumn), {Qt::ToolTipRole});
}

QVariant MarkedAttachmentModel::data(const QModelIndex &item, int role) const
{
    if ((marks.isEmpty() && gaps.isEmpty()) || item.column() != FileNameColumn
        || (role != Qt::FontRole && role != Qt::ToolTipRole))
        return QSqlQueryModel::data(item, role);
    // Read through the base class from the same row, so the lookup still fits after the rows
    // change.
    const qint64 rowId = QSqlQueryModel::data(item.sibling(item.row(), RowIdColumn)).toLongLong();
    const auto held = marks.constFind(rowId);
    const auto gap = gaps.constFind(rowId);
    if (held == marks.constEnd() && gap == gaps.constEnd())
        return QSqlQueryModel::data(item, role);
    if (role == Qt::FontRole) {
        // A row with only a gap keeps the query's font.
        if (held == marks.constEnd())
            return QSqlQueryModel::data(item, role);
        // Only the weight: the rest comes from the list's own font.
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    // As plain text: a fragment may hold "<b>" and still mean those characters.
    QStringList lines;
    if (held != marks.constEnd())
        lines << tr("附件内容含有: %1").arg(visibleBidiControls(held->join(QStringLiteral("、"))));
    if (gap != gaps.constEnd())
        lines << gapText(*gap);
    // Marks 甲 and 乙 plus a Partial gap give two lines, the first ending in "甲、乙".
    return Qt::convertFromPlainText(lines.join(QLatin1Char('\n')));
}
