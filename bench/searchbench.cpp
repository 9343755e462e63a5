// The search family: the search button over the generated stores and the
// long-abstract store (against the shell's statements and the Qt
// yardstick), and the result query's first page alone, without the window.
// The child side of both is searchchild.cpp.

#include "runner.h"
#include "yardsticks.h"

#include "documentstore.h"

namespace bench {

// Runs one search four ways, each on its own copy of the store, and dies when the counts differ,
// so the timings compare sides that found equally many documents. scenario.search must be set.
Series Bench::searchSeries(const Scenario &scenario)
{
    const SearchCase &c = *scenario.search;
    const int documents = scenario.documents;
    const QString storeDir = scenarioStore(scenario);
    const SearchConditions conditions = searchConditions(documentDateRangeSql(), c.title, c.abstract);
    // The bound names become literals because the statement timer binds nothing, and SQLite reads
    // an unbound parameter as NULL.
    const QString countSql =
        withLiterals(QStringLiteral("SELECT COUNT(*) AS SL FROM T1 ") + conditions.sql, conditions, c.from, c.to);
    // arg fills the LIMIT piece alone, before the join, so a "%1" in the title or abstract text is
    // left as it is.
    const QString resultSql = withLiterals(documentSelectSql() + conditions.sql
                                               + QStringLiteral(" ORDER BY [T1].[XINGCHENGSHIJIAN] DESC "),
                                           conditions, c.from, c.to)
                              + QStringLiteral("LIMIT %1").arg(firstPageRows);
    // The count has to come first: the timer returns the first column of the first timed row as
    // first_line, which is compared with the program's count below.
    const QString script = QString::fromLatin1(shellPreamble) + countSql + QStringLiteral(";\n")
                           + resultSql + QStringLiteral(";\n");
    // The name of the runs' folders and log.
    const QString runName = QStringLiteral("search-%1-%2").arg(c.id).arg(documents);

    // The order is the one runSearch reads after the folder; an empty title still holds its place.
    const QStringList searchArgs{c.from.toString(Qt::ISODate), c.to.toString(Qt::ISODate), c.title, c.abstract};
    // kind is both the yardstick's mode and its folder name, which keeps the two Qt runs apart.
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
    // The program's count is the first run of digits in its label. If none appears within 30
    // seconds it is empty and cannot equal the shell's number.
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

// Times the result query without the window or a count, so only the program and the shell take
// part and no counts are compared.
Series Bench::firstPageSeries(const Scenario &scenario)
{
    const SearchCase &c = *scenario.search;
    const int documents = scenario.documents;
    // Title and abstract stay empty whatever the case holds, since runFirstPage builds its
    // conditions that way and both sides must ask for the same rows.
    const SearchConditions conditions = searchConditions(documentDateRangeSql(), QString(), QString());
    // QSqlQueryModel fetches from SQLite in batches, while the timer steps through every row, so
    // without LIMIT the shell would read the whole date range.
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
