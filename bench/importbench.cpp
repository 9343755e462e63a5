// The import family: the import tab filing one 50 MB attachment, from
// choosing the file to the completion message, against the shell's
// statements of the same import.

#include "benchdata.h"
#include "childrun.h"
#include "runner.h"
#include "yardsticks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace bench {

namespace {

// Answers the import's message boxes from a 1 ms poll, and notes when the
// completion box is shown.
class ImportAnswers : public QObject
{
public:
    ImportAnswers()
    {
        qApp->installEventFilter(this);
        connect(&poll, &QTimer::timeout, this, &ImportAnswers::answer);
        poll.start(1);
    }
    ~ImportAnswers() override { qApp->removeEventFilter(this); }

    double doneShownAt = -1;
    bool confirmed = false;
    QString unexpected;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && doneShownAt < 0) {
            auto *box = qobject_cast<QMessageBox *>(watched);
            if (box && box->text().startsWith(QStringLiteral("导入完毕")))
                doneShownAt = monotonicMs();
        }
        return false;
    }

private:
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (box->text() == QStringLiteral("确认导入数据吗?")) {
            confirmed = true;
            box->button(QMessageBox::Yes)->click();
        } else if (box->text().startsWith(QStringLiteral("导入完毕"))) {
            box->button(QMessageBox::Ok)->click();
        } else {
            unexpected = box->text();
            box->reject();
        }
    }

    QTimer poll;
};

} // namespace

// import FOLDER ATTACHMENT: from addAttachmentFile to the completion box.
int runImport(QApplication &app, const QStringList &args)
{
    ShownWindow shown(args.value(0), app);
    shown.widget<QTabWidget>("tabWidget")->setCurrentIndex(1);
    if (!waitShownAndIdle(shown.watch, &shown.window))
        return fail(QStringLiteral("the main window was never shown"));
    auto *importButton = shown.widget<QPushButton>("pushButton_DaoRuShuJu");
    auto *title = shown.widget<QLineEdit>("lineEdit_LuRuBiaoTi");
    const long idleKb = currentRssKb();

    ImportAnswers answers;
    const double start = monotonicMs();
    shown.window.addAttachmentFile(args.value(1));
    const bool titled = !title->text().isEmpty();
    importButton->click();
    const double clickEnd = monotonicMs();
    const long peakKb = peakRssKb();

    if (!answers.unexpected.isEmpty())
        return fail(QStringLiteral("unexpected message: ") + answers.unexpected);
    if (!titled || !answers.confirmed || answers.doneShownAt < 0)
        return fail(QStringLiteral("the import did not run to its completion message"));
    report({QStringLiteral("ms=") + ms(answers.doneShownAt - start), QStringLiteral("click_end_ms=") + ms(clickEnd - start),
            QStringLiteral("hwm_kb=%1").arg(peakKb), QStringLiteral("idle_kb=%1").arg(idleKb)});
    return 0;
}

Series Bench::importSeries(const Scenario &scenario)
{
    const int key = scenario.documents + 1;   // the next key of the store
    const QString importFile = importFiles.value(scenario.bytes);
    const QString base = QFileInfo(importFile).baseName();
    const QString verify = QStringLiteral("SELECT count(*), sum(length(SHUJU)) FROM T2 WHERE KB02 = %1;").arg(key);
    const QString expected = QStringLiteral("1|%1").arg(scenario.bytes);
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
              Sample sample = shellSample(runName, folder, script);
              if (sqliteScalar(folder, verify) != expected)
                  die(QStringLiteral("the shell's import did not store the attachment"));
              return sample;
          }},
         {Side::Copy, [&] { return copySample(runName, importFile, runFolder(runName, QStringLiteral("copy"))); }}});
    s.scenario = scenario;
    return s;
}

} // namespace bench
