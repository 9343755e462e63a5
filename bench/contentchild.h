#pragma once

#include <QStringList>

class QApplication;

namespace bench {

// extract FOLDER [OPTIONS] (contentchild.cpp): the window's indexer
// extracting the one waiting attachment, with the event loop's stalls and
// the process's memory before, at its peak and 2 s after.
int runExtract(QApplication &app, const QStringList &args);
// recording FOLDER [OPTIONS]: the same, with the window's actions (a search
// in the contents, a detail dialog, a filing, a deletion, 备份, 检查) run
// while the text is written and again once it is, each timed.
int runRecording(QApplication &app, const QStringList &args);
// storequery FOLDER RUNS FRAGMENTS (contentchild.cpp): the search in the
// contents without the window, warm, the medians of RUNS: the conditions
// built (conditions_ms, the plan's look at the index included), the result
// query to its first page in a query model (first_page_ms), the count
// (count_ms), and the text index alone, each fragment's MATCH read to its
// last row id (index_ms, index_rows).
int runStoreQuery(QApplication &app, const QStringList &args);

} // namespace bench
