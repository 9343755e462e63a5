// The detail family: the detail dialog of a document with ten attachments
// of 5 MB, from construction to shown, against the shell's two statements
// and the Qt yardstick.

#include "childrun.h"
#include "runner.h"
#include "yardsticks.h"

#include "documentstore.h"
#include "qshujumingxidlg.h"

#include <QApplication>
#include <QTableView>

namespace bench {

// detail FOLDER KEY: the detail dialog from construction to shown.
int runDetail(QApplication &app, const QStringList &args)
{
    // The main window's own loading and painting must be over before the clock starts, or they
    // would be counted into the dialog's time.
    ShownWindow shown(args.value(0), app);
    if (!waitShownAndIdle(shown.watch, &shown.window))
        return fail(QStringLiteral("the main window was never shown"));
    const int key = args.value(1).toInt();

    // Three stamps split the time: construction ends when the constructor returns, and the total
    // ends once the dialog has been painted and the event loop is idle.
    const double start = monotonicMs();
    auto *dialog = new QShuJuMingXiDlg(key, &shown.window);
    const double constructed = monotonicMs();
    dialog->show();
    const bool seen = waitShownAndIdle(shown.watch, dialog);
    const double end = monotonicMs();
    // Read before the walk through the model below, whose copies of the values could raise the
    // peak.
    const long peakKb = peakRssKb();
    if (!seen)
        return fail(QStringLiteral("the detail dialog was never shown"));

    const QAbstractItemModel *model = dialog->findChild<QTableView *>(QStringLiteral("tableView_MingXi"))->model();
    // What the grid's model holds as bytes (the attachments' contents, if any).
    qint64 bytes = 0;
    // The loop's condition also guards against a grid without a model; the bytes then stay 0 and
    // the rows are reported as -1.
    for (int row = 0; model && row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QVariant value = model->data(model->index(row, column));
            if (value.type() == QVariant::ByteArray)
                bytes += value.toByteArray().size();
        }
    }
    report({QStringLiteral("ms=") + ms(end - start), QStringLiteral("construct_ms=") + ms(constructed - start),
            QStringLiteral("hwm_kb=%1").arg(peakKb), QStringLiteral("rows=%1").arg(model ? model->rowCount() : -1),
            QStringLiteral("bytes=%1").arg(bytes)});
    delete dialog;
    return 0;
}

Series Bench::detailSeries(const Scenario &scenario)
{
    // The generated documents have the keys 1 to documents, so the additional one follows them:
    // 1,001 in a store of 1,000.
    const int key = scenario.documents + 1;   // the document with the attachments
    // The preamble comes first and is not timed. The key is written into both statements as a
    // literal.
    const QString script =
        QString::fromLatin1(shellPreamble)
        + QStringLiteral("SELECT [T1].[KB02], [T1].[DAORUSHIJIAN], [T1].[XINGCHENGSHIJIAN] , [T1].[BIAOTI],  "
                         "[T1].[ZHAIYAO]              FROM   [T1] WHERE [T1].[KB02] = %1 ;\n")
              .arg(key)
        + attachmentSqlTemplate().arg(key) + QStringLiteral(";\n");
    // All three sides start from a fresh copy of the same store, made before their process starts
    // and so outside the measured time.
    Series s = measure(
        QStringLiteral("Detail dialog, 10 attachments of 5 MB"),
        {{Side::Program,
          [&] {
              const QString folder = runFolder(QStringLiteral("detail"), QStringLiteral("program"));
              copyStore(scenarioStore(scenario), folder);
              return programSample(QStringLiteral("detail"), {QStringLiteral("detail"), folder, QString::number(key)});
          }},
         {Side::Floor,
          [&] {
              const QString folder = runFolder(QStringLiteral("detail"), QStringLiteral("shell"));
              copyStore(scenarioStore(scenario), folder);
              return shellSample(QStringLiteral("detail"), folder, script);
          }},
         {Side::BareQt, [&] {
              const QString folder = runFolder(QStringLiteral("detail"), QStringLiteral("qt"));
              copyStore(scenarioStore(scenario), folder);
              return qtSample(QStringLiteral("detail"), {QStringLiteral("detail"), folder, QString::number(key)});
          }}});
    // A dialog that lists too few rows would look fast, so the result is refused unless the last
    // program run showed all the attachments.
    if (s.field(Side::Program, QStringLiteral("rows")) != QString::number(detailAttachments))
        die(QStringLiteral("the detail dialog did not list the ten attachments"));
    s.scenario = scenario;
    return s;
}

} // namespace bench
