#include "resultgrid.h"
#include "tbiaogeliedaili.h"
#include "textcelldelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>

void setupResultTable(QTableView *view, const QList<ColumnSpec> &columns)
{
    if (!view || !view->model())
        return;
    QAbstractItemModel *model = view->model();

    for (int i = 0; i < columns.size(); ++i) {
        const ColumnSpec &e = columns.at(i);
        // QSqlQueryModel shows the edit-role caption when no display-role one is set.
        model->setHeaderData(i, Qt::Horizontal, e.title, Qt::EditRole);
        if (e.width > 0)
            view->setColumnWidth(i, e.width);
        if (e.hidden)
            view->setColumnHidden(i, true);
        if (e.kind != Plain) {
            QAbstractItemDelegate *previous = view->itemDelegateForColumn(i);
            view->setItemDelegateForColumn(i, new TBiaoGeLieDaiLi(view, e.kind, e.format));
            // The search grid is set up after every search: release the delegate
            // an earlier run installed here rather than pile them up on the view.
            if (qobject_cast<TBiaoGeLieDaiLi *>(previous) && previous->parent() == view)
                previous->deleteLater();
        }
    }
}

void sizeColumnsToContents(QTableView *view)
{
    if (!view || !view->model())
        return;
    if (!qobject_cast<TextCellDelegate *>(view->itemDelegate()))
        view->setItemDelegate(new TextCellDelegate(view));
    // Qt's own sizing over the delegates' size hints: each column is exactly
    // as wide as its contents and its caption ask for.
    view->resizeColumnsToContents();
}

QSqlRecord currentRecord(QAbstractItemView *view)
{
    QSqlRecord record;
    auto model = view ? qobject_cast<QSqlQueryModel *>(view->model()) : nullptr;
    if (!model || model->rowCount() == 0)
        return record;

    const QModelIndex current = view->currentIndex();
    if (current.row() < 0 || current.column() < 0 || !current.model())
        return record;
    return model->record(current.row());
}

int findRowByKey(QTableView *view, const QString &column, const qint64 &key, const bool &select)
{
    auto model = view ? qobject_cast<QSqlQueryModel *>(view->model()) : nullptr;
    if (!model || model->rowCount() == 0)
        return -1;

    const int keyColumn = model->query().record().indexOf(column);
    if (keyColumn < 0)
        return -1;

    // Only the rows fetched so far; the count is asked anew for every row.
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, keyColumn).data(Qt::DisplayRole).toLongLong() == key) {
            if (select)
                view->selectRow(row);
            return row;
        }
    }
    return -1;
}
