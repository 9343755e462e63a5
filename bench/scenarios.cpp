/*
 * Holds the fixed searches and sizes and builds from them the table of scenarios that
 * Bench::runAll walks in order. The size lists drive both sides of the benchmark: Bench::prepare
 * generates a store or attachment for each entry, and scenarioTable makes rows that refer to them.
 * The searches are function-local statics, created on first use and alive until the program ends,
 * so the rows can keep plain pointers to them.
 */
#include "scenarios.h"

namespace bench {

const QList<int> &searchSizes()
{
    // Keep these ascending: scenarioTable takes the first as the smallest store and the last as
    // the largest.
    static const QList<int> sizes{1000, 10000, 100000, 1000000};
    return sizes;
}

const QList<qint64> &importSizes()
{
    // 1, 5, 10 and 25 MiB, then importSize, which is 50 MiB. The last entry must stay importSize,
    // since only that row gets a target.
    static const QList<qint64> sizes{1048576, 5242880, 10485760, 26214400, importSize};
    return sizes;
}

const SearchCase &dateSearch()
{
    static const SearchCase c{QStringLiteral("date"), QStringLiteral("Search by date range 2000-01-01..2010-12-31"),
                              QDate(2000, 1, 1), QDate(2010, 12, 31), QString(), QString()};
    return c;
}

const SearchCase &firstPageSearch()
{
    static const SearchCase c{QStringLiteral("firstpage"), QStringLiteral("Date range 1990-01-01..2020-12-31, first page only"),
                              QDate(1990, 1, 1), QDate(2020, 12, 31), QString(), QString()};
    return c;
}

const SearchCase &longDateSearch()
{
    static const SearchCase c{QStringLiteral("longdate"), QStringLiteral("Long abstracts: search by date range 1960..2025"),
                              QDate(1960, 1, 1), QDate(2025, 12, 31), QString(), QString()};
    return c;
}

const SearchCase &longFragmentSearch()
{
    static const SearchCase c{QStringLiteral("longfragments"),
                              QStringLiteral("Long abstracts: search abstract \"租赁+付款\", 1960..2025"),
                              QDate(1960, 1, 1), QDate(2025, 12, 31), QString(), QStringLiteral("租赁+付款")};
    return c;
}

const SearchCase &fragmentSearch()
{
    static const SearchCase c{QStringLiteral("fragments"),
                              QStringLiteral("Search title \"合同\" + abstract \"租赁+付款\", 1960..2025"),
                              QDate(1960, 1, 1), QDate(2025, 12, 31), QStringLiteral("合同"),
                              QStringLiteral("租赁+付款")};
    return c;
}

// The switch has no default, so a compiler can warn when a new enumerator lacks a name. The empty
// string after it is reached only by a value outside the enum.
QString yardstickName(Yardstick yardstick)
{
    switch (yardstick) {
    case Yardstick::ShellStatements:
        return QStringLiteral("shell statements");
    case Yardstick::EmptyWindow:
        return QStringLiteral("empty QMainWindow");
    case Yardstick::PlainIndex:
        return QStringLiteral("plain date index");
    }
    return QString();
}

// Rows are filled by position, so a new field in the middle of Scenario would shift the values
// here. A row with an empty store name needs a document count that prepare generates: one of
// searchSizes or importStoreDocuments.
QVector<Scenario> scenarioTable()
{
    const int smallest = searchSizes().first();
    const int largest = searchSizes().last();
    QVector<Scenario> table;
    // The 0 for maxMs is written out only to reach bytes, the last field. The limit of 2.0 has a
    // side to compare with only in the 50 MiB row, as the others have Target::None.
    for (qint64 bytes : importSizes())
        table << Scenario{QStringLiteral("import"), ScenarioKind::Import, nullptr, importStoreDocuments, QString(),
                          bytes == importSize ? Target::Copy : Target::None, 2.0, 0, bytes};
    // Painted in at most 10 ms at every size; no slower than bare Qt from
    // 100,000 documents up, at most 1.5 times below.
    for (int n : searchSizes())
        table << Scenario{QStringLiteral("search"), ScenarioKind::Search, &dateSearch(), n, QString(), Target::BareQt,
                          n >= 100000 ? 1.0 : 1.5, 10};
    // Gives rows for 1000, 10000 and 100000 documents and skips 1000000. Only the 100000 row has a
    // target, so fragmentSizesUpTo must itself be one of searchSizes or no fragment row would be
    // judged.
    for (int n : searchSizes()) {
        if (n <= fragmentSizesUpTo)
            table << Scenario{QStringLiteral("search"), ScenarioKind::Search, &fragmentSearch(), n, QString(),
                              n == fragmentSizesUpTo ? Target::BareQt : Target::None, 1.0};
    }
    // Only the largest store is judged: 1000000 documents may take at most 1.5 times as long as
    // 1000. The test against smallest matters if the list shrinks to one size, where the row would
    // be compared with itself.
    for (int n : searchSizes())
        table << Scenario{QStringLiteral("firstpage"), ScenarioKind::FirstPage, &firstPageSearch(), n, QString(),
                          n == largest && n != smallest ? Target::Growth : Target::None, 1.5};
    // The named store takes precedence over the document count in scenarioStore, so 300 need not
    // be among the generated sizes.
    for (const SearchCase *c : {&longDateSearch(), &longFragmentSearch()})
        table << Scenario{QStringLiteral("long"), ScenarioKind::Search, c, longAbstractDocuments,
                          QStringLiteral("store-long"), Target::BareQt, 1.0};
    table << Scenario{QStringLiteral("detail"), ScenarioKind::Detail, nullptr, importStoreDocuments,
                      QStringLiteral("store-detail"), Target::BareQt, 1.2};
    // Uses the 100000-document store, which exists because that size is in searchSizes.
    table << Scenario{QStringLiteral("startup"), ScenarioKind::Startup, nullptr, fragmentSizesUpTo, QString(),
                      Target::BareQt, 1.1};
    // The remaining fields keep their defaults, so this row has no target and no limit.
    table << Scenario{QStringLiteral("index"), ScenarioKind::Index, nullptr, fragmentSizesUpTo, QString()};
    return table;
}

} // namespace bench
