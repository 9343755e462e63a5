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

} // namespace bench
