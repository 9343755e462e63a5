#include "resultgrid.h"
#include "displaytext.h"
#include "tbiaogeliedaili.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStyledItemDelegate>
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

namespace {

// A one-line cell at most maximumContentWidth wide shows fewer characters
// than this (at 3 px each, the narrowest glyphs of the grid's font); laying
// out the rest of a long text (an abstract may hold a whole document) costs
// seconds when a grid sizes hundreds of rows.
constexpr int shownTextLength = maximumContentWidth / 3;

class ClippedTextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        if (value.type() == QVariant::String) {
            const QString text = visibleBidiControls(value.toString());
            if (text.size() > shownTextLength)
                return QStyledItemDelegate::displayText(text.left(shownTextLength), locale);
            return QStyledItemDelegate::displayText(text, locale);
        }
        return QStyledItemDelegate::displayText(value, locale);
    }

    // As the base class measures, except that a long text is measured by ever
    // longer starts until one is as wide as the cap: the column is capped
    // there anyway.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QVariant given = index.data(Qt::SizeHintRole);
        if (given.isValid())
            return qvariant_cast<QSize>(given);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        if (opt.text.size() < shownTextLength)
            return style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), widget);
        const QString shown = opt.text;
        for (int length = 32;; length *= 2) {
            opt.text = shown.left(length);
            const QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), widget);
            if (size.width() >= maximumContentWidth || length >= shown.size())
                return size;
        }
    }
};

} // namespace

void sizeColumnsToContents(QTableView *view)
{
    if (!view || !view->model())
        return;
    if (!dynamic_cast<ClippedTextDelegate *>(view->itemDelegate()))
        view->setItemDelegate(new ClippedTextDelegate(view));
    view->resizeColumnsToContents();
    // Capped here rather than by the header's maximum, so that the user can
    // still drag a column wider.
    QHeaderView *header = view->horizontalHeader();
    for (int i = 0; i < header->count(); ++i) {
        if (header->sectionSize(i) > maximumContentWidth)
            header->resizeSection(i, maximumContentWidth);
    }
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
