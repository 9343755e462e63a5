/*
 * Paints and measures cells just as QStyledItemDelegate does, keeps the kind it is given, and
 * returns an empty text for whatever value it gets.
 */
#include "tbiaogeliedaili.h"

TBiaoGeLieDaiLi::TBiaoGeLieDaiLi(QObject *parent, const int &kind, const QVariant &)
    : QStyledItemDelegate(parent), kind(kind) {}
TBiaoGeLieDaiLi::~TBiaoGeLieDaiLi() = default;
QString TBiaoGeLieDaiLi::cellText(const QVariant &) const { return {}; }
void TBiaoGeLieDaiLi::paint(QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &i) const
{ QStyledItemDelegate::paint(p, o, i); }
QSize TBiaoGeLieDaiLi::sizeHint(const QStyleOptionViewItem &o, const QModelIndex &i) const
{ return QStyledItemDelegate::sizeHint(o, i); }
