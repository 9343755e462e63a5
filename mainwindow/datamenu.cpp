// The data menu: a whole backup of the program folder, the check of every
// attachment's bytes, and the program's version and licence.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "attachmentcheck.h"
#include "checksums.h"
#include "contentindexer.h"
#include "damageprompt.h"
#include "filedialogs.h"
#include "messageprompts.h"
#include "progressprompt.h"
#include "storebackup.h"
#include "storehealth.h"
#include "tinicfgdatamodule.h"
#include "version.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

// A new folder in parent named after the program folder and the moment.
QString backupFolderIn(const QString &parent, const QString &programDir)
{
    // The stamp goes down to the second, so the backups of one program folder sort by time when
    // sorted by name.
    const QString stem = QFileInfo(programDir).fileName() + MainWindow::tr("-备份-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = stem;
    // A name already taken, as by a second backup within the same second, gets "-2", then "-3".
    // The number is added to the stem, not to the last name tried, so suffixes never pile up.
    for (int n = 2; QFileInfo::exists(QDir(parent).filePath(name)); ++n)
        name = stem + QStringLiteral("-%1").arg(n);
    return QDir(parent).filePath(name);
}

QString problemText(const AttachmentProblem &problem)
{
    switch (problem.kind) {
    case AttachmentProblem::BytesDiffer:
        return MainWindow::tr("附件 %1 的字节与归集时不符").arg(problem.fileName);
    case AttachmentProblem::SizeDiffers:
        return MainWindow::tr("附件 %1 的字节数与记录的大小不符").arg(problem.fileName);
    case AttachmentProblem::Unreadable:
        return MainWindow::tr("附件 %1 无法读出").arg(problem.fileName);
    case AttachmentProblem::AttachmentMissing:
        return MainWindow::tr("附件 %1 的记录缺失").arg(problem.fileName);
    case AttachmentProblem::DocumentMissing:
        return MainWindow::tr("文档记录缺失，只剩附件");
    }
    // Reached only by a value that none of the cases names. Without a default label the compiler
    // can warn here when a kind is added to the enum.
    return QString();
}

// The box lists the first problems; the count names them all.
QStringList problemLines(const QList<AttachmentProblem> &problems)
{
    constexpr int shown = 20;
    QStringList lines;
    for (int i = 0; i < problems.size() && i < shown; ++i) {
        const AttachmentProblem &p = problems.at(i);
        // All three go into one arg call, which fills the places in a single pass: a title that
        // itself contains "%3" stays as it is. That form takes only strings, hence the number call
        // for the key.
        lines << MainWindow::tr("文档 %1《%2》: %3").arg(QString::number(p.key), p.title, problemText(p));
    }
    // With 23 problems the list has 20 lines and a last one naming the other 3; with exactly 20
    // there is no such line.
    if (problems.size() > shown)
        lines << MainWindow::tr("……另有 %1 项").arg(problems.size() - shown);
    return lines;
}

// What was out of step between the texts and their index, in the user's words.
QString indexFaults(const TextIndexFindings &found)
{
    QStringList faults;
    if (!found.missingTables.isEmpty())
        faults << MainWindow::tr("索引的表 %1 缺失").arg(found.missingTables.join(QStringLiteral("、")));
    // Only the fact is told here; the text of the fault itself does not reach the user.
    if (!found.indexFault.isEmpty())
        faults << MainWindow::tr("索引自身的核对未通过");
    if (found.strayParts > 0)
        faults << MainWindow::tr("%1 段索引内容已没有对应的文本").arg(found.strayParts);
    if (found.uncutTexts > 0)
        faults << MainWindow::tr("%1 个附件的文本没有完整编入索引").arg(found.uncutTexts);
    return faults.join(QStringLiteral("；"));
}

// 检查's lines about the texts and their index; empty when there were none to check.
QString textLines(const TextCheckReport &texts)
{
    const TextIndexFindings &found = texts.found;
    // Tested before any finding is used: a check that did not finish gives its reason alone, and
    // no counts.
    if (!texts.complete)
        return MainWindow::tr("\n\n附件内容的检索索引未能核对: %1").arg(briefReason(texts.error));
    if (found.noTexts)
        return QString();
    QStringList lines;
    // The read-only case comes first, so that no rebuilding is announced for a file that cannot be
    // written. The rebuilding case below can also hold when the findings ask for none, and then
    // names a general index fault instead of an empty list.
    if (found.needsRebuild() && texts.readOnly)
        lines << MainWindow::tr("附件内容的检索索引(索引)与附件的文本不符(%1)，但数据库文件不能写入，无法重建。"
                                "按附件内容查询改为逐一读取文本，仍能查全。")
                     .arg(indexFaults(found));
    else if (texts.rebuilding)
        lines << MainWindow::tr("附件内容的检索索引(索引)与附件的文本不符(%1)，程序正在后台用文本重新建立它。"
                                "文档和附件都没有受影响，不必恢复备份；重建期间按附件内容查询仍能查全，只是慢一些。")
                     .arg(found.needsRebuild() ? indexFaults(found) : MainWindow::tr("索引自身有误"));
    else
        lines << MainWindow::tr("附件内容的检索索引与 %1 个附件的文本一致。").arg(found.texts);
    // At most one line about left-over texts appears: the removed ones if there were any,
    // otherwise those that had to stay because the file cannot be written.
    if (texts.staleRemoved > 0)
        lines << MainWindow::tr("%1 个附件已不在数据库中(可能已被其他程序删除)，它们留下的文本已从附件内容的检索中清除。")
                     .arg(texts.staleRemoved);
    else if (found.staleTexts > 0 && texts.readOnly)
        lines << MainWindow::tr("%1 个已不在数据库中的附件留下了文本；数据库文件不能写入，未能清除，但查询不会因此列出文档。")
                     .arg(found.staleTexts);
    // The blank line in front belongs to the result, so that the caller can append it to its
    // message without asking whether it is empty.
    return QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
}

} // namespace

// Settles everything that can be refused or cancelled before the copying starts: the store file,
// the parent folder, then a folder name not yet in use. The outcome of the copy alone decides
// which box ends it.
void MainWindow::on_action_BeiFen_triggered()
{
    const QString storePath = currentStorePath();
    if (storePath.isEmpty() || !QFileInfo(storePath).isFile()) {
        errorPrompt(tr("程序文件夹中没有可以备份的数据库文件 shuju.db3"), this);
        return;
    }
    // Beside the program folder, not in it: the backup refuses a place inside.
    const QString parent = chooseFolder(this, tr("选择存放备份的文件夹"),
                                        QFileInfo(QFileInfo(storePath).absolutePath()).absolutePath());
    if (parent.isEmpty())
        return;
    const QString target = backupFolderIn(parent, QFileInfo(storePath).absolutePath());

    QString error;
    BackupResult result;
    {
        // The block ends the progress box before a result box opens. std::ref hands over this very
        // box, not a copy of it.
        ProgressPrompt progress(tr("正在备份程序文件夹..."), this);
        result = backupProgramFolder(storePath, target, std::ref(progress), &error);
    }
    switch (result) {
    case BackupResult::Done:
        infoPrompt(tr("备份完毕，完整的副本在:\n%1").arg(QDir::toNativeSeparators(target)), this);
        break;
    case BackupResult::Damaged:
        // The damaged copy does not lie at target but at the path derived from it, so this box
        // must name that one. Both strings go into one arg call, so a percent sign in the folder's
        // path cannot catch the report.
        errorPrompt(tr("数据库文件 shuju.db3 已损坏，副本也带着同样的损坏，不是完整的备份，不能用来恢复。\n"
                       "它只为抢救其中还能读出的文档而保留，文件夹名标有“(已损坏)”:\n%1\n\n"
                       "SQLite 报告: %2\n\n请用此前完整的备份恢复。")
                        .arg(QDir::toNativeSeparators(damagedBackupPath(target)), briefReason(error)),
                    this);
        break;
    case BackupResult::Cancelled:
        infoPrompt(tr("备份已取消，没有留下不完整的副本。"), this);
        break;
    case BackupResult::Failed:
        errorPrompt(tr("备份未能完成，没有留下不完整的副本。\n原因: %1").arg(error), this);
        break;
    }
}

// Runs the check behind a progress box, then shows at most one result box. The order of the exits
// matters: a file without the document tables, then a check that stopped early, then damage, and
// only then the counts, which the last two boxes may present as the whole result.
void MainWindow::on_action_JianCha_triggered()
{
    AttachmentCheckReport report;
    {
        ProgressPrompt progress(tr("正在逐个核对附件的字节..."), this);
        // The second callback serves the check of the texts. It may be called many times, so the
        // label is set only when it differs. It has no count to show and passes 0 of 0; the box's
        // answer goes back to the check.
        report = checkAllAttachments(std::ref(progress), [&] {
            const QString proving = tr("正在核对附件内容的检索索引...");
            if (progress.dialog().labelText() != proving)
                progress.dialog().setLabelText(proving);
            return progress(0, 0);
        });
    }
    // Stopped while the texts were proved: as cancelled as any other stop.
    if (report.complete && !report.damaged && !report.texts.complete && report.texts.error.isEmpty())
        return;
    // The texts waiting for their index read them again.
    indexer->resume();
    // Comes before the test for completeness, so that a file of the wrong kind gets this advice
    // and not a general failure message.
    if (!report.missingTables.isEmpty()) {
        errorPrompt(tr("检查未能进行: 数据库文件 shuju.db3 中没有文档表 %1，它不是归集器的数据库"
                       "(可能已被截断、清空或替换)。检查没有向其中写入任何内容。\n\n"
                       "请关闭程序，用最近一次备份(菜单“数据”→“备份...”)中的 shuju.db3 替换程序文件夹中的这个文件。")
                        .arg(report.missingTables.join(QStringLiteral("、"))),
                    this);
        return;
    }
    if (!report.complete) {
        // A reported error wins over the damage flag, as it says more. With neither, the user has
        // cancelled and needs no box.
        if (!report.error.isEmpty())
            storeFailurePrompt(tr("检查未能完成，数据库报告:\n%1").arg(briefReason(report.error)),
                               storeHealth()->takeReport(), this);
        else if (report.damaged)
            storeFailurePrompt(QString(), storeHealth()->takeReport(), this);
        return;   // cancelled
    }
    // Empty when nothing was recorded, so both closing boxes can append it as it is. The damage
    // box leaves it out, since it says that nothing was written.
    const QString recorded = report.newlyRecorded > 0
                                 ? tr("\n其中 %1 个附件此前没有校验值，现已记录。").arg(report.newlyRecorded)
                                 : QString();
    // Reached only with complete set: the check came to its end, but could read just a part of the
    // file.
    if (report.damaged) {
        // This box says what the damage box would, with what could be read.
        const QString damage = storeHealth()->takeReport();
        QStringList lines = problemLines(report.problems);
        // The report is filled in before the problem lines are appended, so nothing in a title is
        // taken for a place to fill. Without problems that whole part is left out.
        errorPrompt(tr("数据库文件 shuju.db3 已损坏，检查只读出了一部分，结果并不完整。为免损坏扩大，检查没有向其中写入任何内容。\n\n"
                       "SQLite 报告: %1\n\n"
                       "请关闭程序，用最近一次备份(菜单“数据”→“备份...”)中的 shuju.db3 替换程序文件夹中的这个文件。")
                            .arg(briefReason(damage))
                        + (lines.isEmpty() ? QString()
                                           : tr("\n\n读出的 %1 个附件中发现 %2 项问题:\n").arg(report.attachments).arg(report.problems.size())
                                                 + lines.join(QLatin1Char('\n'))),
                    this);
        return;
    }
    const QString texts = textLines(report.texts);
    // Only problems with documents and attachments make this an error. A faulty index by itself is
    // told within the good news, because it can be made again from the texts.
    if (report.problems.isEmpty()) {
        infoPrompt(tr("检查完毕: %1 个附件的字节都与归集时一致。").arg(report.attachments) + recorded + texts, this);
        return;
    }
    const QStringList lines = problemLines(report.problems);
    // The headline counts every problem, while the lines below it may be cut short.
    errorPrompt(tr("检查完毕: 核对了 %1 个附件，发现 %2 项问题，请从最近的备份恢复这些文档:\n\n")
                        .arg(report.attachments)
                        .arg(report.problems.size())
                    + lines.join(QLatin1Char('\n')) + recorded + texts,
                this);
}

// The licence notices that a free program shows, and where its source is.
void MainWindow::on_action_GuanYu_triggered()
{
    // The store lies in the program folder; without one, the executable's.
    const QString storePath = currentStorePath();
    const QDir programDir(storePath.isEmpty() ? QCoreApplication::applicationDirPath()
                                              : QFileInfo(storePath).absolutePath());
    const QString licences = programDir.exists(QStringLiteral("LICENSES"))
        ? tr("许可证全文及随附组件的许可证在程序文件夹的 LICENSES 文件夹中，先读其中的 README.txt:\n%1")
              .arg(QDir::toNativeSeparators(programDir.filePath(QStringLiteral("LICENSES"))))
        : tr("许可证全文在源代码的 LICENSE 文件中。");
    // The four values are filled in together, because the licence text already holds a folder
    // path, in which a second pass could find a percent sign and a digit.
    const QString text =
        tr("澄岚电子文档归集器 版本 %1\n"
           "Copyright © %2 澄岚电子文档归集器的作者\n\n"
           "本程序是自由软件: 您可以按自由软件基金会发布的 GNU 通用公共许可证第 3 版，"
           "或(由您选择)任何更高版本 (GPL-3.0-or-later) 的条款再发布和修改它。"
           "发布本程序是希望它有用，但不提供任何担保，"
           "甚至不含适销性或适用于特定用途的默示担保。\n\n%3\n\n"
           "源代码: 与程序的压缩包一同发布的 %4，"
           "含本版本的全部源代码，以及构建所用的 Debian 源码包和补丁。")
            .arg(QStringLiteral(GUIJIQI_VERSION), QStringLiteral(GUIJIQI_COPYRIGHT_YEARS), licences,
                 QStringLiteral(GUIJIQI_SOURCE_ARCHIVE));
    aboutPrompt(tr("关于澄岚电子文档归集器"), text, this);
}
