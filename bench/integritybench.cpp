// What the attachment checksums add to an import of 50 MB, what the
// cryptographic hashes would have added instead, and what the background
// whole-file check of the store costs (warm cache; the start's own check is
// bench/coldstartbench.cpp's). Run by ./bench.sh; writes the report
// given as the first argument (docs/benchmarks-integrity.md).

#include "checksums.h"
#include "documentstore.h"
#include "filedocument.h"
#include "storecheck.h"
#include "storefile.h"
#include "storehealth.h"
#include "tinicfgdatamodule.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <cstdio>

namespace {

// An odd count gives the median a true middle value: index 3 of 7.
constexpr int runs = 7;

// The same seed gives the same bytes, so runs are comparable. size must be a multiple of 4 and fit
// an int: the fill works in 32-bit words, 13107200 of them for 50 MB, and a remainder would stay
// uninitialized.
QByteArray randomBytes(qint64 size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(int(size), Qt::Uninitialized);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), int(size / 4));
    return bytes;
}

// Sorts its own copy, so the caller's list keeps the run order that the report prints later. The
// list must not be empty.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

QString ms(double value)
{
    return QString::number(value, 'f', 1) + QStringLiteral(" ms");
}

// One document with a single attachment. Both import variants are given the same one, so the
// checksum path is what sets them apart.
NewDocument document(const QByteArray &bytes)
{
    return {QStringLiteral("基准"), QStringLiteral("摘要"), QDate(2020, 1, 1),
            {NewAttachment{QStringLiteral("a.pdf"), bytes, bytes.size()}}};
}

// The import as it was before checksums: the same two inserts in one transaction.
bool fileWithoutChecksum(const NewDocument &d, int key)
{
    // Borrows the connection of the open store module, so openDatabase must have run before.
    QSqlDatabase db = QSqlDatabase::database(storeModule()->connectionName, true);
    db.transaction();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("insert into T1 (KB02, DAORUSHIJIAN, BIAOTI, ZHAIYAO, XINGCHENGSHIJIAN) values "
                                 "(:KB02, datetime('now','localtime'), :BIAOTI, :ZHAIYAO, :XINGCHENGSHIJIAN)"));
    query.bindValue(QStringLiteral(":KB02"), key);
    query.bindValue(QStringLiteral(":BIAOTI"), d.title);
    query.bindValue(QStringLiteral(":ZHAIYAO"), d.abstract);
    query.bindValue(QStringLiteral(":XINGCHENGSHIJIAN"), d.formationDate);
    bool ok = query.exec();
    query.prepare(QStringLiteral("insert into T2 (KB02, WENJIANMING, SHUJULEIXING, SHUJU, BYTESIZE) values "
                                 "(:KB02, :WENJIANMING, NULL, :SHUJU, :BYTESIZE)"));
    query.bindValue(QStringLiteral(":KB02"), key);
    query.bindValue(QStringLiteral(":WENJIANMING"), d.attachments.first().fileName);
    query.bindValue(QStringLiteral(":SHUJU"), d.attachments.first().content);
    query.bindValue(QStringLiteral(":BYTESIZE"), quint32(d.attachments.first().size));
    ok = ok && query.exec();
    // Releases the prepared statement and its bound values before the commit.
    query.clear();
    // After a failed insert the commit is skipped; timedImport then discards the store and stops
    // the benchmark.
    return ok && db.commit();
}

// One import into a fresh store; milliseconds.
double timedImport(const QString &folder, const QByteArray &bytes, bool withChecksum)
{
    // Creating and opening the store happens before the clock starts. Removing a leftover file
    // first means that each import meets an empty store.
    const QString path = QDir(folder).filePath(QStringLiteral("import.db3"));
    QFile::remove(path);
    createStoreFile(path);
    storeModule()->openDatabase(path);
    const NewDocument d = document(bytes);
    QElapsedTimer clock;
    clock.start();
    QString error;
    // Fetching the key is inside the timed span for both variants, so it cancels out of their
    // difference.
    const int key = storeModule()->nextDocumentKey();
    const bool ok = withChecksum ? fileDocument(key, d, &error) : fileWithoutChecksum(d, key);
    const double elapsed = clock.nsecsElapsed() / 1e6;
    // The module is closed before its file is removed, and after the time was taken.
    deleteStoreModule();
    QFile::remove(path);
    // Checked after the cleanup, because qFatal ends the process and would leave the file behind.
    if (!ok)
        qFatal("import failed: %s", qPrintable(error));
    return elapsed;
}

// Takes any callable and gives the median time of its runs in milliseconds. The callers capture
// the bytes by reference, so no copy of the 50 MB is timed.
template<typename Hash>
double timedHash(Hash hash)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        hash();
        times << clock.nsecsElapsed() / 1e6;
    }
    return median(times);
}

// A store of count attachments of 5 MB.
QString makeStore(const QString &folder, int count)
{
    // A file of this name is reused as it stands, without looking at its content; main removes it
    // after use so that a later run builds a new one.
    const QString path = QDir(folder).filePath(QStringLiteral("check-%1.db3").arg(count));
    if (QFile::exists(path))
        return path;
    createStoreFile(path);
    storeModule()->openDatabase(path);
    for (int i = 0; i < count; ++i) {
        QString error;
        // A different seed per attachment keeps the contents distinct. The files come to about 100
        // MB for 20 attachments and 1000 MB for 200.
        if (!fileDocument(storeModule()->nextDocumentKey(), document(randomBytes(5 * 1048576, quint32(i + 1))), &error))
            qFatal("filing failed: %s", qPrintable(error));
    }
    deleteStoreModule();
    return path;
}

// Both figures are in milliseconds from the same clock start, so whole includes start. Their
// medians are taken separately and may come from different runs.
struct CheckTimes
{
    double start;   // the window's thread: starting the check
    double whole;   // until the result is back on the window's thread
};

CheckTimes timedCheck(const QString &path)
{
    QList<double> starts, wholes;
    for (int i = 0; i < runs; ++i) {
        StoreCheck check;
        QEventLoop loop;
        bool sound = false;
        // With loop as the context object the lambda runs on the loop's thread, so sound and loop
        // need no locking even if the signal comes from another one.
        QObject::connect(&check, &StoreCheck::finished, &loop, [&](CheckKind, bool ok) {
            sound = ok;
            loop.quit();
        });
        QElapsedTimer clock;
        clock.start();
        check.start(path, CheckKind::WholeFile);
        starts << clock.nsecsElapsed() / 1e6;
        // Gives up after 600000 ms, ten minutes: sound is then still false and the run ends in
        // qFatal. The timer is tied to loop, so one left over from a finished run cannot fire into
        // the next.
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        loop.exec();
        wholes << clock.nsecsElapsed() / 1e6;
        if (!sound)
            qFatal("the check did not report a sound store");
    }
    return {median(starts), median(wholes)};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name counts as the first argument, so two real ones make three.
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: guijiqi-bench-integrity REPORT WORKFOLDER\n");
        return 2;
    }
    const QString work = args.at(2);
    QDir().mkpath(work);

    const QByteArray bytes = randomBytes(50 * 1048576, 7);
    QList<double> with, without;
    // One discarded import of each kind, so that first-use costs do not land on a measured run.
    timedImport(work, bytes, true);   // warm-up
    timedImport(work, bytes, false);
    // The variants alternate, so a slow drift of the machine falls on both about equally.
    for (int i = 0; i < runs; ++i) {
        with << timedImport(work, bytes, true);
        without << timedImport(work, bytes, false);
    }
    // withoutMs is the base of the percentages below: 200 ms without and 212 ms with the checksum
    // give 6.0 %.
    const double withMs = median(with), withoutMs = median(without);
    const double xxh3 = timedHash([&] { attachmentChecksum(bytes); });
    const double md5 = timedHash([&] { QCryptographicHash::hash(bytes, QCryptographicHash::Md5); });
    const double sha256 = timedHash([&] { QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); });

    QString out;
    QTextStream r(&out);
    r << "# Benchmarks: checksums and the whole-file check\n\n"
      << "Generated by `./bench.sh` (bench/integritybench.cpp), Release build, " << runs
      << " runs each, medians, warm file cache.\n\n"
      << "## Import of one 50 MB attachment\n\n"
      << "| | Time | Added to the import without checksum |\n|---|---:|---:|\n"
      << "| Import without checksum (the two inserts, one transaction) | " << ms(withoutMs) << " | |\n"
      << "| Import as the program does it, with the XXH3 checksum | " << ms(withMs) << " | "
      << QString::number((withMs - withoutMs) / withoutMs * 100, 'f', 1) << " % (goal: under 10 %) |\n"
      << "| XXH3 of 50 MB alone | " << ms(xxh3) << " | " << QString::number(xxh3 / withoutMs * 100, 'f', 1)
      << " % |\n"
      << "| MD5 of 50 MB (QCryptographicHash), for comparison | " << ms(md5) << " | "
      << QString::number(md5 / withoutMs * 100, 'f', 1) << " % |\n"
      << "| SHA-256 of 50 MB (QCryptographicHash), for comparison | " << ms(sha256) << " | "
      << QString::number(sha256 / withoutMs * 100, 'f', 1) << " % |\n\n"
      << "Import runs (with / without), ms: ";
    for (int i = 0; i < runs; ++i)
        r << QString::number(with.at(i), 'f', 1) << " / " << QString::number(without.at(i), 'f', 1)
          << (i + 1 < runs ? ", " : "\n\n");

    r << "## Whole-file check (`PRAGMA quick_check` in a pool thread, page cache warm)\n\n"
      << "| Store | Starting it on the window's thread | Until the result is back |\n|---|---:|---:|\n";
    // The second store is ten times the first, which shows how the check grows with file size
    // while starting it is timed on its own.
    for (int count : {20, 200}) {
        const QString path = makeStore(work, count);
        const CheckTimes t = timedCheck(path);
        r << "| " << count << " attachments of 5 MB (" << QFileInfo(path).size() / 1048576 << " MB) | "
          << QString::number(t.start, 'f', 2) << " ms | " << ms(t.whole) << " |\n";
        QFile::remove(path);
    }
    r << "\nThe window is shown before the check starts and stays usable while it runs; a write "
         "(import, change, delete) stops a running check for its duration and starts it again after.\n";
    // The stream buffers its text; out is complete only after the flush.
    r.flush();

    // Opened at the end, so an earlier report survives a run that stops before this point.
    QFile report(args.at(1));
    if (!report.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    report.write(out.toUtf8());
    std::fputs(out.toUtf8().constData(), stdout);
    return 0;
}
