// The child side of the search family: one search through the window's
// search button, and the result query's first page alone.

#include "childrun.h"

#include "documentstore.h"
#include "tinicfgdatamodule.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQueryModel>
#include <QTableView>

namespace bench {

// search FOLDER FROM TO TITLE ABSTRACT [OPTIONS]: from the search button's
// click to the first paint of the grid's rows (ms), and to the count in the
// label (count_ms), which follows the rows.
int runSearch(QApplication &app, const QStringList &args)
{
    const WindowOptions options(args.mid(5));
    ShownWindow shown(args.value(0), app);
    options.applyTo(shown.window);
    if (!waitShownAndIdle(shown.watch, &shown.window))
        return fail(QStringLiteral("the main window was never shown"));
    shown.widget<QDateEdit>("dateEdit_Dt1")->setDate(QDate::fromString(args.value(1), Qt::ISODate));
    shown.widget<QDateEdit>("dateEdit_Dt2")->setDate(QDate::fromString(args.value(2), Qt::ISODate));
    shown.widget<QLineEdit>("lineEdit_BiaoTi")->setText(args.value(3));
    shown.widget<QLineEdit>("lineEdit_ZhaiYao")->setText(args.value(4));
    shown.widget<QCheckBox>("checkBox_FuJianNeiRong")->setChecked(options.inContents);
    auto *button = shown.widget<QPushButton>("pushButton_ChaXun_ZhiXing_ShouFeiDanChaXun");
    auto *grid = shown.widget<QTableView>("tableView_ShuJu");
    auto *label = shown.widget<QLabel>("label_ChaXunJieGuo");
    if (!waitShownAndIdle(shown.watch, &shown.window))
        return fail(QStringLiteral("the main window was never shown"));

    PaintClock painted(grid->viewport());
    const QRegularExpression digits(QStringLiteral("\\d+"));
    const double start = monotonicMs();
    button->click();
    const double clicked = monotonicMs();
    if (!painted.wait())
        return fail(QStringLiteral("the grid was never painted"));
    QElapsedTimer clock;
    clock.start();
    while (!digits.match(label->text()).hasMatch() && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    const double counted = monotonicMs();
    const long peakKb = peakRssKb();

    const int rows = grid->model() ? grid->model()->rowCount() : -1;
    const QString count = digits.match(label->text()).captured(0);
    report({QStringLiteral("ms=") + ms(painted.paintedAt - start), QStringLiteral("click_ms=") + ms(clicked - start),
            QStringLiteral("count_ms=") + ms(counted - start), QStringLiteral("hwm_kb=%1").arg(peakKb),
            QStringLiteral("rows=%1").arg(rows), QStringLiteral("count=") + count,
            QStringLiteral("title_width=%1").arg(grid->horizontalHeader()->sectionSize(TitleColumn)),
            QStringLiteral("abstract_width=%1").arg(grid->horizontalHeader()->sectionSize(AbstractColumn))});
    return 0;
}

// firstpage FOLDER FROM TO: the date-range result query delivering its
// first rows into a query model, through the store's own functions.
int runFirstPage(QApplication &, const QStringList &args)
{
    openStoreIn(args.value(0));
    const SearchConditions conditions = searchConditions(documentDateRangeSql(), QString(), QString());
    const QDate from = QDate::fromString(args.value(1), Qt::ISODate);
    const QDate to = QDate::fromString(args.value(2), Qt::ISODate);
    QSqlQueryModel model;
    const double start = monotonicMs();
    model.setQuery(findDocuments(documentSelectSql(), conditions, from, to));
    const int rows = model.rowCount();
    const double end = monotonicMs();
    const long peakKb = peakRssKb();
    model.clear();
    deleteStoreModule();
    report({QStringLiteral("ms=") + ms(end - start), QStringLiteral("hwm_kb=%1").arg(peakKb),
            QStringLiteral("rows=%1").arg(rows)});
    return 0;
}

} // namespace bench
