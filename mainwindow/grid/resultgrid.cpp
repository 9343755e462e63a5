/*
 * Answers with fixed values: an empty record, row -1, no table setup.
 */
#include "resultgrid.h"

#include <QAbstractItemView>
#include <QTableView>

void setupResultTable(QTableView *, const QList<ColumnSpec> &) {}
QSqlRecord currentRecord(QAbstractItemView *) { return {}; }
int findRowByKey(QTableView *, const QString &, const int &, const bool &) { return -1; }
