#pragma once

#include <QStringList>

class QApplication;

namespace bench {

// extract FOLDER [OPTIONS] (contentchild.cpp): the window's indexer
// extracting the one waiting attachment, with the event loop's stalls.
int runExtract(QApplication &app, const QStringList &args);

} // namespace bench
