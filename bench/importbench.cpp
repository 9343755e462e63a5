// The import family: the import tab filing one 50 MB attachment, from
// choosing the file to the completion message, against the shell's
// statements of the same import. The child side is importchild.cpp.

#include "benchdata.h"
#include "runner.h"
#include "yardsticks.h"

#include <QDir>
#include <QFileInfo>

namespace bench {

Series Bench::importSeries(const Scenario &scenario)
{
    // With 1000 documents the key is 1001. The shell script raises the sequence itself but inserts
    // under this key, so the two agree only while the store's counter stands at the document
    // count.
    const int key = scenario.documents + 1;   // the next key of the store
    const QString importFile = importFiles.value(scenario.bytes);
    const QString base = QFileInfo(importFile).baseName();
    const QString verify = QStringLiteral("SELECT count(*), sum(length(SHUJU)) FROM T2 WHERE KB02 = %1;").arg(key);
    // The shell separates columns with a bar: one row of 50 MB reads "1|52428800". A missing,
    // doubled or truncated attachment gives another string.
    const QString expected = QStringLiteral("1|%1").arg(scenario.bytes);
    // The sequence is raised before BEGIN, so it commits by itself; the two inserts then share one
    // transaction. The base name of the file serves as both title and abstract, through the
    // repeated %2.
    const QString script =
        QString::fromLatin1(shellPreamble)
        + QStringLiteral(" UPDATE SEQ_KB02 SET F1=F1+1 ;\nSELECT F1 FROM SEQ_KB02;\nBEGIN;\n")
        + QStringLiteral("insert into T1 (KB02, DAORUSHIJIAN, BIAOTI, ZHAIYAO, XINGCHENGSHIJIAN)             values "
                         "(%1,  datetime('now','localtime'), %2, %2, %3) ;\n")
              .arg(key)
              .arg(sqlLiteral(base), sqlLiteral(QDate::currentDate().toString(Qt::ISODate)))
        + QStringLiteral("insert into T2 (KB02, WENJIANMING, SHUJULEIXING, SHUJU, BYTESIZE)             values "
                         "(%1, %2, NULL, readfile(%3) , %4) ;\nCOMMIT;\n")
              .arg(key)
              .arg(sqlLiteral(QFileInfo(importFile).fileName()), sqlLiteral(importFile))
              .arg(scenario.bytes);
    const QString runName = QStringLiteral("import-%1").arg(scenario.bytes);

    Series s = measure(
        QStringLiteral("Import, one attachment of %1 MB").arg(double(scenario.bytes) / 1048576.0),
        {{Side::Program,
          [&] {
              // A new copy of the store for each run keeps the key unused. Copying and verifying
              // stand outside the programSample call.
              const QString folder = runFolder(runName, QStringLiteral("program"));
              copyStore(scenarioStore(scenario), folder);
              Sample sample = programSample(runName, {QStringLiteral("import"), folder, importFile});
              if (sqliteScalar(folder, verify) != expected)
                  die(QStringLiteral("the program's import did not store the attachment"));
              return sample;
          }},
         {Side::Floor,
          [&] {
              const QString folder = runFolder(runName, QStringLiteral("shell"));
              copyStore(scenarioStore(scenario), folder);
              // Goes through the same copy and the same check as the program's side, so both are
              // held to an identical result.
              Sample sample = shellSample(runName, folder, script);
              if (sqliteScalar(folder, verify) != expected)
                  die(QStringLiteral("the shell's import did not store the attachment"));
              // A plain file copy as the third side; it involves no store, so there is nothing to
              // query afterwards.
              return sample;
          }},
         {Side::Copy, [&] { return copySample(runName, importFile, runFolder(runName, QStringLiteral("copy"))); }}});
    // measure is given just the title and the sides, so the scenario is attached to its result
    // here.
    s.scenario = scenario;
    return s;
}

} // namespace bench
