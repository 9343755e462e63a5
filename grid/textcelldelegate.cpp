#include "textcelldelegate.h"
#include "displaytext.h"
#include "resultgrid.h"
#include "textwidth.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QTableView>
#include <QTextDocument>
#include <QToolTip>

#include <cmath>

namespace {

const QStyle *styleOf(const QStyleOptionViewItem &option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

// The start of text at most length long, not ending inside a surrogate pair.
QString startOf(const QString &text, int length)
{
    if (length < text.size() && length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

// Texts at least this long are measured and drawn from a start.
constexpr int firstStartLength = 256;

} // namespace

QString TextCellDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    if (value.type() == QVariant::String)
        return QStyledItemDelegate::displayText(visibleBidiControls(value.toString()), locale);
    return QStyledItemDelegate::displayText(value, locale);
}

QSize TextCellDelegate::styleSize(const QStyleOptionViewItem &option) const
{
    return styleOf(option)->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), option.widget);
}

bool TextCellDelegate::fastSize(const QStyleOptionViewItem &option, QSize *size) const
{
    // Text wrapped at a cell's width is laid out in lines: the style's own.
    // Sizing a column gives no cell rectangle, and then nothing wraps.
    const auto unusual = QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator;
    if (!(option.features & QStyleOptionViewItem::HasDisplay) || (option.features & unusual)
        || ((option.features & QStyleOptionViewItem::WrapText) && option.rect.isValid()))
        return false;
    LineExtent extent;
    if (!fastLineExtent(option.text, option.font, &extent))
        return false;

    if (frame.font != option.font || frame.state != option.state || frame.features != option.features
        || frame.position != option.decorationPosition || frame.alignment != option.displayAlignment
        || frame.direction != option.direction || frame.widget != option.widget || frame.style != styleOf(option)) {
        // What the style (and a style sheet's padding, border and margin)
        // adds around the text, taken from the style itself and checked on
        // texts of other widths and heights.
        frame = Frame{option.font, option.state, option.features, option.decorationPosition, option.displayAlignment,
                      option.direction, option.widget, styleOf(option), false, QSize()};
        QStyleOptionViewItem probe = option;
        bool first = true;
        frame.additive = true;
        for (const QString &text : {QStringLiteral("一"), QStringLiteral("a"), QStringLiteral("一a1 ，b")}) {
            probe.text = text;
            const LineExtent shaped = shapedExtent(text, option.font);
            const QSize added = styleSize(probe) - QSize(int(std::ceil(shaped.width)), shaped.height());
            if (first)
                frame.added = added;
            else if (added != frame.added)
                frame.additive = false;
            first = false;
        }
    }
    if (!frame.additive)
        return false;
    *size = QSize(int(std::ceil(extent.width)), extent.height()) + frame.added;
    return true;
}

QSize TextCellDelegate::textSize(const QStyleOptionViewItem &option) const
{
    QSize size;
    if (fastSize(option, &size))
        return size;
    return styleSize(option);
}

QSize TextCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant given = index.data(Qt::SizeHintRole);
    if (given.isValid())
        return qvariant_cast<QSize>(given);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (opt.text.size() <= longTextLength)
        return textSize(opt);

    // Measured by ever longer starts until one reaches the cap; laying out
    // a whole pasted document would cost seconds for a few hundred rows.
    // A table adds its grid line to the hint: the column stops at the cap.
    auto table = qobject_cast<const QTableView *>(opt.widget);
    const int cap = maximumContentWidth - (table && table->showGrid() ? 1 : 0);
    const QString whole = opt.text;
    for (int length = firstStartLength;; length *= 2) {
        opt.text = startOf(whole, length);
        const QSize size = textSize(opt);
        if (size.width() >= cap || opt.text.size() == whole.size())
            return QSize(qMin(size.width(), cap), size.height());
    }
}

QString TextCellDelegate::shownText(const QStyleOptionViewItem &option) const
{
    const QString &text = option.text;
    if (text.size() <= longTextLength)
        return text;
    // A start at least as wide as the cell, so that the style elides it
    // where the cell ends; a start that happens to fit gets the mark itself.
    for (int length = firstStartLength;; length *= 2) {
        if (length >= text.size())
            return text;
        const QString start = startOf(text, length);
        if (start.contains(QChar::LineSeparator) || lineExtent(start, option.font).width > option.rect.width())
            return start + QChar(0x2026);
    }
}

bool TextCellDelegate::isCut(const QStyleOptionViewItem &option) const
{
    if (shownText(option) != option.text)
        return true;
    const QSize needed = textSize(option);
    return needed.width() > option.rect.width() || needed.height() > option.rect.height();
}

void TextCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text = shownText(opt);
    styleOf(opt)->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
}

bool TextCellDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    if (!event || !view || event->type() != QEvent::ToolTip || !index.isValid()
        || index.data(Qt::ToolTipRole).isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (!(opt.features & QStyleOptionViewItem::HasDisplay) || !isCut(opt)) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    const QRect cell = view->visualRect(index);
    // As plain text: a title may hold "<b>" and still mean those characters.
    QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(index.data(Qt::DisplayRole).toString()),
                       view, QRect(view->viewport()->mapToGlobal(cell.topLeft()), cell.size()));
    return true;
}
