#include "scenarios.h"

namespace bench {

const QList<int> &searchSizes()
{
    static const QList<int> sizes{1000, 10000, 100000};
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

QVector<Scenario> scenarioTable()
{
    const int largest = searchSizes().last();
    QVector<Scenario> table;
    table << Scenario{QStringLiteral("import"), ScenarioKind::Import, nullptr, importStoreDocuments, QString(), 1.3};
    // Only the largest store has a target: the smaller ones show the trend.
    for (const SearchCase *c : {&dateSearch(), &fragmentSearch()}) {
        for (int n : searchSizes())
            table << Scenario{QStringLiteral("search"), ScenarioKind::Search, c, n, QString(), n == largest ? 1.5 : 0};
    }
    for (int n : searchSizes())
        table << Scenario{QStringLiteral("firstpage"), ScenarioKind::FirstPage, &firstPageSearch(), n, QString(),
                          n == largest ? 1.5 : 0};
    for (const SearchCase *c : {&longDateSearch(), &longFragmentSearch()})
        table << Scenario{QStringLiteral("long"), ScenarioKind::Search, c, longAbstractDocuments,
                          QStringLiteral("store-long"), 1.5};
    table << Scenario{QStringLiteral("detail"), ScenarioKind::Detail, nullptr, importStoreDocuments,
                      QStringLiteral("store-detail"), 1.5};
    table << Scenario{QStringLiteral("startup"), ScenarioKind::Startup, nullptr, largest, QString(), 1.5};
    table << Scenario{QStringLiteral("index"), ScenarioKind::Index, nullptr, largest, QString(), 0};
    return table;
}

} // namespace bench
