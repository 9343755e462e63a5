/*
 * Reads the document key out of a result row and, when it is no integer, shows the stored value in
 * an error box.
 */
#include "documentkey.h"

#include "mainwindow.h"
#include "messageprompts.h"
#include "tinicfgdatamodule.h"

#include <QSqlRecord>
#include <QVariant>

namespace {

// The stored value as the user can recognise it in the file.
QString describe(const QVariant &value)
{
    // Asked first, since NULL would otherwise print as '' and look like empty text.
    if (value.isNull())
        return QStringLiteral("NULL");
    if (value.type() == QVariant::Double)
        return QString::number(value.toDouble(), 'g', 17);
    // Written as an SQL blob literal: the bytes 01 AB give X'01ab'.
    if (value.type() == QVariant::ByteArray)
        return QStringLiteral("X'%1'").arg(QString::fromLatin1(value.toByteArray().toHex()));
    return QStringLiteral("'%1'").arg(value.toString());
}

} // namespace

bool rowDocumentKey(const QSqlRecord &row, qint64 *key, QWidget *parent)
{
    const QVariant value = row.value(QStringLiteral("KB02"));
    if (documentKeyFrom(value, key))
        return true;
    errorPrompt(MainWindow::tr("这个文档的编号 %1 不是整数，无法确定是哪一个文档，没有做任何操作。").arg(describe(value)),
                parent);
    return false;
}
