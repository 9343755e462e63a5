// The index comparison: the program's searches with the covering
// formation-date index of the schema against a plain index on the date
// alone, each on a VACUUMed copy of the same store, and the file sizes.

#include "runner.h"

#include <QDir>
#include <QFileInfo>

namespace bench {

// Works in two stages: it first builds four stores, two data sets times two index kinds, then
// measures five searches on copies of them.
void Bench::indexSeries(const Scenario &scenario)
{
    // Both variants rebuilt by VACUUM, so that the file sizes compare.
    const QStringList stores{QStringLiteral("store-%1").arg(scenario.documents), QStringLiteral("store-long")};
    for (const QString &store : stores) {
        for (const QString &kind : {QStringLiteral("covering"), QStringLiteral("plain")}) {
            const QString folder = indexStore(store, kind);
            copyStore(dataPath(store), folder);
            const QString script = QDir(folder).filePath(QStringLiteral("index.sql"));
            // The plain variant reuses the index name, so the two stores differ in the indexed
            // columns and not in the schema's names. VACUUM comes last, to drop the pages freed by
            // the old index.
            writeText(script, kind == QLatin1String("plain")
                                  ? "DROP INDEX T1_XINGCHENGSHIJIAN;\nCREATE INDEX T1_XINGCHENGSHIJIAN ON T1 (XINGCHENGSHIJIAN);\nVACUUM;\n"
                                  : "VACUUM;\n");
            sqlite(folder, script);
            // Taken after the script, under keys such as "store-long/plain".
            indexFileSizes.insert(store + QLatin1Char('/') + kind,
                                  QFileInfo(QDir(folder).filePath(QStringLiteral("shuju.db3"))).size());
        }
    }
    // args holds the child's command line without the store folder, which is known only once a
    // variant is chosen.
    struct IndexCase
    {
        QString store;
        QString name;
        QStringList args;
    };
    const auto searchArgs = [](const SearchCase &c) {
        return QStringList{QStringLiteral("search"), c.from.toString(Qt::ISODate), c.to.toString(Qt::ISODate), c.title,
                           c.abstract};
    };
    const QString large = stores.first();
    // %L1 writes the count with the locale's digit grouping, 100000 as "100,000" in an English
    // one. The long searches run on the other store, so they carry no count.
    const QList<IndexCase> cases{
        {large, firstPageSearch().name + QStringLiteral(", %L1 documents").arg(scenario.documents),
         {QStringLiteral("firstpage"), firstPageSearch().from.toString(Qt::ISODate),
          firstPageSearch().to.toString(Qt::ISODate)}},
        {large, dateSearch().name + QStringLiteral(", %L1 documents").arg(scenario.documents), searchArgs(dateSearch())},
        {large, fragmentSearch().name + QStringLiteral(", %L1 documents").arg(scenario.documents),
         searchArgs(fragmentSearch())},
        {QStringLiteral("store-long"), longDateSearch().name, searchArgs(longDateSearch())},
        {QStringLiteral("store-long"), longFragmentSearch().name, searchArgs(longFragmentSearch())},
    };
    for (const IndexCase &c : cases) {
        const auto sample = [&](const QString &kind) {
            const QString folder = runFolder(QStringLiteral("index"), kind);
            // Copying for each sample leaves the prepared store untouched for the next one.
            copyStore(indexStore(c.store, kind), folder);
            QStringList args = c.args;
            // The folder goes right after the command: "search", from, to becomes "search",
            // folder, from, to. args is a copy, so the case can be used again.
            args.insert(1, folder);
            return programSample(QStringLiteral("index"), args);
        };
        // Both sides run the program itself; Floor here stands for the plain index and not for the
        // sqlite3 shell.
        Series s = measure(QStringLiteral("Index: ") + c.name, {{Side::Program, [&] { return sample(QStringLiteral("covering")); }},
                                                                {Side::Floor, [&] { return sample(QStringLiteral("plain")); }}});
        s.scenario = scenario;
        // Marks what the Floor side was, since it differs from that of the import series.
        s.yardstick = Yardstick::PlainIndex;
        indexResults << s;
    }
}

} // namespace bench
