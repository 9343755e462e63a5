#pragma once

#include <QStyledItemDelegate>

// TBiaoGeLieDaiLi ("table column delegate"): draws yes/no, date/time and
// number columns of a result grid after a per-column format.
class TBiaoGeLieDaiLi : public QStyledItemDelegate
{
    Q_OBJECT
public:
    TBiaoGeLieDaiLi(QObject *parent, const int &kind, const QVariant &format);
    ~TBiaoGeLieDaiLi() override;

    QString cellText(const QVariant &value) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int kind;
    QString trueText;
    QString falseText;
    QString numberFormat;
    QString dateTimeFormat;
};
