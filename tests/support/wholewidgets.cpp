#include "wholewidgets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QScrollBar>
#include <QDateEdit>
#include <QGroupBox>
#include <QStyleOptionGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>

namespace {

QString describe(const QWidget *w)
{
    QString text;
    if (auto label = qobject_cast<const QLabel *>(w))
        text = label->text();
    else if (auto button = qobject_cast<const QAbstractButton *>(w))
        text = button->text();
    const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                   : w->objectName();
    return text.isEmpty() ? name : QStringLiteral("%1 \"%2\"").arg(name, text.left(40));
}

QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A caption, button, date or tab that has less room than its text needs.
void checkRoom(const QWidget *w, QStringList &cut)
{
    const bool captioned = (qobject_cast<const QLabel *>(w) && !static_cast<const QLabel *>(w)->text().isEmpty())
                           || (qobject_cast<const QAbstractButton *>(w)
                               && !static_cast<const QAbstractButton *>(w)->text().isEmpty());
    if (captioned) {
        const QSize need = w->minimumSizeHint().expandedTo(QSize(0, 0));
        if (w->width() < need.width() || w->height() < need.height())
            cut << QStringLiteral("%1 is %2x%3, needs %4x%5").arg(describe(w)).arg(w->width()).arg(w->height())
                       .arg(need.width()).arg(need.height());
    }
    if (auto edit = qobject_cast<const QDateEdit *>(w)) {
        const QLineEdit *line = edit->findChild<QLineEdit *>();
        if (line && line->width() < line->fontMetrics().horizontalAdvance(edit->text()))
            cut << QStringLiteral("%1 \"%2\" is %3 wide").arg(describe(w), edit->text()).arg(line->width());
    }
    // A view that cannot scroll (the calendar's) must show every row whole.
    if (auto view = qobject_cast<const QAbstractItemView *>(w);
        view && view->model() && view->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) {
        const int rows = view->model()->rowCount(view->rootIndex());
        const QRect last = rows > 0 ? view->visualRect(view->model()->index(rows - 1, 0, view->rootIndex())) : QRect();
        if (last.isValid() && last.bottom() >= view->viewport()->height())
            cut << QStringLiteral("%1 shows its last row at %2 of %3 pixels").arg(describe(w))
                       .arg(view->viewport()->height() - last.top()).arg(last.height());
    }
    if (auto bar = qobject_cast<const QTabBar *>(w)) {
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabRect(i).width() < bar->fontMetrics().horizontalAdvance(bar->tabText(i)))
                cut << QStringLiteral("tab \"%1\" is %2 wide").arg(bar->tabText(i)).arg(bar->tabRect(i).width());
    }
}

// Where a child may lie: a group box's frame, as its style draws it, is not
// room for the children.
QRect roomOf(const QWidget *a)
{
    if (auto box = qobject_cast<const QGroupBox *>(a)) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        option.lineWidth = 1;
        return box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, box);
    }
    return a->contentsRect();
}

// Two visible siblings that share pixels: one paints over the other's frame.
void checkOverlap(const QWidget *w, QStringList &cut)
{
    const QWidget *parent = w->parentWidget();
    if (!parent)
        return;
    for (const QObject *o : parent->children()) {
        auto other = qobject_cast<const QWidget *>(o);
        // A label paints no frame: its empty margin may lie under another.
        if (!other || other == w || other->isWindow() || !other->isVisible() || other > w
            || qobject_cast<const QLabel *>(w) || qobject_cast<const QLabel *>(other))
            continue;   // each pair once
        if (w->geometry().intersects(other->geometry()))
            cut << QStringLiteral("%1 at %2 overlaps %3 at %4")
                       .arg(describe(w), rectText(w->geometry()), describe(other), rectText(other->geometry()));
    }
}

} // namespace

QStringList cutWidgets(const QWidget *window)
{
    QStringList cut;
    const QList<QWidget *> all = window->findChildren<QWidget *>();
    for (const QWidget *w : all) {
        // A hidden page or popup is checked when it is shown; a widget of no
        // size shows nothing that could be cut.
        if (!w->isVisibleTo(window) || w->isWindow() || w->width() <= 0 || w->height() <= 0)
            continue;
        bool insideWindow = true;
        for (const QWidget *a = w->parentWidget(); a && insideWindow; a = a->parentWidget()) {
            const QRect mine(w->mapTo(a, QPoint(0, 0)), w->size());
            if (!roomOf(a).contains(mine)) {
                cut << QStringLiteral("%1 at %2 is not whole inside %3 (%4)")
                           .arg(describe(w), rectText(mine), describe(a), rectText(roomOf(a)));
                break;
            }
            insideWindow = a != window;
        }
        checkRoom(w, cut);
        checkOverlap(w, cut);
    }
    checkRoom(window, cut);
    return cut;
}
