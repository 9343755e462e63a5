#include "markedattachments.h"

#include "displaytext.h"
#include "documentstore.h"

#include <QFont>
#include <QTextDocument>

void MarkedAttachmentModel::setMarks(const QHash<qint64, QStringList> &fragmentsByRowId)
{
    marks = fragmentsByRowId;
    if (rowCount() > 0)
        emit dataChanged(index(0, FileNameColumn), index(rowCount() - 1, FileNameColumn),
                         {Qt::FontRole, Qt::ToolTipRole});
}

QVariant MarkedAttachmentModel::data(const QModelIndex &item, int role) const
{
    if (marks.isEmpty() || item.column() != FileNameColumn || (role != Qt::FontRole && role != Qt::ToolTipRole))
        return QSqlQueryModel::data(item, role);
    const auto held = marks.constFind(QSqlQueryModel::data(item.sibling(item.row(), RowIdColumn)).toLongLong());
    if (held == marks.constEnd())
        return QSqlQueryModel::data(item, role);
    if (role == Qt::FontRole) {
        // Only the weight: the rest comes from the list's own font.
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    // As plain text: a fragment may hold "<b>" and still mean those characters.
    return Qt::convertFromPlainText(
        tr("附件内容含有: %1").arg(visibleBidiControls(held->join(QStringLiteral("、")))));
}
