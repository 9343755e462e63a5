// The search family: the search button over the generated stores and the
// long-abstract store (against the shell's statements and the Qt
// yardstick), and the result query's first page alone, without the window.

#include "childrun.h"
#include "runner.h"
#include "yardsticks.h"

#include "documentstore.h"
#include "tinicfgdatamodule.h"

#include <QApplication>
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

// search FOLDER FROM TO TITLE ABSTRACT: from the search button's click to
// the first paint of the grid's rows (ms), and to the count in the label
// (count_ms), which follows the rows.
int runSearch(QApplication &app, const QStringList &args)
{
    ShownWindow shown(args.value(0), app);
    if (!waitShownAndIdle(shown.watch, &shown.window))
        return fail(QStringLiteral("the main window was never shown"));
    shown.widget<QDateEdit>("dateEdit_Dt1")->setDate(QDate::fromString(args.value(1), Qt::ISODate));
    shown.widget<QDateEdit>("dateEdit_Dt2")->setDate(QDate::fromString(args.value(2), Qt::ISODate));
    shown.widget<QLineEdit>("lineEdit_BiaoTi")->setText(args.value(3));
    shown.widget<QLineEdit>("lineEdit_ZhaiYao")->setText(args.value(4));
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

Series Bench::searchSeries(const Scenario &scenario)
{
    const SearchCase &c = *scenario.search;
    const int documents = scenario.documents;
    const QString storeDir = scenarioStore(scenario);
    const SearchConditions conditions = searchConditions(documentDateRangeSql(), c.title, c.abstract);
    const QString countSql =
        withLiterals(QStringLiteral("SELECT COUNT(*) AS SL FROM T1 ") + conditions.sql, conditions, c.from, c.to);
    const QString resultSql = withLiterals(documentSelectSql() + conditions.sql
                                               + QStringLiteral(" ORDER BY [T1].[XINGCHENGSHIJIAN] DESC "),
                                           conditions, c.from, c.to)
                              + QStringLiteral("LIMIT %1").arg(firstPageRows);
    const QString script = QString::fromLatin1(shellPreamble) + countSql + QStringLiteral(";\n")
                           + resultSql + QStringLiteral(";\n");
    // The name of the runs' folders and log.
    const QString runName = QStringLiteral("search-%1-%2").arg(c.id).arg(documents);

    const QStringList searchArgs{c.from.toString(Qt::ISODate), c.to.toString(Qt::ISODate), c.title, c.abstract};
    const auto qtSide = [&](const QString &kind) {
        const QString folder = runFolder(runName, kind);
        copyStore(storeDir, folder);
        return qtSample(runName, QStringList{kind, folder} + searchArgs);
    };
    Series s = measure(
        QStringLiteral("%1, %L2 documents").arg(c.name).arg(documents),
        {{Side::Program,
          [&] {
              const QString folder = runFolder(runName, QStringLiteral("program"));
              copyStore(storeDir, folder);
              return programSample(runName, QStringList{QStringLiteral("search"), folder} + searchArgs);
          }},
         {Side::Floor,
          [&] {
              const QString folder = runFolder(runName, QStringLiteral("shell"));
              copyStore(storeDir, folder);
              return shellSample(runName, folder, script);
          }},
         {Side::BareQt, [&] { return qtSide(QStringLiteral("search")); }},
         {Side::SizedQt, [&] { return qtSide(QStringLiteral("searchsized")); }}});
    const QString count = s.field(Side::Program, QStringLiteral("count"));
    for (Side side : {Side::BareQt, Side::SizedQt}) {
        if (count != s.field(side, QStringLiteral("count")))
            die(QStringLiteral("%1: the program counted %2, a Qt yardstick %3")
                    .arg(runName, count, s.field(side, QStringLiteral("count"))));
    }
    if (count != s.field(Side::Floor, QStringLiteral("first_line")))
        die(QStringLiteral("%1: the program counted %2, the shell %3")
                .arg(runName, count, s.field(Side::Floor, QStringLiteral("first_line"))));
    s.scenario = scenario;
    return s;
}

Series Bench::firstPageSeries(const Scenario &scenario)
{
    const SearchCase &c = *scenario.search;
    const int documents = scenario.documents;
    const SearchConditions conditions = searchConditions(documentDateRangeSql(), QString(), QString());
    const QString resultSql = withLiterals(documentSelectSql() + conditions.sql
                                               + QStringLiteral(" ORDER BY [T1].[XINGCHENGSHIJIAN] DESC "),
                                           conditions, c.from, c.to)
                              + QStringLiteral("LIMIT %1").arg(firstPageRows);
    const QString script =
        QString::fromLatin1(shellPreamble) + resultSql + QStringLiteral(";\n");
    const QString runName = QStringLiteral("firstpage-%1").arg(documents);
    Series s = measure(
        QStringLiteral("%1, %L2 documents").arg(c.name).arg(documents),
        {{Side::Program,
          [&] {
              const QString folder = runFolder(runName, QStringLiteral("program"));
              copyStore(scenarioStore(scenario), folder);
              return programSample(runName, {QStringLiteral("firstpage"), folder, c.from.toString(Qt::ISODate),
                                             c.to.toString(Qt::ISODate)});
          }},
         {Side::Floor, [&] {
              const QString folder = runFolder(runName, QStringLiteral("shell"));
              copyStore(scenarioStore(scenario), folder);
              return shellSample(runName, folder, script);
          }}});
    s.scenario = scenario;
    return s;
}

} // namespace bench
