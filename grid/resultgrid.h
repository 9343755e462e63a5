#pragma once

#include <QList>
#include <QSqlRecord>
#include <QString>

class QAbstractItemView;
class QTableView;

// How the cells of a result-grid column are rendered.
enum ColumnKind { Plain = 0, YesNo = 1, DateTime = 2, Number = 3 };

// One column of a result grid, entry i describing model column i.
struct ColumnSpec
{
    QString title;
    int width = 0;        // applied only when greater than 0
    bool hidden = false;
    int kind = Plain;     // a ColumnKind
    QString format;       // meaning depends on kind
};

// Applies captions, widths, hidden columns and column delegates to a view
// that shows its model already.
void setupResultTable(QTableView *view, const QList<ColumnSpec> &columns);

// Texts up to this long (the import allows titles of 100 characters and asks
// for abstracts of 250) size their column exactly as Qt's sizing would.
constexpr int longTextLength = 250;

// The widest a longer text (a pasted document, a store filled elsewhere)
// makes its column when sized to contents; the cell keeps its whole value,
// shows what fits, marked "…", and the whole text as its tooltip.
constexpr int maximumContentWidth = 480;

// Sizes the view's columns to their contents, as
// QTableView::resizeColumnsToContents does, with TextCellDelegate as the
// view's default delegate.
void sizeColumnsToContents(QTableView *view);

// The whole record of the view's current row; empty when there is none.
QSqlRecord currentRecord(QAbstractItemView *view);

// The row whose column holds key among the rows fetched so far, or -1;
// selects it when select is true.
int findRowByKey(QTableView *view, const QString &column, const qint64 &key, const bool &select);
