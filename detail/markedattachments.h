#pragma once

#include "contentmatch.h"

#include <QHash>
#include <QSqlQueryModel>
#include <QStringList>

// The detail dialog's attachment list: the rows of the attachment query as
// they are, and, after a search in the contents, the names of the
// attachments whose text holds its fragments in bold, with the fragments
// they hold as the name's tooltip; an attachment whose content cannot be
// searched, or only in part, says why in its name's tooltip. What the rows
// hold, and so what the export reads, stays the query's.
class MarkedAttachmentModel : public QSqlQueryModel
{
    Q_OBJECT
public:
    using QSqlQueryModel::QSqlQueryModel;

    // The fragments held, by the attachment's T2 row id.
    void setMarks(const QHash<qint64, QStringList> &fragmentsByRowId);
    // Why content cannot be searched, by the attachment's T2 row id.
    void setGaps(const QHash<qint64, TextGap> &gapsByRowId);

    QVariant data(const QModelIndex &item, int role = Qt::DisplayRole) const override;

private:
    QHash<qint64, QStringList> marks;
    QHash<qint64, TextGap> gaps;
};
