#include "tbiaogeliedaili.h"
#include "resultgrid.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTime>

namespace {

// True when format holds exactly one conversion and it takes one double:
// %[flags][width][.precision][l]{f,F,e,E,g,G,a,A}, with "%%" allowed anywhere.
// Anything else (%s, %n, %d, '*', a second conversion) would read arguments
// that asprintf is never given.
bool isSingleFloatFormat(const QString &format)
{
    int conversions = 0;
    const int n = format.size();
    for (int i = 0; i < n; ++i) {
        if (format.at(i) != QLatin1Char('%'))
            continue;
        if (++i < n && format.at(i) == QLatin1Char('%'))
            continue;
        while (i < n && QStringLiteral("-+ #0'").contains(format.at(i)))
            ++i;
        while (i < n && format.at(i).isDigit() && format.at(i).unicode() < 128)
            ++i;
        if (i < n && format.at(i) == QLatin1Char('.')) {
            ++i;
            while (i < n && format.at(i).isDigit() && format.at(i).unicode() < 128)
                ++i;
        }
        if (i < n && format.at(i) == QLatin1Char('l'))
            ++i;
        if (i >= n || !QStringLiteral("fFeEgGaA").contains(format.at(i)))
            return false;
        ++conversions;
    }
    return conversions == 1;
}

// The sizes of cell texts measured so far, for one font; released with the
// application object, before the fonts go.
struct MeasuredTexts
{
    QFont font;
    QHash<QString, QSize> sizes;
};

MeasuredTexts *&measuredSlot()
{
    static MeasuredTexts *measured = nullptr;
    return measured;
}

MeasuredTexts *measuredTexts()
{
    MeasuredTexts *&measured = measuredSlot();
    if (!measured) {
        measured = new MeasuredTexts;
        qAddPostRoutine([] {
            delete measuredSlot();
            measuredSlot() = nullptr;
        });
    }
    return measured;
}

} // namespace

TBiaoGeLieDaiLi::TBiaoGeLieDaiLi(QObject *parent, const int &kind, const QVariant &format)
    : QStyledItemDelegate(parent), kind(kind)
{
    if (!format.isValid())
        return;
    const QString text = format.toString();
    if (text.isEmpty())
        return;

    switch (kind) {
    case YesNo: {
        const QStringList parts = text.split(QLatin1Char('|'));   // empty parts kept, case-sensitive
        trueText = parts.value(0);
        falseText = parts.value(1);
        break;
    }
    case Number:
        // A format that does not take exactly one double falls back to 'f'/3.
        if (isSingleFloatFormat(text))
            numberFormat = text;
        break;
    case DateTime:
        dateTimeFormat = text;
        break;
    default:
        break;
    }
}

TBiaoGeLieDaiLi::~TBiaoGeLieDaiLi() = default;

QString TBiaoGeLieDaiLi::cellText(const QVariant &value) const
{
    switch (kind) {
    case Plain:
        return value.toString();
    case YesNo:
        return value.toBool() ? trueText : falseText;
    case DateTime:
        if (value.isNull() || !value.isValid())
            return QString();
        switch (value.userType()) {
        case QMetaType::QDate:
            return dateTimeFormat.isEmpty() ? value.toDate().toString(Qt::TextDate)
                                            : value.toDate().toString(dateTimeFormat);
        case QMetaType::QTime:
            return dateTimeFormat.isEmpty() ? value.toTime().toString(Qt::TextDate)
                                            : value.toTime().toString(dateTimeFormat);
        case QMetaType::QDateTime:
            return dateTimeFormat.isEmpty() ? value.toDateTime().toString(Qt::TextDate)
                                            : value.toDateTime().toString(dateTimeFormat);
        default:
            // The SQLite driver hands dates back as text: shown as stored.
            return value.toString();
        }
    case Number: {
        const double number = value.toFloat();
        if (numberFormat.isEmpty())
            return QString::number(number, 'f', 3);
        return QString::asprintf(numberFormat.toUtf8().constData(), number);
    }
    default:
        return QString();
    }
}

void TBiaoGeLieDaiLi::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (kind == Plain) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    if (kind != YesNo && kind != DateTime && kind != Number)
        return;

    QPalette::ColorRole textRole = QPalette::Text;
    if (option.state & QStyle::State_Selected) {
        if (option.state & QStyle::State_Active) {
            painter->fillRect(option.rect, option.palette.brush(QPalette::Current, QPalette::Highlight));
            textRole = QPalette::HighlightedText;
        } else {
            painter->fillRect(option.rect, option.palette.brush(QPalette::Current, QPalette::AlternateBase));
        }
    }

    const QVariant value = index.data(Qt::DisplayRole);
    const QRect rect = option.rect.adjusted(2, 2, -2, -2);
    QStyle *style = QApplication::style();

    if (kind == YesNo && trueText.isEmpty() && falseText.isEmpty()) {
        QStyleOptionButton box;
        // Painted outside a view there is no widget to take the rest from.
        if (option.widget)
            box.initFrom(option.widget);
        box.state = (value.toBool() ? QStyle::State_On : QStyle::State_Off) | QStyle::State_Enabled;
        box.rect = rect;
        box.text = QString();
        style->drawControl(QStyle::CE_CheckBox, &box, painter, nullptr);
        return;
    }

    // Numbers sit at the top right; yes/no and dates are centred.
    const int alignment = kind == Number ? int(Qt::AlignRight) : int(Qt::AlignHCenter | Qt::AlignVCenter);
    style->drawItemText(painter, rect, alignment, option.palette, true, cellText(value), textRole);
}

QSize TBiaoGeLieDaiLi::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (kind == Plain)
        return QStyledItemDelegate::sizeHint(option, index);

    const QString text = cellText(index.data(Qt::DisplayRole));
    // Sizing a column asks for every loaded row, and dates repeat: each text
    // is measured once per font (shaping it is most of the cost).
    MeasuredTexts *measured = measuredTexts();
    if (option.font != measured->font || measured->sizes.size() > 4096) {
        measured->sizes.clear();
        measured->font = option.font;
    }
    const auto found = measured->sizes.constFind(text);
    if (found != measured->sizes.constEnd())
        return found.value();
    const QRect bounds = QFontMetrics(option.font).boundingRect(text);
    const QSize size(bounds.width() + 4, bounds.height() + 4);
    measured->sizes.insert(text, size);
    return size;
}
