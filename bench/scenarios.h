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

// The sizes of the generated stores; the last is the largest. The fragment
// search runs up to fragmentSizesUpTo (its LIKE reads every abstract).
const QList<int> &searchSizes();
constexpr int fragmentSizesUpTo = 100000;
// The attachment sizes of the import, in bytes; the last is importSize.
const QList<qint64> &importSizes();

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

// The sides a scenario measures, each in processes of its own.
enum class Side {
    Program,   // the program
    Floor,     // the floor: the same statements through libsqlite3 (guijiqi-sqltimer),
               // an empty QMainWindow for start-up, the plain index for the index runs
    BareQt,    // bare Qt with the program's widget set, look and statements (guijiqi-bench-qt)
    SizedQt,   // the same with Qt's own resizeColumnsToContents
    Copy,      // cp of the attachment and sync (fsync) of the copy, on the same disk
};

// What the floor side is in a scenario.
enum class Yardstick {
    ShellStatements,   // the same statements through libsqlite3 (guijiqi-sqltimer)
    EmptyWindow,       // an empty QMainWindow (guijiqi-bench-minimal)
    PlainIndex,        // the program on a store with a plain date index
};
QString yardstickName(Yardstick yardstick);

// What the target compares.
enum class Target {
    None,
    BareQt,   // the program against the bare Qt program, at most limit times
    Growth,   // the program against the same scenario on the smallest store
    Copy,     // the program against cp + fsync, at most limit times
};

struct Scenario
{
    QString group;                      // the --only group it belongs to
    ScenarioKind kind;
    const SearchCase *search = nullptr; // for the search kinds
    int documents = 0;                  // the generated store's size, if any
    QString store;                      // the data folder; empty: the store of documents
    Target target = Target::None;
    double limit = 0;                   // the most the program may take against the target's side
    double maxMs = 0;                   // and in milliseconds; 0: no such limit
    qint64 bytes = 0;                   // the import's attachment size
};

// Every scenario, in the order of the run and of the report.
QVector<Scenario> scenarioTable();

} // namespace bench
