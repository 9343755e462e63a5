#include "textcheck.h"

#include "contenttext.h"
#include "storecheck.h"
#include "storewrite.h"
#include "texttokenizer.h"

#include <QThread>
#include <QtConcurrent>

#include <sqlite3.h>

#include <memory>

namespace {

// The proof on a connection opened, used and closed in the pool thread; the
// window's thread only interrupts it.
TextIndexFindings proveTexts(const QString &path, const std::shared_ptr<CheckStop> &stop)
{
    TextIndexFindings found;
    sqlite3 *db = openWithTextTokenizer(path, false, &found.failure);
    if (!db)
        return found;
    {
        const CheckStop::Lending lent(*stop, db);
        if (!stop->cancelled)
            found = checkTextIndex(db);
    }
    sqlite3_close(db);
    return found;
}

} // namespace

TextCheckReport checkStoreTexts(const std::function<bool()> &keepGoing)
{
    TextCheckReport report;
    const QString path = storeModule()->path();
    const auto stop = std::make_shared<CheckStop>();
    QFuture<TextIndexFindings> proof = QtConcurrent::run([path, stop] { return proveTexts(path, stop); });
    while (!proof.isFinished()) {
        if (keepGoing && !keepGoing())
            stop->interrupt();
        QThread::msleep(10);
    }
    report.found = proof.result();
    if (stop->cancelled)
        return report;
    if (!report.found.checked) {
        noteRawFailure(report.found.failure, &report.error);
        if (report.error.isEmpty())
            report.error = QStringLiteral("the texts could not be checked");
        return report;
    }
    const TextIndexFindings &found = report.found;
    report.complete = true;
    if (found.inStep() || found.noTexts)
        return report;
    if (!storeModule()->isWritable()) {
        report.readOnly = true;
        // The search reads every text instead of a faulty index.
        if (found.needsRebuild())
            storeHealth()->noteIndexFault(found.reason(), true);
        return report;
    }
    if (found.needsRebuild()) {
        // 检查's box tells the user; the rebuild, which takes the stale texts
        // out too, starts once 检查 lets go of the store.
        storeHealth()->noteIndexFault(found.reason(), true);
        report.rebuilding = true;
        return report;
    }
    int removed = 0;
    if (!writeToStore(&report.error, [&] { return forgetStaleTexts(&report.error, &removed); })) {
        // Taking them out met a fault of the index: it is made again.
        report.rebuilding = !storeHealth()->indexTrusted() && !storeHealth()->isDamaged();
        report.complete = report.rebuilding;
        return report;
    }
    report.staleRemoved = removed;
    return report;
}
