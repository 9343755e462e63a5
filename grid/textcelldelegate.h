#pragma once

#include <QFont>
#include <QSize>
#include <QStyledItemDelegate>

// The grids' delegate for text cells. It sizes a cell exactly as
// QStyledItemDelegate does, but from cached advances where it can (see
// textwidth.h), and a text longer than longTextLength asks for at most
// maximumContentWidth. It draws a long text from a start wide enough for its
// cell, marked "…" where it is cut, and a cut cell shows its whole text as
// its tooltip. Bidirectional controls show as visible markers.
class TextCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant &value, const QLocale &locale) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The text drawn for a cell of text whose rectangle is option.rect: the
    // whole text, or a start of it ending in "…".
    QString shownText(const QStyleOptionViewItem &option) const;
    // True when the cell does not show all of its text.
    bool isCut(const QStyleOptionViewItem &option) const;

private:
    QSize textSize(const QStyleOptionViewItem &option) const;
    QSize styleSize(const QStyleOptionViewItem &option) const;
    bool fastSize(const QStyleOptionViewItem &option, QSize *size) const;

    // What the style adds around the text, for the last kind of option seen.
    struct Frame
    {
        QFont font;
        QStyle::State state;
        QStyleOptionViewItem::ViewItemFeatures features;
        int position = -1;
        Qt::Alignment alignment;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        const QWidget *widget = nullptr;
        const QStyle *style = nullptr;
        bool additive = false;
        QSize added;
    };
    mutable Frame frame;
};
