#pragma once

#include <QtGlobal>

class QSqlRecord;
class QWidget;

// The document key (KB02) of a result row into *key. A stored key that is not
// an integer (text, a real or NULL in a file from elsewhere) is refused with an
// error box naming it, never taken for another document.
bool rowDocumentKey(const QSqlRecord &row, qint64 *key, QWidget *parent);
