#pragma once

// What is measured: the fixed figures, the searches, and the table of
// scenarios the driver runs in order. A scenario's kind and target are fields
// of its row; nothing is told from its name.

#include <QDate>
#include <QList>
#include <QString>
#include <QVector>

namespace bench {

constexpr quint64 dataSeed = 20250610;
constexpr qint64 importSize = 52428800;      // the largest attachment the import accepts
constexpr int detailAttachments = 10;
constexpr qint64 detailAttachmentSize = 5 * 1048576;
constexpr int importStoreDocuments = 1000;   // the store the import and the detail use
constexpr int firstPageRows = 256;
constexpr int longAbstractDocuments = 300;  // users paste whole texts as abstracts
constexpr int longAbstractLength = 28000;   // characters per abstract

// The sizes of the generated stores; the last is the largest.
const QList<int> &searchSizes();

// One search as the user types it into the search tab.
struct SearchCase
{
    QString id;
    QString name;
    QDate from;
    QDate to;
    QString title;
    QString abstract;
};

// A date range alone, and a title fragment with two abstract fragments over
// the whole range of the data.
const SearchCase &dateSearch();
const SearchCase &fragmentSearch();
// The first page alone, over a range wide enough that even the smallest
// store fills the page: the sizes then differ in nothing but the store.
const SearchCase &firstPageSearch();
// The long-abstract store: every document in the range, and two abstract
// fragments that half of them hold.
const SearchCase &longDateSearch();
const SearchCase &longFragmentSearch();

enum class ScenarioKind {
    Import,      // the import tab filing one large attachment
    Search,      // the search button over a generated store
    FirstPage,   // the result query's first page, without the window
    Detail,      // the detail dialog of a document with attachments
    Startup,     // the program's start-up to the idle window
    Index,       // the formation-date index compared, covering against plain
};

// What the program's figure is compared with.
enum class Yardstick {
    ShellStatements,   // the same statements through libsqlite3 (guijiqi-sqltimer)
    EmptyWindow,       // an empty QMainWindow (guijiqi-bench-minimal)
    PlainIndex,        // the program on a store with a plain date index
};
QString yardstickName(Yardstick yardstick);

struct Scenario
{
    QString group;                      // the --only group it belongs to
    ScenarioKind kind;
    const SearchCase *search = nullptr; // for the search kinds
    int documents = 0;                  // the generated store's size, if any
    QString store;                      // the data folder; empty: the store of documents
    // The target: the most the program may take against the yardstick, or
    // for the first page, its growth over the smallest store; 0: none.
    double limit = 0;
};

// Every scenario, in the order of the run and of the report.
QVector<Scenario> scenarioTable();

} // namespace bench
