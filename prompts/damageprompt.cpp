#include "damageprompt.h"

#include "messageprompts.h"

#include <QApplication>
#include <QStringList>

namespace {

// What of SQLite's reason the box shows, so that it fits any screen: a
// quick_check may give dozens of lines, even in one row, or one very long
// line, which the box cannot wrap where it has no blank.
constexpr int shownReasonLines = 6;
constexpr int shownLineLength = 64;

} // namespace

QString briefReason(const QString &reason)
{
    const QStringList lines = reason.trimmed().split(QLatin1Char('\n'));
    QStringList shown;
    for (int i = 0; i < lines.size() && i < shownReasonLines; ++i) {
        const QString line = lines.at(i).trimmed();
        shown << (line.size() > shownLineLength ? line.left(shownLineLength) + QStringLiteral("…") : line);
    }
    if (lines.size() > shownReasonLines)
        shown << QApplication::tr("……另有 %1 行").arg(lines.size() - shownReasonLines);
    return shown.join(QLatin1Char('\n'));
}

void damagedStorePrompt(const QString &reason, QWidget *parent)
{
    errorPrompt(QApplication::tr("数据库文件 shuju.db3 已损坏。为免损坏扩大，程序不再向其中归集导入、修改或删除文档。\n\n"
                                 "SQLite 报告: %1\n\n"
                                 "请关闭程序，用最近一次备份(菜单“数据”→“备份...”)中的 shuju.db3 替换程序文件夹中的这个文件。")
                    .arg(briefReason(reason)),
                parent);
}

bool refusedAsDamaged(const QString &damage, QWidget *parent)
{
    if (damage.isEmpty())
        return false;
    damagedStorePrompt(damage, parent);
    return true;
}

void storeFailurePrompt(const QString &text, const QString &damage, QWidget *parent)
{
    if (!refusedAsDamaged(damage, parent))
        errorPrompt(text, parent);
}

QString indexRebuiltText()
{
    return QApplication::tr("附件内容的检索索引(索引)有误，程序已把它清空，正在后台用附件的文本重新建立。\n"
                            "文档和附件都没有受影响，不必恢复备份。重建期间按附件内容查询仍能查全，只是慢一些。");
}

void indexRebuiltPrompt(QWidget *parent)
{
    infoPrompt(indexRebuiltText(), parent);
}
